// Damaged project databases, as the module meets them: cut short, garbage
// in a page, a table dropped, a column renamed, text where a number belongs,
// nulls where values are required. Each is either repaired (the rows of
// every table the damage did not reach kept, each as it was) or left
// untouched byte for byte, and either way the user is told.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "core/doc_state.h"
#include "db/project_connection.h"
#include "db_support.h"
#include "host_fixture.h"

namespace {

using namespace qs::elec;
using namespace dbtest;

constexpr int kGroups = 3;
constexpr int kLayers = 600;

// The project every case starts from: small tables first, then a table of
// many pages at the end of the file.
std::string projectRows() {
  std::string rows =
      "INSERT INTO tblGlobal (sKey, bNumeric, sText) VALUES ('A', 0, 'a'), ('B', 0, 'b');"
      "INSERT INTO tblRoomS (ixRoomS, sDescription) VALUES (4, 'Office');"
      "INSERT INTO tblRoomL (ixRoomS, sNumber) VALUES (4, '101'), (4, '102');";
  for (int g = 1; g <= kGroups; ++g) {
    rows += "INSERT INTO tblLtgGroup (sName, iNumber, dHeight) VALUES ('group " + std::to_string(g) + "', " +
            std::to_string(g) + ", 96.0);";
    for (int n = 0; n < 4; ++n) {
      rows += "INSERT INTO tblLtgGroupBoundary (ixLtgGroup, iNumber, dX, dY) VALUES (" + std::to_string(g) + ", " +
              std::to_string(n) + ", " + std::to_string(n * 10) + ", " + std::to_string(g) + ");";
    }
  }
  for (int i = 1; i <= kLayers; ++i) {
    rows += "INSERT INTO tblLayer (sName, sLinetype) VALUES ('layer-" + std::to_string(i) + "', 'CONTINUOUS');";
  }
  return rows;
}

// Runs statements on the file behind the component's back.
void runSql(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << "\n" << sql;
  sqlite3_free(error);
  sqlite3_close(db);
}

// Each table's rows, in key order, as text; "unreadable" for a table that
// cannot be read to its end.
std::map<std::string, std::string> contents(const std::string& file) {
  std::map<std::string, std::string> out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return out;
  }
  std::vector<std::string> tables;
  sqlite3_stmt* list = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%'", -1, &list,
                     nullptr);
  while (sqlite3_step(list) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
  sqlite3_finalize(list);
  for (const std::string& table : tables) {
    sqlite3_stmt* stmt = nullptr;
    std::string text;
    int rc = sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\" ORDER BY rowid").c_str(), -1, &stmt, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const unsigned char* v = sqlite3_column_text(stmt, c);
        text += v != nullptr ? reinterpret_cast<const char*>(v) : "NULL";
        text += '|';
      }
      text += '\n';
      rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    out[table] = rc == SQLITE_DONE ? text : "unreadable";
  }
  sqlite3_close(db);
  return out;
}

std::string bytesOf(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct Page {
  std::int64_t number = 0;
  std::int64_t size = 0;
};

// The which-th leaf page of a table.
Page leafPage(const std::string& file, const std::string& table, int which) {
  Page page;
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT pageno, (SELECT page_size FROM pragma_page_size) FROM dbstat "
                     "WHERE name = ?1 AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET ?2",
                     -1, &stmt, nullptr);
  sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(stmt, 2, which);
  if (sqlite3_step(stmt) == SQLITE_ROW) page = {sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1)};
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return page;
}

// The tables with a page of their rows at or past the page.
std::set<std::string> tablesReaching(const std::string& file, std::int64_t page) {
  std::set<std::string> out;
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT DISTINCT d.name FROM dbstat d JOIN sqlite_schema s ON s.name = d.name "
                     "WHERE s.type = 'table' AND d.pageno >= ?1",
                     -1, &stmt, nullptr);
  sqlite3_bind_int64(stmt, 1, page);
  while (sqlite3_step(stmt) == SQLITE_ROW) out.emplace(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return out;
}

void overwrite(const std::string& file, std::int64_t at, const std::string& bytes) {
  std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
  out.seekp(at);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string randomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(count, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xff);
  return out;
}

// A table with the columns of tblLtgGroup and no rule that a value is
// required, and rows that hold nothing but their key.
std::string groupsWithNullsEverywhere() {
  std::string columns;
  for (const FieldDef& f : findTable("tblLtgGroup")->fields) {
    columns += columns.empty() ? f.name + " INTEGER PRIMARY KEY" : ", " + f.name;
  }
  return "ALTER TABLE tblLtgGroup RENAME TO oldGroups; CREATE TABLE tblLtgGroup (" + columns +
         "); INSERT INTO tblLtgGroup (ixLtgGroup) SELECT ixLtgGroup FROM oldGroups; DROP TABLE oldGroups;";
}

struct Case {
  const char* name;
  // Damages the file; the tables whose rows the damage may reach.
  std::function<std::set<std::string>(const std::string& file)> damage;
  enum Outcome {
    kRepaired,         // a rebuilt file takes the damaged one's place
    kCannotBeRepaired, // the repair is tried and refused; the file stays as it was
    kLeftAsItWas,      // nothing is tried; the file stays as it was
  } outcome;
  const char* message;  // what the user is told
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DamagedProject : public HostSession, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    doc = open("a.dxf");
    folder = dir.string();
    database = (dir / "Job qs_elec.qs").string();
    createProjectFile(database, projectRows());
    ASSERT_EQ(eval(doc, "(load \"" QS_COMPANION_DIR "/qs_elec_db.lsp\")").rfind("error", 0), std::string::npos);
    beginDatabaseErrorReports();
    takeOutput();
  }

  // Connects as the module does, then reads rows of several tables through
  // the project's records, as handlers do.
  void useProject() {
    elecPerProjectData project(folder, nullptr);
    elecPerDocData docData((dir / "a.dxf").string(), nullptr, &project);
    if (!connectProject(docData, true)) return;
    for (int g = 1; g <= kGroups; ++g) project.cachedLtgGroup()->loadByIndex(g);
    for (int g = 1; g <= kGroups; ++g) project.cachedLtgGroupBoundary()->loadByTwoKeys(g, 0);
    project.sharedGlobal()->loadByText("A");
    LayerRecord& layers = *project.sharedLayer();
    for (bool row = layers.moveFirst(); row; row = layers.moveNext()) {
    }
  }

  AcApDocument* doc = nullptr;
  std::string folder;
  std::string database;
};

TEST_P(DamagedProject, IsRepairedOrLeftAsItWasAndTheUserIsTold) {
  const Case& c = GetParam();
  const std::map<std::string, std::string> before = contents(database);
  ASSERT_EQ(before.size(), 64u);
  const std::set<std::string> reached = c.damage(database);
  const std::string damagedBytes = bytesOf(database);

  useProject();
  const std::string said = takeOutput();
  EXPECT_NE(said.find(c.message), std::string::npos) << said;

  if (c.outcome == Case::kRepaired) {
    EXPECT_NE(said.find("Repairing the project database"), std::string::npos) << said;
    EXPECT_TRUE(bytesOf(database + ".damaged") == damagedBytes) << "the damaged file is not kept as it was";
    const std::map<std::string, std::string> after = contents(database);
    EXPECT_EQ(after.size(), before.size());
    int kept = 0;
    for (const auto& [table, rows] : before) {
      if (reached.count(table) != 0) continue;
      ++kept;
      EXPECT_EQ(after.count(table) ? after.at(table) : "missing", rows) << table;
    }
    // The damage reached only some tables: the others show what is kept.
    EXPECT_GT(kept, 32);
    EXPECT_EQ(reached.count("tblLtgGroup"), 0u);
  } else {
    EXPECT_EQ(said.find("Repairing") != std::string::npos, c.outcome == Case::kCannotBeRepaired) << said;
    EXPECT_TRUE(bytesOf(database) == damagedBytes) << "the file changed";
    EXPECT_FALSE(std::filesystem::exists(database + ".damaged"));
  }
  EXPECT_FALSE(std::filesystem::exists(database + ".rebuilding"));
}

const Case kCases[] = {
    {"TruncatedFile",
     [](const std::string& file) {
       const Page first = leafPage(file, "tblLayer", 0);
       const std::int64_t pages = static_cast<std::int64_t>(std::filesystem::file_size(file)) / first.size;
       const std::int64_t keep = pages - (pages - first.number) / 2;
       std::set<std::string> reached = tablesReaching(file, keep + 1);
       std::filesystem::resize_file(file, static_cast<std::uintmax_t>(keep * first.size));
       return reached;
     },
     Case::kRepaired, "tblLayer: "},
    {"TruncatedToLessThanAHeader",
     [](const std::string& file) {
       std::filesystem::resize_file(file, 60);
       return std::set<std::string>{};
     },
     Case::kCannotBeRepaired, "The project database could not be repaired"},
    {"GarbageInThePageHeader",
     [](const std::string& file) {
       const Page page = leafPage(file, "tblLayer", 2);
       overwrite(file, (page.number - 1) * page.size + 5, randomBytes(4, 1));
       return std::set<std::string>{"tblLayer"};
     },
     Case::kRepaired, "tblLayer: "},
    {"GarbageAmongTheRows",
     [](const std::string& file) {
       const Page page = leafPage(file, "tblLayer", 2);
       overwrite(file, (page.number - 1) * page.size + page.size / 2, randomBytes(4, 2));
       return std::set<std::string>{"tblLayer"};
     },
     Case::kRepaired, "tblLayer: "},
    {"DroppedTable",
     [](const std::string& file) {
       runSql(file, "DROP TABLE tblLtgGroup");
       return std::set<std::string>{};
     },
     Case::kLeftAsItWas, "\nDatabase Error: The table 'tblLtgGroup' does not exist."},
    {"RenamedColumn",
     [](const std::string& file) {
       runSql(file, "ALTER TABLE tblLtgGroup RENAME COLUMN dHeight TO dHeightOld");
       return std::set<std::string>{};
     },
     Case::kLeftAsItWas, "\nDatabase Error: The table 'tblLtgGroup' has no field 'dHeight'."},
    {"TextWhereANumberBelongs",
     [](const std::string& file) {
       runSql(file, "UPDATE tblLtgGroup SET dHeight = 'tall' WHERE ixLtgGroup = 2");
       return std::set<std::string>{};
     },
     Case::kLeftAsItWas,
     "\nDatabase Error: The field 'dHeight' of the table 'tblLtgGroup' holds the text 'tall' where a number belongs, "
     "in the row of key 2."},
    {"NullsEverywhere",
     [](const std::string& file) {
       runSql(file, groupsWithNullsEverywhere());
       return std::set<std::string>{};
     },
     Case::kLeftAsItWas, "\nDatabase Error: The field 'sName' of the table 'tblLtgGroup' holds no value in the row of key 1."},
};

INSTANTIATE_TEST_SUITE_P(Cases, DamagedProject, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Garbage anywhere in a page of rows: the repair always comes to an end,
// every other table keeps every row, and keys given out before are never
// given out again.
TEST(RepairOfGarbage, AlwaysEndsAndKeepsTheOtherTables) {
  ScratchDir scratch;
  const std::string clean = scratch.file("clean.qs");
  createProjectFile(clean, projectRows() + "DELETE FROM tblLtgGroup WHERE ixLtgGroup = 3;");
  const std::map<std::string, std::string> before = contents(clean);
  const Page page = leafPage(clean, "tblLayer", 2);
  ASSERT_GT(page.number, 0);
  for (std::int64_t offset = 0; offset < page.size; offset += page.size / 16) {
    for (const std::size_t count : {2u, 9u}) {
      SCOPED_TRACE(::testing::Message() << count << " bytes at " << offset);
      const std::string file = scratch.file("damaged-" + std::to_string(offset) + "-" + std::to_string(count) + ".qs");
      std::filesystem::copy_file(clean, file);
      overwrite(file, (page.number - 1) * page.size + offset, randomBytes(count, static_cast<unsigned>(offset)));
      ComPtr<IProjectDatabase> db = newComponent();
      std::string report;
      long done = 0;
      ASSERT_EQ(toolsOf(db)->Repair(file, report, done), qs::com::S_OK);
      ASSERT_NE(done, 0) << report;
      const std::map<std::string, std::string> after = contents(file);
      for (const auto& [table, rows] : before) {
        if (table == "tblLayer") continue;
        EXPECT_EQ(after.count(table) ? after.at(table) : "missing", rows) << table;
      }
      EXPECT_NE(after.at("tblLayer"), "unreadable");
      // The deleted group's key stays given out.
      long changes = 0;
      long key = 0;
      std::string status;
      ASSERT_EQ(db->Open(file, 0, 0, status), qs::com::S_OK);
      ASSERT_EQ(status, "OPEN");
      toolsOf(db)->ExecuteWith("INSERT INTO tblLtgGroup (sName) VALUES ('new')", Variant(), changes, key);
      EXPECT_EQ(key, kGroups + 1);
      db->Close(done);
    }
  }
}

}  // namespace
