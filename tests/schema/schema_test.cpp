// The table catalogue against the project database's known layout, and
// the generated SQL against a real SQLite database.
#include "db/schema.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qs::elec::FieldType;
using qs::elec::schema;
using qs::elec::TableDef;

const TableDef& table(const std::string& name) {
  const TableDef* t = qs::elec::findTable(name);
  if (t == nullptr) throw std::runtime_error("no table " + name);
  return *t;
}

TEST(Schema, TablesAndFieldCounts) {
  const std::map<std::string, std::size_t> expected = {
      {"tblBreaker", 12},
      {"tblCableTray", 29},
      {"tblCableTrayGroup", 3},
      {"tblCircuit", 103},
      {"tblConduit", 5},
      {"tblConduit3d", 29},
      {"tblConduit3dGroup", 3},
      {"tblConduitStandard", 5},
      {"tblDwgEqu", 13},
      {"tblDwgJbox", 9},
      {"tblDwgLtg", 9},
      {"tblDwgLvd", 9},
      {"tblDwgOneLineBranch", 4},
      {"tblDwgOneLineMeter", 4},
      {"tblDwgOneLinePanel", 4},
      {"tblDwgOneLineWire", 4},
      {"tblDwgPanel", 14},
      {"tblDwgPanSch", 27},
      {"tblDwgRec", 9},
      {"tblDwgSwitch", 9},
      {"tblDwgTickMark", 6},
      {"tblEquL", 93},
      {"tblEquMGroup", 7},
      {"tblEquSGroup", 7},
      {"tblFloor", 7},
      {"tblGlobal", 5},
      {"tblJbox", 14},
      {"tblJboxMGroup", 5},
      {"tblJboxS", 8},
      {"tblJboxSGroup", 5},
      {"tblLayer", 13},
      {"tblLayerKey", 6},
      {"tblLayerSystem", 30},
      {"tblLtgGroup", 18},
      {"tblLtgGroupBoundary", 5},
      {"tblLtgL", 28},
      {"tblLtgMGroup", 5},
      {"tblLtgS", 48},
      {"tblLtgSGroup", 5},
      {"tblLvdL", 39},
      {"tblLvdMGroup", 8},
      {"tblLvdS", 21},
      {"tblLvdSGroup", 6},
      {"tblOneLineLabel", 8},
      {"tblPanel", 162},
      {"tblPanel2", 54},
      {"tblPanelInsertion", 4},
      {"tblPanelInstance", 50},
      {"tblPanelSGroup", 6},
      {"tblRecL", 54},
      {"tblRecMGroup", 5},
      {"tblRecS", 40},
      {"tblRecSGroup", 5},
      {"tblRoomL", 23},
      {"tblRoomS", 15},
      {"tblSwitch", 19},
      {"tblSwitchGroup", 4},
      {"tblSwitchMGroup", 5},
      {"tblSwitchS", 13},
      {"tblSwitchSGroup", 5},
      {"tblTextStyle", 7},
      {"tblWireSize", 8},
      {"tblWireSizingOption", 5},
      {"tblWireSizingStandard", 7},
  };
  ASSERT_EQ(schema().size(), 64u);
  std::map<std::string, std::size_t> actual;
  for (const TableDef& t : schema()) actual[t.name] = t.fields.size();
  EXPECT_EQ(actual, expected);
}

TEST(Schema, EveryTableLeadsWithItsIntegerKey) {
  for (const TableDef& t : schema()) {
    SCOPED_TRACE(t.name);
    ASSERT_FALSE(t.fields.empty());
    EXPECT_EQ(t.key, "ix" + t.name.substr(3));
    EXPECT_EQ(t.fields[0].name, t.key);
    EXPECT_EQ(t.fields[0].type, FieldType::Int);
    EXPECT_FALSE(t.fields[0].nullable);
    std::set<std::string> names;
    for (const auto& f : t.fields) EXPECT_TRUE(names.insert(f.name).second) << "twice: " << f.name;
    EXPECT_EQ(&qs::elec::tableDef(t.id), &t);
  }
}

TEST(Schema, NamedIndexes) {
  const std::map<std::string, std::map<std::string, std::vector<std::string>>> expected = {
      {"tblGlobal", {{"sKey", {"sKey"}}}},
      {"tblLayerKey", {{"sKey", {"sKey"}}, {"isxLayerSystemKey", {"ixLayerSystem", "sKey"}}}},
      {"tblTextStyle", {{"sKey", {"sKey"}}}},
      {"tblDwgTickMark", {{"sKey", {"sKey"}}}},
      {"tblLayer", {{"sName", {"sName"}}}},
      {"tblLtgS", {{"LF_KEY", {"LF_KEY"}}}},
      {"tblPanel2", {{"ixPanel", {"ixPanel"}}}},
      {"tblLtgGroupBoundary", {{"ixLtgGroupBoundaryOrder", {"ixLtgGroup", "iNumber"}}}},
      {"tblOneLineLabel", {{"iPanelType_sField", {"iPanelType", "sField"}}}},
      {"tblConduitStandard", {{"ixConduit_Option", {"ixConduit", "ixWireSizingOption"}}}},
      {"tblWireSizingStandard", {{"ixBreaker_Option", {"ixBreaker", "ixWireSizingOption"}}}},
  };
  std::map<std::string, std::map<std::string, std::vector<std::string>>> actual;
  for (const TableDef& t : schema()) {
    for (const auto& index : t.indexes) {
      actual[t.name][index.name] = index.fields;
      for (const auto& f : index.fields) EXPECT_GE(t.fieldIndex(f), 0) << t.name << "." << index.name << ": " << f;
    }
  }
  EXPECT_EQ(actual, expected);
}

TEST(Schema, TextKeysOfTheTablesLoadedByText) {
  std::map<std::string, std::string> actual;
  for (const TableDef& t : schema()) {
    if (!t.textKey.empty()) actual[t.name] = t.textKey;
  }
  const std::map<std::string, std::string> expected = {
      {"tblGlobal", "sKey"}, {"tblLayer", "sName"}, {"tblLayerKey", "sKey"}, {"tblTextStyle", "sKey"}};
  EXPECT_EQ(actual, expected);
}

// A field's prefix names its type; the definition states types itself, so
// listing where the two disagree shows the fields the prefix misleads on.
TEST(Schema, OnlyTheThreeKnownFieldsContradictTheirPrefix) {
  auto prefixType = [](const std::string& name, FieldType& type) {
    const std::pair<const char*, FieldType> prefixes[] = {{"ix", FieldType::Int},
                                                          {"i", FieldType::Int},
                                                          {"d", FieldType::Real},
                                                          {"s", FieldType::Text},
                                                          {"b", FieldType::Bool}};
    for (const auto& [prefix, t] : prefixes) {
      const std::string p = prefix;
      if (name.size() > p.size() && name.compare(0, p.size(), p) == 0 &&
          std::isupper(static_cast<unsigned char>(name[p.size()]))) {
        type = t;
        return true;
      }
    }
    return false;
  };
  std::set<std::string> contradicting;
  for (const TableDef& t : schema()) {
    for (const auto& f : t.fields) {
      FieldType byPrefix{};
      if (prefixType(f.name, byPrefix) && byPrefix != f.type) {
        contradicting.insert(t.name + "." + f.name);
        EXPECT_EQ(f.type, FieldType::Int) << t.name << "." << f.name;
      }
    }
  }
  EXPECT_EQ(contradicting,
            (std::set<std::string>{"tblEquL.dDiscZ", "tblPanel.bConduitFixed2", "tblPanel.bFaultIgnoreFeeder"}));
}

// The link to a master database is a pair of nullable integers, carried by
// twenty tables (forty fields).
TEST(Schema, MasterLinkFieldsComeInNullablePairs) {
  int linked = 0;
  for (const TableDef& t : schema()) {
    const int a = t.fieldIndex("ixMasterDatabase");
    const int b = t.fieldIndex("iMasterDatabaseIndex");
    EXPECT_EQ(a < 0, b < 0) << t.name;
    if (a < 0 || b < 0) continue;
    ++linked;
    for (int i : {a, b}) {
      EXPECT_EQ(t.fields[i].type, FieldType::Int) << t.name;
      EXPECT_TRUE(t.fields[i].nullable) << t.name;
    }
  }
  EXPECT_EQ(linked, 20);
}

TEST(Schema, FieldsWithoutPrefixKeepTheirDocumentedTypes) {
  struct Case {
    const char* table;
    const char* field;
    FieldType type;
    bool nullable;
  };
  const Case cases[] = {
      {"tblLtgS", "LF_KEY", FieldType::Text, false},
      {"tblLayerSystem", "supplyHatchOn", FieldType::Bool, false},
      {"tblLayerSystem", "supplyHatchAngle", FieldType::Real, false},
      {"tblLayerSystem", "outsideHatchPattern", FieldType::Text, false},
      {"tblCircuit", "UNDERGROUND", FieldType::Bool, false},
      {"tblCircuit", "KVA_CON", FieldType::Real, false},
      {"tblCircuit", "HR_CIR", FieldType::Text, true},
      {"tblPanel", "FAULT_PN", FieldType::Int, true},
      {"tblPanelInstance", "FAULT_PN", FieldType::Int, false},
      {"tblOneLineLabel", "s_Prefix", FieldType::Text, false},
      {"tblGlobal", "sText", FieldType::Text, true},
      {"tblGlobal", "dNumber", FieldType::Real, true},
  };
  for (const Case& c : cases) {
    const TableDef& t = table(c.table);
    const int i = t.fieldIndex(c.field);
    ASSERT_GE(i, 0) << c.table << "." << c.field;
    EXPECT_EQ(t.fields[i].type, c.type) << c.table << "." << c.field;
    EXPECT_EQ(t.fields[i].nullable, c.nullable) << c.table << "." << c.field;
  }
}

// --- The generated SQL in SQLite -------------------------------------------

class SqliteSchema : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, qs::elec::schemaDdl().c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    ASSERT_EQ(rc, SQLITE_OK) << message;
  }
  void TearDown() override { sqlite3_close(db_); }

  // Rows of a query as text columns.
  std::vector<std::vector<std::string>> query(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return rows;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const unsigned char* text = sqlite3_column_text(stmt, c);
        row.emplace_back(text ? reinterpret_cast<const char*>(text) : "<null>");
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rows;
  }

  sqlite3* db_ = nullptr;
};

TEST_F(SqliteSchema, ColumnsMatchTheCatalogue) {
  for (const TableDef& t : schema()) {
    SCOPED_TRACE(t.name);
    // cid, name, type, notnull, dflt_value, pk
    const auto columns = query("PRAGMA table_info(" + t.name + ")");
    ASSERT_EQ(columns.size(), t.fields.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const auto& f = t.fields[i];
      EXPECT_EQ(columns[i][1], f.name);
      const char* type = f.type == FieldType::Real ? "REAL" : f.type == FieldType::Text ? "TEXT" : "INTEGER";
      EXPECT_EQ(columns[i][2], type) << f.name;
      EXPECT_EQ(columns[i][5], i == 0 ? "1" : "0") << f.name;
      if (i > 0) {
        EXPECT_EQ(columns[i][3], f.nullable ? "0" : "1") << f.name;
      }
    }
  }
}

TEST_F(SqliteSchema, NamedIndexesExistOnTheirFields) {
  for (const TableDef& t : schema()) {
    for (const auto& index : t.indexes) {
      const std::string name = qs::elec::sqlIndexName(t, index);
      const auto owner = query("SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = '" + name + "'");
      ASSERT_EQ(owner.size(), 1u) << name;
      EXPECT_EQ(owner[0][0], t.name);
      std::vector<std::string> fields;
      for (const auto& row : query("PRAGMA index_info(" + name + ")")) fields.push_back(row[2]);
      EXPECT_EQ(fields, index.fields) << name;
    }
  }
}

TEST_F(SqliteSchema, InsertsMayLeaveEveryFieldOutAndGetKeysAssigned) {
  for (const TableDef& t : schema()) {
    SCOPED_TRACE(t.name);
    ASSERT_TRUE(query("INSERT INTO " + t.name + " DEFAULT VALUES").empty());
    ASSERT_TRUE(query("INSERT INTO " + t.name + " DEFAULT VALUES").empty());
    const auto rows = query("SELECT * FROM " + t.name + " ORDER BY " + t.key);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[1][0], "2");
    for (std::size_t i = 1; i < t.fields.size(); ++i) {
      const auto& f = t.fields[i];
      const char* expected = f.nullable                  ? "<null>"
                             : f.type == FieldType::Text ? ""
                             : f.type == FieldType::Real ? "0.0"
                                                         : "0";
      EXPECT_EQ(rows[0][i], expected) << f.name;
    }
  }
  // The soft-deletion condition every query uses finds rows added that way.
  EXPECT_EQ(query("SELECT ixCableTray FROM tblCableTray WHERE bDeleted = 0").size(), 2u);
}

}  // namespace
