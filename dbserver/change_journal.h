// The rows commands change: every connection of the component reports each
// row it is about to insert, update or delete (SQLite's pre-update hook);
// while noting is on, the first report of a row keeps the row as it was.
// Putting rows back writes those states through a connection of its own.
// The format of what is handed out is described in
// com/project_database_journal.h.
#pragma once

#include <sqlite3.h>

#include <string>

#include "com/variant.h"
#include "sqlite_support.h"

namespace qs::dbserver {

// Makes db report its row changes as changes to the file at path.
void watchConnection(sqlite3* db, const std::string& path);

void beginNotingChanges();
com::Variant endNotingChanges();
// Writes the rows' states back; replaced receives their states until then.
// False with the error when a file's rows could not be written back.
bool restoreChanges(const com::Variant& changes, com::Variant& replaced, int busyTimeoutMs, DbError& error);

}  // namespace qs::dbserver
