#include "db/schema.h"

namespace qs::elec {

namespace {

// The accessor names are spelled out beside the field names in the
// definition (the preprocessor cannot change a letter's case); a typo
// there would give a record a wrong accessor, so the two are compared here.
constexpr bool isUpperFirst(const char* field, const char* upper) {
  const char first = field[0];
  const char expected = (first >= 'a' && first <= 'z') ? static_cast<char>(first - 'a' + 'A') : first;
  if (upper[0] != expected) return false;
  int i = 1;
  for (; field[i] != '\0'; ++i) {
    if (upper[i] != field[i]) return false;
  }
  return upper[i] == '\0';
}

#define QS_FIELD(field, Field, type, nullability) \
  static_assert(isUpperFirst(#field, #Field), "accessor name of " #field " is misspelt");
#include "db/schema_tables.inc"

constexpr bool kNullable_NULLABLE = true;
constexpr bool kNullable_NOT_NULL = false;

std::vector<TableDef> buildSchema() {
  std::vector<TableDef> tables;
  auto addField = [&tables](const char* name, FieldType type, bool nullable) {
    TableDef& t = tables.back();
    int& count = type == FieldType::Text ? t.textCount : type == FieldType::Real ? t.realCount : t.intCount;
    t.fields.push_back(FieldDef{name, type, nullable, count++});
  };
#define QS_TABLE(Name, key) tables.push_back(TableDef{TableId::Name, "tbl" #Name, #key, {}, {}, ""});
#define QS_FIELD(field, Field, type, nullability) addField(#field, FieldType::QS_TYPE_##type, kNullable_##nullability);
#define QS_INDEX(name, field) tables.back().indexes.push_back(IndexDef{#name, {#field}});
#define QS_INDEX2(name, field1, field2) tables.back().indexes.push_back(IndexDef{#name, {#field1, #field2}});
#define QS_TEXT_KEY(field) tables.back().textKey = #field;
#define QS_TYPE_INT Int
#define QS_TYPE_REAL Real
#define QS_TYPE_TEXT Text
#define QS_TYPE_BOOL Bool
#include "db/schema_tables.inc"
#undef QS_TYPE_INT
#undef QS_TYPE_REAL
#undef QS_TYPE_TEXT
#undef QS_TYPE_BOOL
  // The name maps point into the field names, so they are built once every
  // table sits at its final place.
  for (TableDef& t : tables) {
    for (std::size_t i = 0; i < t.fields.size(); ++i) t.byName.emplace(t.fields[i].name, static_cast<int>(i));
  }
  return tables;
}

const char* sqlType(FieldType type) {
  switch (type) {
    case FieldType::Real:
      return "REAL";
    case FieldType::Text:
      return "TEXT";
    case FieldType::Int:
    case FieldType::Bool:
      break;
  }
  return "INTEGER";
}

const char* sqlDefault(FieldType type) {
  switch (type) {
    case FieldType::Real:
      return "0.0";
    case FieldType::Text:
      return "''";
    case FieldType::Int:
    case FieldType::Bool:
      break;
  }
  return "0";
}

}  // namespace

int TableDef::fieldIndex(std::string_view field) const {
  auto it = byName.find(field);
  return it == byName.end() ? -1 : it->second;
}

const IndexDef* TableDef::findIndex(std::string_view index) const {
  for (const IndexDef& i : indexes) {
    if (i.name == index) return &i;
  }
  return nullptr;
}

const std::vector<TableDef>& schema() {
  static const std::vector<TableDef> tables = buildSchema();
  return tables;
}

const TableDef& tableDef(TableId id) { return schema()[static_cast<std::size_t>(id)]; }

const TableDef* findTable(std::string_view name) {
  static const std::unordered_map<std::string_view, const TableDef*> byName = [] {
    std::unordered_map<std::string_view, const TableDef*> m;
    for (const TableDef& t : schema()) m.emplace(t.name, &t);
    return m;
  }();
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
}

std::string sqlIndexName(const TableDef& table, const IndexDef& index) { return table.name + "_" + index.name; }

std::string tableDdl(const TableDef& table) {
  std::string sql = "CREATE TABLE " + table.name + " (";
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    const FieldDef& f = table.fields[i];
    if (i > 0) sql += ", ";
    sql += f.name;
    if (i == 0) {
      // Drawings and other rows keep keys of rows long after those rows
      // are deleted: a key is never given out twice, even once its table
      // has been emptied.
      sql += " INTEGER PRIMARY KEY AUTOINCREMENT";
      continue;
    }
    sql += ' ';
    sql += sqlType(f.type);
    if (!f.nullable) {
      sql += " NOT NULL DEFAULT ";
      sql += sqlDefault(f.type);
    }
  }
  sql += ");\n";
  for (const IndexDef& index : table.indexes) {
    sql += "CREATE INDEX " + sqlIndexName(table, index) + " ON " + table.name + " (";
    for (std::size_t i = 0; i < index.fields.size(); ++i) {
      if (i > 0) sql += ", ";
      sql += index.fields[i];
    }
    sql += ");\n";
  }
  return sql;
}

std::string schemaDdl() {
  std::string sql;
  for (const TableDef& t : schema()) sql += tableDdl(t);
  return sql;
}

}  // namespace qs::elec
