#include "dialogs/any_record.h"

#include <cstdlib>
#include <stdexcept>

#include "dialogs/customization.h"

namespace qs::elec {

namespace {
const TableDef& tableNamed(const char* table) {
  const TableDef* def = findTable(table);
  if (def == nullptr) throw std::logic_error(std::string("no table ") + table + " in the schema");
  return *def;
}
}  // namespace

AnyRecord::AnyRecord(const char* table, qs::com::IProjectDatabase* db) : TableRecord(tableNamed(table), db) {}

std::string AnyRecord::text(const char* field) const {
  const int i = table().fieldIndex(field);
  if (i < 0 || isNull(i)) return {};
  switch (table().fields[i].type) {
    case FieldType::Text: return textValue(i);
    case FieldType::Real: return formatNumber(realValue(i));
    case FieldType::Int: return std::to_string(intValue(i));
    case FieldType::Bool: return boolValue(i) ? "-1" : "0";
  }
  return {};
}

std::int32_t AnyRecord::integer(const char* field) const {
  const int i = table().fieldIndex(field);
  if (i < 0 || isNull(i)) return 0;
  switch (table().fields[i].type) {
    case FieldType::Text: return static_cast<std::int32_t>(std::strtol(textValue(i).c_str(), nullptr, 10));
    case FieldType::Real: return static_cast<std::int32_t>(realValue(i));
    case FieldType::Int: return intValue(i);
    case FieldType::Bool: return boolValue(i) ? -1 : 0;
  }
  return 0;
}

double AnyRecord::real(const char* field) const {
  const int i = table().fieldIndex(field);
  if (i < 0 || isNull(i)) return 0;
  switch (table().fields[i].type) {
    case FieldType::Text: return parseDecimal(textValue(i));
    case FieldType::Real: return realValue(i);
    case FieldType::Int: return intValue(i);
    case FieldType::Bool: return boolValue(i) ? -1 : 0;
  }
  return 0;
}

void AnyRecord::set(const char* field, const std::string& text) {
  const int i = table().fieldIndex(field);
  if (i < 0) return;
  switch (table().fields[i].type) {
    case FieldType::Text: setTextValue(i, text); break;
    case FieldType::Real: setRealValue(i, parseDecimal(text)); break;
    case FieldType::Int: setIntValue(i, static_cast<std::int32_t>(parseDecimal(text))); break;
    case FieldType::Bool: setBoolValue(i, text != "0" && !text.empty()); break;
  }
}

void AnyRecord::set(const char* field, std::int32_t value) { set(field, std::to_string(value)); }

}  // namespace qs::elec
