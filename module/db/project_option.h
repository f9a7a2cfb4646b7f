// Project-wide settings: rows of tblGlobal keyed by sKey, read through the
// project's shared tblGlobal record.
#pragma once

#include <string>

#include "db/table_records.h"

namespace qs::elec {

// sText of the row whose sKey is key; "" when there is no shared record,
// no such row, or its text is null.
std::string projectOption(GlobalRecord* shared, const std::string& key);
// A yes/no setting: on when its text is "YES".
bool projectOptionOn(GlobalRecord* shared, const std::string& key);
// dNumber of that row; 0 when there is no shared record, no such row, or
// its number is null.
double projectOptionNumber(GlobalRecord* shared, const std::string& key);

}  // namespace qs::elec
