// The rows a command changed, noted across every connection of the process
// and put back: after the restore each table reads exactly as before, no
// matter which connection made which change, whether changes were rolled
// back, or a row's key changed.
#include <sqlite3.h>

#include "com/project_database_journal.h"
#include "db_support.h"

namespace {

using namespace dbtest;
using qs::com::IProjectDatabaseJournal;

ComPtr<IProjectDatabaseJournal> journalOf(const ComPtr<IProjectDatabase>& db) {
  void* out = nullptr;
  EXPECT_EQ(db->QueryInterface(qs::com::kProjectDatabaseJournalInterfaceId, &out), qs::com::S_OK);
  return ComPtr<IProjectDatabaseJournal>(static_cast<IProjectDatabaseJournal*>(out));
}

// Every row of the tables with its rowid, read behind the component's back.
std::string dump(const std::string& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::string out;
  for (const char* sql : {"SELECT rowid, * FROM t ORDER BY rowid", "SELECT rowid, * FROM u ORDER BY rowid"}) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        out += std::to_string(sqlite3_column_type(stmt, i)) + ":";
        const auto* text = sqlite3_column_blob(stmt, i);
        out += text == nullptr ? "-" : std::string(static_cast<const char*>(text), sqlite3_column_bytes(stmt, i));
        out += "|";
      }
      out += "\n";
    }
    sqlite3_finalize(stmt);
    out += "--\n";
  }
  sqlite3_close(db);
  return out;
}

ComPtr<IProjectDatabase> openOn(const std::string& file) {
  ComPtr<IProjectDatabase> db = newComponent();
  std::string status;
  db->Open(file, 0, 0, status);
  EXPECT_EQ(status, "OPEN");
  return db;
}

void exec(IProjectDatabase& db, const std::string& sql) {
  long done = 0;
  db.Execute(sql, done);
  EXPECT_NE(done, 0) << sql;
}

class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file = dir.file("j.qs");
    ComPtr<IProjectDatabase> db = newComponent();
    long done = 0;
    toolsOf(db)->Create(file, done);
    ASSERT_NE(done, 0);
    exec(*db.get(),
         "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, x REAL, data BLOB);"
         "CREATE TABLE u (label TEXT);"
         "INSERT INTO t (name, x, data) VALUES ('one', 1.5, x'00ff10'), ('two', NULL, NULL), ('three', 3, 'text');"
         "INSERT INTO u (label) VALUES ('a'), ('b')");
    db->Close(done);
  }
  ScratchDir dir;
  std::string file;
};

TEST_F(JournalTest, PutsBackWhatEveryConnectionChanged) {
  ComPtr<IProjectDatabase> early = openOn(file);  // open before the command, like the module's connection
  ComPtr<IProjectDatabaseJournal> journal = journalOf(early);
  const std::string before = dump(file);

  journal->BeginChanges();
  {
    ComPtr<IProjectDatabase> a = openOn(file);  // opened and closed within the command
    exec(*a.get(), "INSERT INTO t (name, x) VALUES ('four', 4)");
    exec(*a.get(), "UPDATE t SET name = 'ONE', data = x'0102' WHERE id = 1");
    exec(*a.get(), "DELETE FROM t WHERE id = 2");
    long done = 0;
    a->Close(done);
  }
  exec(*early.get(), "UPDATE t SET x = 44 WHERE name = 'four'");  // a row another connection inserted
  exec(*early.get(), "UPDATE t SET id = 100 WHERE id = 3");       // a key that changes
  exec(*early.get(), "BEGIN; INSERT INTO t (name) VALUES ('rolled back'); UPDATE t SET name = 'x'; ROLLBACK");
  exec(*early.get(), "INSERT INTO u (label) VALUES ('c'); DELETE FROM u WHERE label = 'a'; UPDATE u SET label = 'B'");
  Variant changes;
  journal->EndChanges(changes);
  ASSERT_TRUE(changes.isArray());
  EXPECT_GE(changes.items().size(), 7u);
  const std::string after = dump(file);
  ASSERT_NE(after, before);

  long done = 0;
  Variant replaced;
  journal->RestoreChanges(changes, replaced, done);
  EXPECT_NE(done, 0);
  EXPECT_EQ(dump(file), before);
  // What a restore replaced, restored, gives the changes again (redo), and
  // the same the other way.
  Variant again;
  journal->RestoreChanges(replaced, again, done);
  EXPECT_NE(done, 0);
  EXPECT_EQ(dump(file), after);
  journal->RestoreChanges(again, replaced, done);
  EXPECT_EQ(dump(file), before);
  // Keys are never given out twice, not even after a restore: the row taken
  // back had key 4.
  exec(*early.get(), "INSERT INTO t (name) VALUES ('five')");
  Variant rows;
  short any = 0;
  early->Select("SELECT max(id) AS k FROM t", rows, any);
  EXPECT_GT(fieldOf(Variant::array({rows.items().begin() + 1, rows.items().end()}), "k").integer(), 4);
}

TEST_F(JournalTest, NotesOnlyBetweenBeginAndEnd) {
  ComPtr<IProjectDatabase> db = openOn(file);
  ComPtr<IProjectDatabaseJournal> journal = journalOf(db);
  exec(*db.get(), "UPDATE t SET name = 'before'");
  journal->BeginChanges();
  Variant nothing;
  journal->EndChanges(nothing);
  ASSERT_TRUE(nothing.isArray());
  EXPECT_TRUE(nothing.items().empty());

  journal->BeginChanges();
  exec(*db.get(), "UPDATE t SET name = 'during' WHERE id = 1");
  Variant changes;
  journal->EndChanges(changes);
  exec(*db.get(), "UPDATE t SET x = 9 WHERE id = 1");  // after: stays
  ASSERT_EQ(changes.items().size(), 1u);
  long done = 0;
  Variant replaced;
  journal->RestoreChanges(changes, replaced, done);
  ASSERT_NE(done, 0);
  Variant rows;
  short any = 0;
  db->Select("SELECT name, x FROM t WHERE id = 1", rows, any);
  const Variant row = Variant::array({rows.items().begin() + 1, rows.items().end()});
  EXPECT_EQ(fieldOf(row, "name").text(), "before");
  EXPECT_EQ(fieldOf(row, "x").real(), 1.5);
}

TEST_F(JournalTest, AFileThatCannotTakeItsRowsBackIsLeftAsItIs) {
  ComPtr<IProjectDatabase> db = openOn(file);
  ComPtr<IProjectDatabaseJournal> journal = journalOf(db);
  journal->BeginChanges();
  exec(*db.get(), "UPDATE u SET label = 'changed'");
  exec(*db.get(), "UPDATE t SET name = 'changed' WHERE id = 1");
  Variant changes;
  journal->EndChanges(changes);
  exec(*db.get(), "ALTER TABLE u ADD COLUMN extra TEXT");  // the rows no longer fit
  const std::string after = dump(file);
  long done = 0;
  Variant replaced;
  journal->RestoreChanges(changes, replaced, done);
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(replaced.items().empty());
  long number = 0;
  std::string description;
  db->LastError(number, description);
  EXPECT_NE(description.find("could not be put back"), std::string::npos) << description;
  EXPECT_EQ(dump(file), after);  // one transaction: t's row was not put back either
}

}  // namespace
