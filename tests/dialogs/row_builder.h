// Inserts for the tests' fixtures: a row of any table with only the fields
// a test cares about; every other required field gets 0 or an empty text.
#pragma once

#include <map>
#include <string>

#include "db/schema.h"
#include "db/sql_quote.h"

inline std::string insertRow(const std::string& table, const std::map<std::string, std::string>& values) {
  const qs::elec::TableDef* def = qs::elec::findTable(table);
  if (def == nullptr) return "";
  std::string names, list;
  for (const qs::elec::FieldDef& f : def->fields) {
    std::string v;
    auto it = values.find(f.name);
    if (it != values.end()) {
      v = f.type == qs::elec::FieldType::Text && it->second != "NULL" ? qs::elec::sqlQuote(it->second) : it->second;
    } else if (f.nullable || f.name == def->key) {
      continue;
    } else {
      v = f.type == qs::elec::FieldType::Text ? "''" : "0";
    }
    names += (names.empty() ? "" : ", ") + f.name;
    list += (list.empty() ? "" : ", ") + v;
  }
  return ";INSERT INTO " + table + " (" + names + ") VALUES (" + list + ")";
}
