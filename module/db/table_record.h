// A table record: the in-memory image of one row of a project-database
// table, with its own reference to the database component, a null flag per
// nullable field, a change flag per field and insert/edit modes. save()
// writes back only the fields that changed. The per-table classes
// (table_records.h) add typed accessors over this generic core.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "com/component.h"
#include "com/project_database.h"
#include "com/variant.h"
#include "db/schema.h"

namespace qs::elec {

class TableRecord {
 public:
  // Takes its own reference to db; a null db gives a detached record, on
  // which every database operation fails (the end tests report true).
  TableRecord(const TableDef& table, qs::com::IProjectDatabase* db);
  virtual ~TableRecord();
  TableRecord(const TableRecord&) = default;
  TableRecord& operator=(const TableRecord&) = default;

  const TableDef& table() const { return *table_; }
  qs::com::IProjectDatabase* database() const { return db_.get(); }
  bool isAttached() const { return static_cast<bool>(db_); }

  // Seeks the row with this key and loads it; false (members unchanged)
  // when there is none.
  bool loadByIndex(std::int32_t key);
  // Makes the named index current for navigation ("" = natural order).
  bool selectIndex(const std::string& index);
  bool isAtEnd();
  bool isAtStart();
  // Load the first / next row; false when there is none.
  bool moveFirst();
  bool moveNext();
  bool moveFirstRow();

  void beginNew();
  void beginEdit();
  // Deletes the row of the current key for good.
  bool deleteCurrent();
  // A field of the component's current row, for fields only named at run
  // time.
  bool fieldValue(const std::string& field, qs::com::Variant& value);
  // Writes the changed fields: a new row in insert mode (the record then
  // holds the key the database assigned), the row of the edit key in edit
  // mode, nothing otherwise. Leaves both modes and all change flags cleared.
  // False when detached or when the row to update or the write failed.
  bool save();
  // Fills the members from a row image (alternating field name and value);
  // names the table lacks are ignored. Clears the change flags and the edit
  // key.
  void loadRow(const qs::com::Variant& row);

  bool isInsertMode() const { return insertMode_; }
  bool isEditMode() const { return editMode_; }
  std::int32_t editKey() const { return editKey_; }
  // The key field's value.
  std::int32_t key() const { return ints_[0]; }

  // Generic access by field position (TableDef::fields).
  bool isNull(int field) const { return (flags_[field] & kNull) != 0; }
  bool isChanged(int field) const { return (flags_[field] & kChanged) != 0; }
  // The value as it would be sent: VT_I4, VT_R8, VT_BSTR, VT_I2 or VT_NULL.
  qs::com::Variant value(int field) const;

 protected:
  std::int32_t intValue(int field) const { return ints_[slot(field)]; }
  bool boolValue(int field) const { return ints_[slot(field)] != 0; }
  double realValue(int field) const { return reals_[slot(field)]; }
  const std::string& textValue(int field) const { return texts_[slot(field)]; }

  void setIntValue(int field, std::int32_t v) {
    ints_[slot(field)] = v;
    flags_[field] = kChanged;
  }
  void setBoolValue(int field, bool v) {
    ints_[slot(field)] = v ? 1 : 0;
    flags_[field] = kChanged;
  }
  void setRealValue(int field, double v) {
    reals_[slot(field)] = v;
    flags_[field] = kChanged;
  }
  void setTextValue(int field, std::string v) {
    texts_[slot(field)] = std::move(v);
    flags_[field] = kChanged;
  }
  void setNullValue(int field);

  bool loadByTextField(int field, const std::string& text);
  bool loadByTwoKeysIndex(const char* index, const qs::com::Variant& first, const qs::com::Variant& second);

  static qs::com::Variant keyValue(std::int32_t v) { return qs::com::Variant::i4(v); }
  static qs::com::Variant keyValue(const std::string& v) { return qs::com::Variant::string(v); }

 private:
  static constexpr std::uint8_t kNull = 1;
  static constexpr std::uint8_t kChanged = 2;

  int slot(int field) const { return table_->fields[field].slot; }
  // Makes the table current; a table or index the database lacks is
  // reported.
  bool useTable(const std::string& index);
  // Reports the error of a failed call, if one is pending; false.
  bool failed();
  // The field named at position i of a row image, -1 for another name.
  int fieldOfName(const qs::com::SafeArray& items, std::size_t i) const;
  // Whether a row the component handed back is one of this table: every
  // field there, a value wherever one is required, numbers where numbers
  // belong. Reports the first fault.
  // Matches the row's names to fields in rowFields_ as it goes.
  bool rowFits(const qs::com::Variant& row);
  std::int64_t keyOf(const qs::com::SafeArray& items) const;
  // Loads a row read from the database; false (members unchanged) when it
  // does not fit the table.
  bool loadFromComponent(const qs::com::Variant& row);
  bool seek(const std::string& index, const qs::com::Variant& key);
  void loadField(int field, const qs::com::Variant& value);
  void clearChanges();

  const TableDef* table_;
  qs::com::ComPtr<qs::com::IProjectDatabase> db_;
  std::vector<std::int32_t> ints_;  // integers and booleans (0/1)
  std::vector<double> reals_;
  std::vector<std::string> texts_;
  std::vector<std::uint8_t> flags_;  // kNull | kChanged per field
  std::vector<int> rowFields_;       // the field of each name of the last row checked, -1 for none
  bool insertMode_ = false;
  bool editMode_ = false;
  std::int32_t editKey_ = 0;
};

}  // namespace qs::elec
