// One record class per project-database table, generated from
// schema_tables.inc: tblGlobal → GlobalRecord, tblPanel2 → Panel2Record.
//
// Each class adds to TableRecord, per field, with Field the field name with
// its first letter upper-cased:
//   void setField(value)             stores the value and marks it changed
//   T getField() const               for a field that is never null
//   bool getField(T& out) const      for a nullable field: false when null
//   void setFieldNull()              for a nullable field
// and, where the table has them, loadByText(text) and loadByTwoKeys(a, b).
// The field positions for the generic calls (isNull, isChanged, value) are
// named after the fields: GlobalRecord::sText.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "db/table_record.h"

namespace qs::elec {

#define QS_CTYPE_INT std::int32_t
#define QS_CTYPE_REAL double
#define QS_CTYPE_TEXT std::string
#define QS_CTYPE_BOOL bool

// Field positions and value types of each table, in a base of its record.
#define QS_TABLE(Name, key) \
  struct Name##Fields {     \
    enum FieldId : int {
#define QS_FIELD(field, Field, type, nullability) field,
#define QS_END_TABLE(Name) \
  kFieldCount                \
  };                         \
  };
#include "db/schema_tables.inc"

#define QS_TABLE(Name, key) struct Name##FieldTypes {
#define QS_FIELD(field, Field, type, nullability) using field##_type = QS_CTYPE_##type;
#define QS_END_TABLE(Name) };
#include "db/schema_tables.inc"

#define QS_GET_INT(field) intValue(field)
#define QS_GET_REAL(field) realValue(field)
#define QS_GET_TEXT(field) textValue(field)
#define QS_GET_BOOL(field) boolValue(field)
#define QS_SET_INT(field, v) setIntValue(field, v)
#define QS_SET_REAL(field, v) setRealValue(field, v)
#define QS_SET_TEXT(field, v) setTextValue(field, std::move(v))
#define QS_SET_BOOL(field, v) setBoolValue(field, v)
#define QS_RET_INT std::int32_t
#define QS_RET_REAL double
#define QS_RET_TEXT const std::string&
#define QS_RET_BOOL bool

#define QS_ACCESSORS_NOT_NULL(field, Field, type)                 \
  void set##Field(QS_CTYPE_##type v) { QS_SET_##type(field, v); } \
  QS_RET_##type get##Field() const { return QS_GET_##type(field); }
#define QS_ACCESSORS_NULLABLE(field, Field, type)                 \
  void set##Field(QS_CTYPE_##type v) { QS_SET_##type(field, v); } \
  void set##Field##Null() { setNullValue(field); }                \
  bool get##Field(QS_CTYPE_##type& out) const {                   \
    out = QS_GET_##type(field);                                   \
    return !isNull(field);                                        \
  }

#define QS_TABLE(Name, key)                                                                               \
  class Name##Record : public TableRecord, public Name##Fields, public Name##FieldTypes {                 \
   public:                                                                                                \
    static constexpr TableId kTable = TableId::Name;                                                      \
    static const TableDef& definition() { return tableDef(kTable); }                                      \
    explicit Name##Record(qs::com::IProjectDatabase* db = nullptr) : TableRecord(tableDef(kTable), db) {} \
    explicit Name##Record(const qs::com::ComPtr<qs::com::IProjectDatabase>& db) : Name##Record(db.get()) {}
#define QS_FIELD(field, Field, type, nullability) QS_ACCESSORS_##nullability(field, Field, type)
#define QS_TEXT_KEY(field) \
  bool loadByText(const std::string& text) { return loadByTextField(field, text); }
#define QS_INDEX2(name, field1, field2)                                         \
  bool loadByTwoKeys(const field1##_type& first, const field2##_type& second) { \
    return loadByTwoKeysIndex(#name, keyValue(first), keyValue(second));        \
  }
#define QS_END_TABLE(Name) };
#include "db/schema_tables.inc"

#undef QS_CTYPE_INT
#undef QS_CTYPE_REAL
#undef QS_CTYPE_TEXT
#undef QS_CTYPE_BOOL
#undef QS_GET_INT
#undef QS_GET_REAL
#undef QS_GET_TEXT
#undef QS_GET_BOOL
#undef QS_SET_INT
#undef QS_SET_REAL
#undef QS_SET_TEXT
#undef QS_SET_BOOL
#undef QS_RET_INT
#undef QS_RET_REAL
#undef QS_RET_TEXT
#undef QS_RET_BOOL
#undef QS_ACCESSORS_NOT_NULL
#undef QS_ACCESSORS_NULLABLE

}  // namespace qs::elec
