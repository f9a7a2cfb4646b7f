// A stand-in for the project database component: rows kept in memory as
// name/value pairs, every call logged, and any call made to fail on demand.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "com/project_database.h"
#include "db/schema.h"

namespace qs::test {

using qs::com::HRESULT;
using qs::com::SafeArray;
using qs::com::Variant;

class FakeDatabase : public qs::com::IProjectDatabase {
 public:
  using Row = SafeArray;  // name, value, name, value, ...

  // Every call, as its name and the text form of its arguments:
  // "SetTable tblGlobal ixGlobal", "Seek 5", "Seek2 3 abc".
  std::vector<std::string> calls;
  // The name/value array of the last AddRow or UpdateRow.
  SafeArray lastImage;
  // Calls of this name fail with failure instead of running.
  std::string failingCall;
  HRESULT failure = qs::com::E_FAIL;
  long references = 1;

  void addRow(const std::string& table, Row row) { tables_[table].push_back(std::move(row)); }
  const std::vector<Row>& rows(const std::string& table) { return tables_[table]; }

  long AddRef() override { return ++references; }
  long Release() override { return --references; }
  HRESULT QueryInterface(const std::string&, void** out) override {
    *out = nullptr;
    return qs::com::E_NOINTERFACE;
  }

  HRESULT Open(const std::string&, short, short, std::string&) override { return qs::com::E_FAIL; }
  HRESULT SetTable(const std::string& table, const std::string& indexField, long& done) override {
    if (auto hr = log("SetTable " + table + " " + indexField)) return hr;
    // Naming the current table again keeps the position: navigation calls
    // each name their table first.
    if (table != table_) pos_ = -1;
    table_ = table;
    index_ = indexField;
    done = 1;
    return qs::com::S_OK;
  }
  HRESULT MoveFirst(Variant& row, short& found) override {
    if (auto hr = log("MoveFirst")) return hr;
    return moveTo(0, row, found);
  }
  HRESULT Move(long count, Variant& row, short& found) override {
    if (auto hr = log("Move " + std::to_string(count))) return hr;
    return moveTo(pos_ + static_cast<int>(count), row, found);
  }
  HRESULT IsOpen(long& open) override {
    open = 1;
    return qs::com::S_OK;
  }
  HRESULT DatabasePath(std::string& path) override {
    path = "fake.qs";
    return qs::com::S_OK;
  }
  HRESULT AddRow(const Variant& nameValues, short, Variant& row, long& done) override {
    if (auto hr = log("AddRow")) return hr;
    lastImage = nameValues.items();
    std::vector<Row>& rows = tables_[table_];
    std::int64_t key = 0;
    for (const Row& r : rows) key = std::max(key, get(r, keyField()).integer());
    Row stored{Variant::string(keyField()), Variant::i4(static_cast<std::int32_t>(key + 1))};
    stored.insert(stored.end(), lastImage.begin(), lastImage.end());
    rows.push_back(stored);
    pos_ = static_cast<int>(rows.size()) - 1;
    row = Variant::array(stored);
    done = 1;
    return qs::com::S_OK;
  }
  HRESULT MoveFirstRow(Variant& row, short& found) override {
    if (auto hr = log("MoveFirstRow")) return hr;
    return moveTo(0, row, found);
  }
  HRESULT ReleaseCache(long& result) override {
    result = 0;
    return qs::com::S_OK;
  }
  HRESULT Close(long& result) override {
    result = 0;
    return qs::com::S_OK;
  }
  HRESULT DeleteRow(long& result) override {
    if (auto hr = log("DeleteRow")) return hr;
    std::vector<Row>& rows = tables_[table_];
    result = valid() ? 1 : 0;
    if (valid()) rows.erase(rows.begin() + pos_);
    return qs::com::S_OK;
  }
  HRESULT LastError(long& number, std::string& description) override {
    number = 0;
    description.clear();
    return qs::com::S_OK;
  }
  HRESULT ErrorPending(long& pending) override {
    pending = 0;
    return qs::com::S_OK;
  }
  HRESULT UpdateRow(const Variant& nameValues, Variant& row, short& done) override {
    if (auto hr = log("UpdateRow")) return hr;
    lastImage = nameValues.items();
    done = 0;
    if (!valid()) return qs::com::S_OK;
    Row& current = tables_[table_][static_cast<std::size_t>(pos_)];
    for (std::size_t i = 0; i + 1 < lastImage.size(); i += 2) set(current, lastImage[i].text(), lastImage[i + 1]);
    row = Variant::array(current);
    done = 1;
    return qs::com::S_OK;
  }
  HRESULT Seek(const Variant& key, Variant& row, short& found) override {
    if (auto hr = log("Seek " + show(key))) return hr;
    return seekWhere({index_}, {key}, row, found);
  }
  HRESULT Seek2(const Variant& key1, const Variant& key2, Variant& row, short& found) override {
    if (auto hr = log("Seek2 " + show(key1) + " " + show(key2))) return hr;
    const qs::elec::IndexDef* index = qs::elec::findTable(table_)->findIndex(index_);
    if (index == nullptr || index->fields.size() != 2) {
      found = 0;
      return qs::com::S_OK;
    }
    return seekWhere(index->fields, {key1, key2}, row, found);
  }
  HRESULT Select(const std::string&, Variant&, short&) override { return qs::com::E_FAIL; }
  HRESULT Execute(const std::string&, long&) override { return qs::com::E_FAIL; }
  HRESULT OpenOther(const std::string&, short&, long&) override { return qs::com::E_FAIL; }
  HRESULT AtEnd(short& atEnd) override {
    if (auto hr = log("AtEnd")) return hr;
    atEnd = pos_ >= static_cast<int>(tables_[table_].size()) || tables_[table_].empty() ? -1 : 0;
    return qs::com::S_OK;
  }
  HRESULT AtStart(short& atStart) override {
    if (auto hr = log("AtStart")) return hr;
    atStart = pos_ < 0 || tables_[table_].empty() ? -1 : 0;
    return qs::com::S_OK;
  }
  HRESULT FieldValue(const std::string& field, Variant& value, long& found) override {
    if (auto hr = log("FieldValue " + field)) return hr;
    found = 0;
    if (!valid()) return qs::com::S_OK;
    const Row& current = tables_[table_][static_cast<std::size_t>(pos_)];
    for (std::size_t i = 0; i + 1 < current.size(); i += 2) {
      if (current[i].text() == field) {
        value = current[i + 1];
        found = 1;
      }
    }
    return qs::com::S_OK;
  }

  static std::string show(const Variant& v) {
    switch (v.type()) {
      case qs::com::VT_BSTR:
        return v.text();
      case qs::com::VT_R8:
        return std::to_string(v.real());
      case qs::com::VT_NULL:
        return "null";
      default:
        return std::to_string(v.integer());
    }
  }

 private:
  HRESULT log(std::string call) {
    const std::string name = call.substr(0, call.find(' '));
    calls.push_back(std::move(call));
    return name == failingCall ? failure : qs::com::S_OK;
  }
  std::string keyField() const { return qs::elec::findTable(table_)->key; }
  bool valid() const {
    auto it = tables_.find(table_);
    return it != tables_.end() && pos_ >= 0 && pos_ < static_cast<int>(it->second.size());
  }
  static Variant get(const Row& row, const std::string& field) {
    for (std::size_t i = 0; i + 1 < row.size(); i += 2) {
      if (row[i].text() == field) return row[i + 1];
    }
    return Variant();
  }
  static void set(Row& row, const std::string& field, const Variant& value) {
    for (std::size_t i = 0; i + 1 < row.size(); i += 2) {
      if (row[i].text() == field) {
        row[i + 1] = value;
        return;
      }
    }
    row.push_back(Variant::string(field));
    row.push_back(value);
  }
  HRESULT moveTo(int pos, Variant& row, short& found) {
    pos_ = pos;
    found = valid() ? -1 : 0;
    if (found) row = Variant::array(asStored(tables_[table_][static_cast<std::size_t>(pos_)]));
    return qs::com::S_OK;
  }
  // A row as a database table hands it back: every field of the table, the
  // ones a test left out null or, where a value is required, the default.
  Row asStored(const Row& given) const {
    const qs::elec::TableDef* table = qs::elec::findTable(table_);
    if (table == nullptr) return given;
    Row row = given;
    for (const qs::elec::FieldDef& f : table->fields) {
      if (!get(row, f.name).isEmpty()) continue;
      bool present = false;
      for (std::size_t i = 0; i + 1 < row.size() && !present; i += 2) present = row[i].text() == f.name;
      if (present) continue;
      row.push_back(Variant::string(f.name));
      if (f.nullable) {
        row.push_back(Variant::null());
        continue;
      }
      switch (f.type) {
        case qs::elec::FieldType::Int:
          row.push_back(Variant::i4(0));
          break;
        case qs::elec::FieldType::Bool:
          row.push_back(Variant::i2(0));
          break;
        case qs::elec::FieldType::Real:
          row.push_back(Variant::r8(0.0));
          break;
        case qs::elec::FieldType::Text:
          row.push_back(Variant::string(""));
          break;
      }
    }
    return row;
  }
  HRESULT seekWhere(const std::vector<std::string>& fields, const std::vector<Variant>& keys, Variant& row,
                    short& found) {
    const std::vector<Row>& rows = tables_[table_];
    for (std::size_t r = 0; r < rows.size(); ++r) {
      bool match = true;
      for (std::size_t k = 0; k < fields.size(); ++k) match = match && show(get(rows[r], fields[k])) == show(keys[k]);
      if (match) return moveTo(static_cast<int>(r), row, found);
    }
    found = 0;
    return qs::com::S_OK;
  }

  std::map<std::string, std::vector<Row>> tables_;
  std::string table_;
  std::string index_;
  int pos_ = -1;
};

}  // namespace qs::test
