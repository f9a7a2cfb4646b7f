#include "sqlite_support.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace qs::dbserver {

using com::Variant;

std::string upperCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool isDiskOrNetwork(int rc) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_PROTOCOL:
      return true;
    default:
      return false;
  }
}

bool isDamage(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }

DbError errorFromSqlite(int rc, sqlite3* db) {
  if (isDiskOrNetwork(rc)) return {kDiskOrNetwork, "Disk or network error."};
  if (isDamage(rc)) return {kDamaged, "The database file is damaged and must be repaired."};
  if ((rc & 0xff) == SQLITE_READONLY) return {kReadOnly, "Cannot update. Database or object is read-only."};
  const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return {kSqliteErrorBase + rc, message != nullptr ? message : sqlite3_errstr(rc)};
}

ColumnKind columnKind(const std::string& declaredType, const std::string& name) {
  auto prefixed = [&](const char* prefix) {
    const std::string p = prefix;
    return name.size() > p.size() && name.compare(0, p.size(), p) == 0 &&
           std::isupper(static_cast<unsigned char>(name[p.size()]));
  };
  const std::string t = upperCase(declaredType);
  if (t.find("BOOL") != std::string::npos || t.find("BIT") != std::string::npos) return ColumnKind::Bool16;
  if (t.find("INT") != std::string::npos) return prefixed("b") ? ColumnKind::Int16 : ColumnKind::Int32;
  for (const char* real : {"REAL", "FLOA", "DOUB", "NUMERIC", "DECIMAL"}) {
    if (t.find(real) != std::string::npos) return ColumnKind::Real;
  }
  for (const char* text : {"CHAR", "CLOB", "TEXT"}) {
    if (t.find(text) != std::string::npos) return ColumnKind::Text;
  }
  if (!t.empty()) return ColumnKind::Any;
  // An untyped column: the name's prefix says what it holds.
  if (prefixed("ix") || prefixed("i")) return ColumnKind::Int32;
  if (prefixed("b")) return ColumnKind::Int16;
  if (prefixed("d")) return ColumnKind::Real;
  if (prefixed("s")) return ColumnKind::Text;
  return ColumnKind::Any;
}

namespace {

Variant integerVariant(sqlite3_int64 v) {
  if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
    return Variant::i4(static_cast<std::int32_t>(v));
  }
  return Variant::i8(v);
}

Variant textVariant(sqlite3_value* value) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  const int size = sqlite3_value_bytes(value);
  return Variant::string(text != nullptr ? std::string(text, static_cast<size_t>(size)) : std::string());
}

}  // namespace

Variant readColumn(sqlite3_stmt* stmt, int column, ColumnKind kind) {
  // One look-up of the column; its value is read before the statement
  // moves on, on the one thread that uses the connection.
  sqlite3_value* value = sqlite3_column_value(stmt, column);
  const int stored = sqlite3_value_type(value);
  if (stored == SQLITE_NULL) return Variant::null();
  // Text in a numeric column (no typed write puts it there) comes back as
  // the text it is, never as a made-up 0, so that a reader can tell.
  if (stored == SQLITE_TEXT && kind != ColumnKind::Text && kind != ColumnKind::Any) return textVariant(value);
  switch (kind) {
    case ColumnKind::Int32:
      return Variant::i4(static_cast<std::int32_t>(sqlite3_value_int64(value)));
    case ColumnKind::Bool16:
      // Any non-zero value a statement may have written reads as true.
      return Variant::i2(sqlite3_value_int64(value) != 0 ? com::kVariantTrue : com::kVariantFalse);
    case ColumnKind::Int16:
      return Variant::i2(static_cast<std::int16_t>(sqlite3_value_int64(value)));
    case ColumnKind::Real:
      return Variant::r8(sqlite3_value_double(value));
    case ColumnKind::Text:
      return textVariant(value);
    case ColumnKind::Any:
      break;
  }
  switch (stored) {
    case SQLITE_INTEGER:
      return integerVariant(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
      return Variant::r8(sqlite3_value_double(value));
    default:
      return textVariant(value);
  }
}

bool storedValue(const Variant& value, ColumnKind kind, Variant& stored) {
  switch (value.type()) {
    case com::VT_EMPTY:
    case com::VT_NULL:
      stored = Variant::null();
      return true;
    case com::VT_I4:
      if (kind != ColumnKind::Int32) return false;
      stored = Variant::i4(static_cast<std::int32_t>(value.integer()));
      return true;
    case com::VT_I2:
      if (kind != ColumnKind::Int16 &&
          (kind != ColumnKind::Bool16 || (value.integer() != com::kVariantTrue && value.integer() != 0))) {
        return false;
      }
      stored = Variant::i2(static_cast<std::int16_t>(value.integer()));
      return true;
    case com::VT_R8:
      // NaN is stored as null, and a whole number may be kept as an integer,
      // which loses the sign of zero.
      if (kind != ColumnKind::Real || std::isnan(value.real()) || (value.real() == 0.0 && std::signbit(value.real()))) {
        return false;
      }
      stored = Variant::r8(value.real());
      return true;
    case com::VT_BSTR:
      if (kind != ColumnKind::Text) return false;
      stored = Variant::string(value.text());
      return true;
    default:
      return false;
  }
}

bool bindVariant(sqlite3_stmt* stmt, int index, const Variant& value) {
  switch (value.type()) {
    case com::VT_EMPTY:
    case com::VT_NULL:
      return sqlite3_bind_null(stmt, index) == SQLITE_OK;
    case com::VT_I2:
    case com::VT_I4:
    case com::VT_I8:
    case com::VT_UI1:
    case com::VT_BOOL:
      return sqlite3_bind_int64(stmt, index, value.integer()) == SQLITE_OK;
    case com::VT_R4:
    case com::VT_R8:
    case com::VT_DATE:
      return sqlite3_bind_double(stmt, index, value.real()) == SQLITE_OK;
    case com::VT_BSTR:
      return sqlite3_bind_text(stmt, index, value.text().data(), static_cast<int>(value.text().size()),
                               SQLITE_TRANSIENT) == SQLITE_OK;
    default:
      return false;
  }
}

std::string quoteName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

Statement::~Statement() {
  if (stmt_ == nullptr) return;
  if (owned_) {
    sqlite3_finalize(stmt_);
  } else {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
}

Statement StatementCache::get(const std::string& sql, int& rc) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) {
    rc = SQLITE_OK;
    return Statement(found->second);
  }
  sqlite3_stmt* stmt = nullptr;
  rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return Statement();
  }
  statements_.emplace(sql, stmt);
  return Statement(stmt);
}

void StatementCache::clear() {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  statements_.clear();
}

std::size_t NoCaseHash::operator()(const std::string& s) const {
  std::size_t h = 14695981039346656037ull;
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    h = (h ^ u) * 1099511628211ull;
  }
  return h;
}

bool NoCaseEqual::operator()(const std::string& a, const std::string& b) const {
  return a.size() == b.size() && sqlite3_strnicmp(a.data(), b.data(), static_cast<int>(a.size())) == 0;
}

int TableInfo::column(const std::string& wanted) const {
  const auto found = positions.find(wanted);
  return found != positions.end() ? found->second : -1;
}

namespace {

// Runs a catalogue query with one text parameter, calling row for each row.
template <class Row>
int eachRow(sqlite3* db, const char* sql, const std::string& arg, Row&& row) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return rc;
  }
  sqlite3_bind_text(stmt, 1, arg.c_str(), -1, SQLITE_TRANSIENT);
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) row(stmt);
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string textAt(sqlite3_stmt* stmt, int column) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return t != nullptr ? t : "";
}

}  // namespace

std::shared_ptr<TableInfo> describeTable(sqlite3* db, const std::string& table, int& rc) {
  auto info = std::make_shared<TableInfo>();
  std::int64_t versionBefore = -1;
  rc = eachRow(db, "SELECT schema_version FROM pragma_schema_version WHERE ?1 IS NOT NULL", table,
               [&](sqlite3_stmt* s) { versionBefore = sqlite3_column_int64(s, 0); });
  if (rc != SQLITE_OK) return nullptr;
  std::string definition;
  rc = eachRow(db, "SELECT name, sql FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE", table,
               [&](sqlite3_stmt* s) {
                 info->name = textAt(s, 0);
                 definition = upperCase(textAt(s, 1));
               });
  if (rc != SQLITE_OK || info->name.empty()) return nullptr;
  int keyColumns = 0;
  std::string keyName;
  std::string keyType;
  rc = eachRow(db, "SELECT name, type, pk FROM pragma_table_info(?1) ORDER BY cid", info->name,
               [&](sqlite3_stmt* s) {
                 const std::string name = textAt(s, 0);
                 const std::string type = textAt(s, 1);
                 info->positions.emplace(name, static_cast<int>(info->columns.size()));
                 info->columns.push_back({name, columnKind(type, name)});
                 if (sqlite3_column_int(s, 2) > 0) {
                   ++keyColumns;
                   keyName = name;
                   keyType = type;
                 }
               });
  if (rc != SQLITE_OK) return nullptr;
  if (keyColumns == 1 && upperCase(keyType) == "INTEGER") info->rowidKey = keyName;
  std::vector<std::string> indexNames;
  rc = eachRow(db, "SELECT name FROM pragma_index_list(?1)", info->name,
               [&](sqlite3_stmt* s) { indexNames.push_back(textAt(s, 0)); });
  if (rc != SQLITE_OK) return nullptr;
  for (const std::string& index : indexNames) {
    std::vector<std::string> fields;
    rc = eachRow(db, "SELECT name FROM pragma_index_info(?1) ORDER BY seqno", index,
                 [&](sqlite3_stmt* s) { fields.push_back(textAt(s, 0)); });
    if (rc != SQLITE_OK) return nullptr;
    info->indexes[upperCase(index)] = std::move(fields);
  }
  int others = 0;
  auto count = [&](sqlite3_stmt* s) { others += sqlite3_column_int(s, 0); };
  for (const char* sql : {"SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND ?1 IS NOT NULL",
                          "SELECT count(*) FROM pragma_table_xinfo(?1) WHERE hidden <> 0",
                          "SELECT count(*) FROM pragma_foreign_key_list(?1)"}) {
    rc = eachRow(db, sql, info->name, count);
    if (rc != SQLITE_OK) return nullptr;
  }
  info->plainRows = others == 0 && definition.rfind("CREATE TABLE", 0) == 0 &&
                    definition.find("CONFLICT") == std::string::npos;
  std::int64_t versionAfter = -2;
  rc = eachRow(db, "SELECT schema_version FROM pragma_schema_version WHERE ?1 IS NOT NULL", table,
               [&](sqlite3_stmt* s) { versionAfter = sqlite3_column_int64(s, 0); });
  if (rc != SQLITE_OK) return nullptr;
  info->schemaVersion = versionBefore == versionAfter ? versionBefore : -1;
  return info;
}

}  // namespace qs::dbserver
