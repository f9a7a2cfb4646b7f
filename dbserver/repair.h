// Rebuilding a damaged project database file.
#pragma once

#include <string>

#include "sqlite_support.h"

namespace qs::dbserver {

// Copies every row that can still be read, table by table, into a fresh
// file made from the damaged file's own table and index definitions, then
// puts the fresh file in the damaged one's place. The damaged file (and its
// journal, so that it can never be played into the new file) is kept beside
// it as "<file>.damaged" (numbered when that exists). report lists each
// table's rows and the key ranges that could not be read. False with the
// reason in error when nothing can be rebuilt (the list of tables itself is
// unreadable, or the new file cannot be written).
bool repairDatabase(const std::string& path, std::string& report, DbError& error);

}  // namespace qs::dbserver
