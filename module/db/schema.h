// The project database's tables as data: what the table records read and
// write, what SQL statements may name, and the statements that create an
// empty database. All of it is generated from schema_tables.inc.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qs::elec {

enum class FieldType : std::uint8_t {
  Int,   // 32-bit integer (keys, references, counts)
  Real,  // double
  Text,
  Bool,  // stored as -1 (true) or 0 (false)
};

struct FieldDef {
  std::string name;
  FieldType type;
  bool nullable;
  // Position of the field's value among the record's values of its kind
  // (texts, reals, or integers and booleans together).
  int slot;
};

struct IndexDef {
  std::string name;
  std::vector<std::string> fields;  // one or two
};

// One identifier per table, in the catalogue's (alphabetical) order.
enum class TableId : int {
#define QS_TABLE(Name, key) Name,
#include "db/schema_tables.inc"
};

struct TableDef {
  TableId id;
  std::string name;  // "tblGlobal"
  std::string key;   // "ixGlobal", always the first field
  std::vector<FieldDef> fields;
  // The named indexes besides the key's own.
  std::vector<IndexDef> indexes;
  // The text field loadByText seeks on; "" for tables without one.
  std::string textKey;
  int textCount = 0;  // fields per kind of value (see FieldDef::slot)
  int realCount = 0;
  int intCount = 0;

  // Position of a field, -1 when the table has none of that name.
  int fieldIndex(std::string_view field) const;
  const IndexDef* findIndex(std::string_view index) const;

  std::unordered_map<std::string_view, int> byName;
};

// All tables, in TableId order.
const std::vector<TableDef>& schema();
const TableDef& tableDef(TableId id);
// The table of that name ("tblPanel"), null when there is none.
const TableDef* findTable(std::string_view name);

// The name of a table's named index in the SQL database. Index names are
// only unique per table ("sKey" exists four times) while SQL wants them
// unique per database, so the table name leads: "tblGlobal_sKey".
std::string sqlIndexName(const TableDef& table, const IndexDef& index);

// CREATE TABLE and CREATE INDEX statements for the whole database, separated
// by semicolons. The key is the INTEGER PRIMARY KEY AUTOINCREMENT (the
// database assigns it on insert, and never reuses one); fields that may not be null get a default so that inserts may
// leave them out.
std::string schemaDdl();
// The statements of one table.
std::string tableDdl(const TableDef& table);

}  // namespace qs::elec
