// A table record of any table, its fields named at run time: for dialogs
// that read a handful of fields from tables chosen by data (the explorer's
// device families, the raceway group twins).
#pragma once

#include <cstdint>
#include <string>

#include "db/schema.h"
#include "db/table_record.h"

namespace qs::elec {

class AnyRecord : public TableRecord {
 public:
  // table must name a table of the schema (a programming error otherwise:
  // std::logic_error).
  AnyRecord(const char* table, qs::com::IProjectDatabase* db);

  bool has(const char* field) const { return table().fieldIndex(field) >= 0; }
  // "" for a null or unknown field; numbers as decimal text.
  std::string text(const char* field) const;
  // 0 for a null or unknown field.
  std::int32_t integer(const char* field) const;
  double real(const char* field) const;

  // Writes a field from text (parsed for number fields); unknown fields are
  // ignored.
  void set(const char* field, const std::string& text);
  void set(const char* field, std::int32_t value);
};

}  // namespace qs::elec
