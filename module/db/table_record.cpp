#include "db/table_record.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "db/project_connection.h"

namespace qs::elec {

using qs::com::ComError;
using qs::com::HRESULT;
using qs::com::SafeArray;
using qs::com::Variant;

namespace {

void check(HRESULT hr, const TableDef& table, const char* call) {
  if (qs::com::failed(hr)) throw ComError(hr, table.name + ": " + call + " failed");
}

bool hasRow(const Variant& row) { return row.isArray() && !row.items().empty(); }

std::int64_t integerOf(const Variant& v) {
  std::int64_t out = 0;
  if (v.toInt(out)) return out;
  if (v.type() == qs::com::VT_BSTR) return std::strtoll(v.text().c_str(), nullptr, 10);
  return 0;
}

double realOf(const Variant& v) {
  double out = 0.0;
  if (v.toDouble(out)) return out;
  if (v.type() == qs::com::VT_BSTR) return std::strtod(v.text().c_str(), nullptr);
  return 0.0;
}

void assignText(std::string& out, const Variant& v) {
  switch (v.type()) {
    case qs::com::VT_BSTR:
      out.assign(v.text());
      break;
    case qs::com::VT_R4:
    case qs::com::VT_R8:
    case qs::com::VT_DATE: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.15g", v.real());
      out.assign(buf);
      break;
    }
    default:
      out = std::to_string(v.integer());
      break;
  }
  const auto end = out.find_last_not_of(' ');
  out.erase(end == std::string::npos ? 0 : end + 1);
}

// A number written as text, as a value a numeric field can take.
bool isNumberText(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  std::strtod(begin, &end);
  if (end == begin) return false;
  while (*end == ' ') ++end;
  return *end == '\0';
}

constexpr long kFieldNotFound = 3265;
constexpr long kTypeMismatch = 3464;

}  // namespace

TableRecord::TableRecord(const TableDef& table, qs::com::IProjectDatabase* db)
    : table_(&table),
      db_(db, true),
      ints_(static_cast<std::size_t>(table.intCount), 0),
      reals_(static_cast<std::size_t>(table.realCount), 0.0),
      texts_(static_cast<std::size_t>(table.textCount)),
      flags_(table.fields.size(), 0) {
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    if (table.fields[i].nullable) flags_[i] = kNull;
  }
}

TableRecord::~TableRecord() = default;

bool TableRecord::useTable(const std::string& index) {
  long done = 0;
  check(db_->SetTable(table_->name, index, done), *table_, "SetTable");
  if (done == 0) reportRowCallError(db_.get());
  return done != 0;
}

bool TableRecord::failed() {
  reportRowCallError(db_.get());
  return false;
}

int TableRecord::fieldOfName(const qs::com::SafeArray& items, std::size_t i) const {
  const Variant& name = items[i];
  if (name.type() != qs::com::VT_BSTR) return -1;
  // Rows usually arrive in field order: try the field at this position
  // before asking the name map.
  const std::vector<FieldDef>& fields = table_->fields;
  const std::size_t guess = i / 2;
  if (guess < fields.size() && fields[guess].name == name.text()) return static_cast<int>(guess);
  return table_->fieldIndex(name.text());
}

bool TableRecord::rowFits(const Variant& row) {
  const SafeArray& items = row.items();
  const std::vector<FieldDef>& fields = table_->fields;
  rowFields_.resize(items.size() / 2);
  std::size_t matched = 0;
  for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
    const int field = fieldOfName(items, i);
    rowFields_[i / 2] = field;
    if (field < 0) continue;
    ++matched;
    const FieldDef& f = fields[static_cast<std::size_t>(field)];
    const Variant& value = items[i + 1];
    if (value.isNull() || value.isEmpty()) {
      if (f.nullable) continue;
      reportRowFault(kTypeMismatch, "The field '" + f.name + "' of the table '" + table_->name +
                                        "' holds no value in the row of key " + std::to_string(keyOf(items)) + ".");
      return false;
    }
    if (f.type != FieldType::Text && value.type() == qs::com::VT_BSTR && !isNumberText(value.text())) {
      reportRowFault(kTypeMismatch, "The field '" + f.name + "' of the table '" + table_->name + "' holds the text '" +
                                        value.text() + "' where a number belongs, in the row of key " +
                                        std::to_string(keyOf(items)) + ".");
      return false;
    }
  }
  if (matched >= fields.size()) return true;
  // A field the database's table lacks (renamed or never added).
  std::vector<bool> present(fields.size(), false);
  for (const int field : rowFields_) {
    if (field >= 0) present[static_cast<std::size_t>(field)] = true;
  }
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (present[f]) continue;
    reportRowFault(kFieldNotFound, "The table '" + table_->name + "' has no field '" + fields[f].name + "'.");
    break;
  }
  return false;
}

std::int64_t TableRecord::keyOf(const SafeArray& items) const {
  for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
    if (fieldOfName(items, i) == 0) return integerOf(items[i + 1]);
  }
  return 0;
}

bool TableRecord::loadFromComponent(const Variant& row) {
  if (!rowFits(row)) return false;
  // The fields were matched to the names while checking.
  const SafeArray& items = row.items();
  for (std::size_t i = 0; i < rowFields_.size(); ++i) {
    if (rowFields_[i] >= 0) loadField(rowFields_[i], items[2 * i + 1]);
  }
  clearChanges();
  editKey_ = 0;
  return true;
}

bool TableRecord::seek(const std::string& index, const Variant& key) {
  if (!db_ || !useTable(index)) return false;
  Variant row;
  short found = 0;
  check(db_->Seek(key, row, found), *table_, "Seek");
  if (found == 0) return failed();
  return loadFromComponent(row);
}

bool TableRecord::loadByIndex(std::int32_t key) { return seek(table_->key, Variant::i4(key)); }

bool TableRecord::loadByTextField(int field, const std::string& text) {
  return seek(table_->fields[field].name, Variant::string(text));
}

bool TableRecord::loadByTwoKeysIndex(const char* index, const Variant& first, const Variant& second) {
  if (!db_ || !useTable(index)) return false;
  Variant row;
  short found = 0;
  check(db_->Seek2(first, second, row, found), *table_, "Seek2");
  if (found == 0) return failed();
  return loadFromComponent(row);
}

bool TableRecord::selectIndex(const std::string& index) { return db_ && useTable(index); }

bool TableRecord::isAtEnd() {
  if (!db_ || !useTable("")) return true;
  short atEnd = 0;
  check(db_->AtEnd(atEnd), *table_, "AtEnd");
  reportRowCallError(db_.get());
  return atEnd == qs::com::kVariantTrue;
}

bool TableRecord::isAtStart() {
  if (!db_ || !useTable("")) return true;
  short atStart = 0;
  check(db_->AtStart(atStart), *table_, "AtStart");
  reportRowCallError(db_.get());
  return atStart == qs::com::kVariantTrue;
}

bool TableRecord::moveFirst() {
  if (!db_ || !useTable("")) return false;
  Variant row;
  short found = 0;
  check(db_->MoveFirst(row, found), *table_, "MoveFirst");
  if (found == 0) return failed();
  return loadFromComponent(row);
}

bool TableRecord::moveNext() {
  if (!db_ || !useTable("")) return false;
  Variant row;
  short found = 0;
  check(db_->Move(1, row, found), *table_, "Move");
  if (found == 0) return failed();
  return loadFromComponent(row);
}

bool TableRecord::moveFirstRow() {
  if (!db_ || !useTable("")) return false;
  Variant row;
  short found = 0;
  check(db_->MoveFirstRow(row, found), *table_, "MoveFirstRow");
  if (found == 0) return failed();
  return loadFromComponent(row);
}

void TableRecord::beginNew() {
  insertMode_ = true;
  editMode_ = false;
  clearChanges();
  editKey_ = 0;
}

void TableRecord::beginEdit() {
  insertMode_ = false;
  editMode_ = true;
  clearChanges();
  editKey_ = key();
}

bool TableRecord::deleteCurrent() {
  if (!db_ || !useTable(table_->key)) return false;
  Variant row;
  short found = 0;
  check(db_->Seek(Variant::i4(key()), row, found), *table_, "Seek");
  if (found == 0) return failed();
  long result = 0;
  check(db_->DeleteRow(result), *table_, "DeleteRow");
  if (result == 0) return failed();
  return true;
}

bool TableRecord::fieldValue(const std::string& field, Variant& value) {
  if (!db_ || !useTable("")) return false;
  long found = 0;
  check(db_->FieldValue(field, value, found), *table_, "FieldValue");
  return found != 0 || failed();
}

Variant TableRecord::value(int field) const {
  const FieldDef& f = table_->fields[field];
  if (f.nullable && isNull(field)) return Variant::null();
  switch (f.type) {
    case FieldType::Int:
      return Variant::i4(ints_[f.slot]);
    case FieldType::Bool:
      return Variant::i2(ints_[f.slot] != 0 ? qs::com::kVariantTrue : qs::com::kVariantFalse);
    case FieldType::Real:
      return Variant::r8(reals_[f.slot]);
    case FieldType::Text:
      break;
  }
  return Variant::string(texts_[f.slot]);
}

void TableRecord::setNullValue(int field) {
  const FieldDef& f = table_->fields[field];
  switch (f.type) {
    case FieldType::Int:
    case FieldType::Bool:
      ints_[f.slot] = 0;
      break;
    case FieldType::Real:
      reals_[f.slot] = 0.0;
      break;
    case FieldType::Text:
      texts_[f.slot].clear();
      break;
  }
  flags_[field] = kNull | kChanged;
}

bool TableRecord::save() {
  if (!db_) return false;
  SafeArray pairs;
  const auto changed = std::count_if(flags_.begin(), flags_.end(), [](std::uint8_t f) { return (f & kChanged) != 0; });
  pairs.reserve(2 * static_cast<std::size_t>(changed));
  for (std::size_t i = 0; i < flags_.size(); ++i) {
    if ((flags_[i] & kChanged) == 0) continue;
    pairs.push_back(Variant::string(table_->fields[i].name));
    pairs.push_back(value(static_cast<int>(i)));
  }
  bool ok = true;
  if (!pairs.empty() && (insertMode_ || editMode_)) {
    const Variant image = Variant::array(std::move(pairs));
    Variant row;
    if (insertMode_) {
      long done = 0;
      ok = useTable(table_->key);
      if (ok) {
        check(db_->AddRow(image, 0, row, done), *table_, "AddRow");
        ok = done != 0 || failed();
      }
    } else {
      // Only positions on the row: the record keeps its own values until
      // the component hands back the stored row.
      short found = 0;
      ok = useTable(table_->key);
      if (ok) {
        check(db_->Seek(Variant::i4(editKey_), row, found), *table_, "Seek");
        ok = found != 0;
      }
      if (ok) {
        row = Variant();
        short done = 0;
        check(db_->UpdateRow(image, row, done), *table_, "UpdateRow");
        ok = done != 0 || failed();
      }
    }
    if (ok && hasRow(row)) loadRow(row);
  }
  insertMode_ = false;
  editMode_ = false;
  clearChanges();
  editKey_ = 0;
  return ok;
}

void TableRecord::loadField(int field, const Variant& value) {
  const FieldDef& f = table_->fields[field];
  if (value.isNull() || value.isEmpty()) {
    switch (f.type) {
      case FieldType::Int:
      case FieldType::Bool:
        ints_[f.slot] = 0;
        break;
      case FieldType::Real:
        reals_[f.slot] = 0.0;
        break;
      case FieldType::Text:
        texts_[f.slot].clear();
        break;
    }
    flags_[field] = f.nullable ? kNull : 0;
    return;
  }
  flags_[field] = 0;
  switch (f.type) {
    case FieldType::Int:
      ints_[f.slot] = static_cast<std::int32_t>(integerOf(value));
      break;
    case FieldType::Bool:
      ints_[f.slot] = static_cast<std::int16_t>(integerOf(value)) == qs::com::kVariantTrue ? 1 : 0;
      break;
    case FieldType::Real:
      reals_[f.slot] = realOf(value);
      break;
    case FieldType::Text:
      assignText(texts_[f.slot], value);
      break;
  }
}

void TableRecord::loadRow(const Variant& row) {
  const SafeArray& items = row.items();
  for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
    const int field = fieldOfName(items, i);
    if (field >= 0) loadField(field, items[i + 1]);
  }
  clearChanges();
  editKey_ = 0;
}

void TableRecord::clearChanges() {
  for (std::uint8_t& f : flags_) f &= kNull;
}

}  // namespace qs::elec
