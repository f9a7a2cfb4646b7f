// Writes the project database schema (the SQL that creates every table and
// index, generated from the module's table definitions) to a file, so that
// qscad new-project can create projects without carrying the module's code.
//   qs_write_schema OUT.sql
#include <fstream>
#include <iostream>

#include "db/schema.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: qs_write_schema OUT.sql\n";
    return 2;
  }
  std::ofstream out(argv[1]);
  out << "-- Generated from the module's table definitions; do not edit.\n" << qs::elec::schemaDdl();
  return out ? 0 : 1;
}
