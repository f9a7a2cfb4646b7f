// SQLite plumbing of the project database component: prepared statements
// that reset themselves, the kinds of value a column hands back, the
// conversion between Variants and SQLite values, and the error numbers the
// component reports for SQLite's result codes.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "com/variant.h"

namespace qs::dbserver {

// Error numbers callers rely on, in the numbering of the database engine the
// module was written for.
constexpr long kNoCurrentRow = 3021;
constexpr long kDiskOrNetwork = 3043;
constexpr long kIndexNotFound = 3015;
constexpr long kFileNotFound = 3024;
constexpr long kReadOnly = 3027;
constexpr long kDamaged = 3049;
constexpr long kTableNotFound = 3078;
constexpr long kNotSupported = 3251;
constexpr long kFieldNotFound = 3265;
constexpr long kNoDatabase = 3420;
// Any other SQLite failure: this base plus SQLite's extended result code.
constexpr long kSqliteErrorBase = 10000;

struct DbError {
  long number = 0;
  std::string description;
};

// The error for a failed SQLite call on db (db may be null).
DbError errorFromSqlite(int rc, sqlite3* db);
bool isDiskOrNetwork(int rc);
bool isDamage(int rc);

// How a column's values come back: by its declared type, and for integer
// or untyped columns by the type prefix of the name: a "b" field is a
// boolean (-1/0) that travels as a 16-bit value. A column declared BOOLEAN
// reads any non-zero value as -1; an integer column named like a boolean
// hands back what it holds.
enum class ColumnKind { Int32, Bool16, Int16, Real, Text, Any };
ColumnKind columnKind(const std::string& declaredType, const std::string& name);

com::Variant readColumn(sqlite3_stmt* stmt, int column, ColumnKind kind);
// What readColumn gives back for a value once it is written to a column of
// this kind, when that is certain without reading it: the value has the
// column's type already, so nothing converts it. False otherwise.
bool storedValue(const com::Variant& value, ColumnKind kind, com::Variant& stored);
// Binds a Variant (numbers, text, null; booleans as -1/0). False for arrays.
bool bindVariant(sqlite3_stmt* stmt, int index, const com::Variant& value);

// Double-quoted identifier.
std::string quoteName(const std::string& name);

// A prepared statement on loan from the cache, reset and unbound when the
// loan ends so that it never holds a read lock between calls.
class Statement {
 public:
  explicit Statement(sqlite3_stmt* stmt = nullptr, bool owned = false) : stmt_(stmt), owned_(owned) {}
  ~Statement();
  Statement(Statement&& o) noexcept : stmt_(o.stmt_), owned_(o.owned_) { o.stmt_ = nullptr; }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  sqlite3_stmt* stmt_;
  bool owned_;
};

class StatementCache {
 public:
  explicit StatementCache(sqlite3* db) : db_(db) {}
  ~StatementCache() { clear(); }
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  // The cached statement for the text; rc receives the prepare result.
  Statement get(const std::string& sql, int& rc);
  void clear();

 private:
  sqlite3* db_;
  std::map<std::string, sqlite3_stmt*> statements_;
};

// Names compared as SQLite compares identifiers: ASCII letters without case.
struct NoCaseHash {
  std::size_t operator()(const std::string& s) const;
};
struct NoCaseEqual {
  bool operator()(const std::string& a, const std::string& b) const;
};

// Name, declared kind and role of each column of a table, and its named
// indexes.
struct TableInfo {
  struct Column {
    std::string name;
    ColumnKind kind;
  };
  std::string name;  // as the database spells it
  std::vector<Column> columns;
  std::string rowidKey;  // the INTEGER PRIMARY KEY column, "" when none
  std::map<std::string, std::vector<std::string>> indexes;  // upper-cased name -> columns

  int column(const std::string& name) const;  // case-insensitive; -1 when absent

  // Wide tables are written field by field: find a column without a scan.
  std::unordered_map<std::string, int, NoCaseHash, NoCaseEqual> positions;

  // The schema version the description was read at; -1 when the schema
  // changed while it was read.
  std::int64_t schemaVersion = -1;
  // An update of a row changes exactly the fields it names: the database
  // has no triggers, and the table is no virtual table and has no generated
  // columns, no foreign keys and no conflict clause that could put a default
  // in place of a value.
  bool plainRows = false;
};

// Reads a table's description; null with rc set when the table is unknown
// (rc SQLITE_OK) or the catalogue cannot be read.
std::shared_ptr<TableInfo> describeTable(sqlite3* db, const std::string& table, int& rc);

std::string upperCase(std::string s);

}  // namespace qs::dbserver
