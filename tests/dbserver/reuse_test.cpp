// What the component keeps between calls to answer them faster: the last
// seek's row (which also answers an update of that row without reading it
// back), the rows it builds images in, and what it resolved for a table and
// index. Every change of the file, by any call or by another connection,
// must be seen by the next call; an update answers the row as a read would
// find it; an image once handed out never changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "db_support.h"

namespace {

using namespace dbtest;
using qs::com::S_OK;

const char* kRows =
    "INSERT INTO tblGlobal (ixGlobal, sKey, bNumeric, sText, dNumber) VALUES"
    " (1, 'B-KEY', 0, 'bee', NULL), (2, 'A-KEY', -1, NULL, 2.5), (3, 'C-KEY', 0, 'sea', NULL);";

// Public: the cases below are lambdas that act on the fixture.
class ReuseTest : public ::testing::Test {
 public:
  void SetUp() override {
    path = dir.file("Job qs_elec.qs");
    createProjectFile(path, kRows);
    db = opened();
  }

  ComPtr<IProjectDatabase> opened() {
    ComPtr<IProjectDatabase> d = newComponent();
    std::string status;
    EXPECT_EQ(d->Open(path, 0, 0, status), S_OK);
    EXPECT_EQ(status, "OPEN");
    return d;
  }

  void execute(const std::string& sql) {
    long done = 0;
    ASSERT_EQ(db->Execute(sql, done), S_OK);
    ASSERT_NE(done, 0) << sql << " error " << pendingNumber(*db.get());
  }

  // The row of the key through the table's key index, as a record loads it;
  // empty when there is none.
  Variant load(std::int32_t key, const char* table = "tblGlobal", const char* index = "ixGlobal") {
    long done = 0;
    EXPECT_EQ(db->SetTable(table, index, done), S_OK);
    EXPECT_NE(done, 0);
    Variant row;
    short found = 0;
    EXPECT_EQ(db->Seek(Variant::i4(key), row, found), S_OK);
    EXPECT_EQ(pendingNumber(*db.get()), 0);
    return found != 0 ? row : Variant();
  }

  Variant update(const Variant& pairs) {
    Variant row;
    short done = 0;
    EXPECT_EQ(db->UpdateRow(pairs, row, done), S_OK);
    EXPECT_NE(done, 0) << "error " << pendingNumber(*db.get());
    return row;
  }

  ScratchDir dir;
  std::string path;
  ComPtr<IProjectDatabase> db;
};

TEST_F(ReuseTest, ASeekAfterAChangeSeesTheChange) {
  const struct {
    const char* what;
    std::function<void(ReuseTest&)> change;
    Variant text;  // sText of row 2 afterwards; empty: the row is gone
    bool inTransactionOnly;
    bool outsideTransactionOnly;
  } cases[] = {
      {"update through the current row",
       [](ReuseTest& t) {
         t.load(2);
         t.update(pairs({{"sText", Variant::string("one")}}));
       },
       Variant::string("one"), false, false},
      {"action statement",
       [](ReuseTest& t) { t.execute("UPDATE tblGlobal SET sText = 'two' WHERE ixGlobal = 2"); },
       Variant::string("two"), false, false},
      {"statement with bound values",
       [](ReuseTest& t) {
         long changes = 0;
         long lastKey = 0;
         toolsOf(t.db)->ExecuteWith("UPDATE tblGlobal SET sText = ? WHERE ixGlobal = 2",
                                    Variant::array({Variant::string("three")}), changes, lastKey);
         EXPECT_EQ(changes, 1);
       },
       Variant::string("three"), false, false},
      {"select that writes",
       [](ReuseTest& t) {
         Variant rows;
         short any = 0;
         toolsOf(t.db)->SelectWith("UPDATE tblGlobal SET sText = 'four' WHERE ixGlobal = 2 RETURNING ixGlobal",
                                   Variant(), rows, any);
         EXPECT_NE(any, 0);
       },
       Variant::string("four"), false, false},
      {"deleted row",
       [](ReuseTest& t) {
         t.load(2);
         long deleted = 0;
         t.db->DeleteRow(deleted);
         EXPECT_NE(deleted, 0);
       },
       Variant(), false, false},
      {"rolled back update",
       [](ReuseTest& t) {
         t.load(2);
         t.update(pairs({{"sText", Variant::string("gone")}}));
         EXPECT_EQ(fieldOf(t.load(2), "sText"), Variant::string("gone"));
         t.execute("ROLLBACK; BEGIN; UPDATE tblGlobal SET dNumber = 1 WHERE ixGlobal = 3");
       },
       Variant::null(), true, false},
      {"update rolled back to a savepoint",
       [](ReuseTest& t) {
         t.execute("SAVEPOINT before");
         t.load(2);
         t.update(pairs({{"sText", Variant::string("gone")}}));
         EXPECT_EQ(fieldOf(t.load(2), "sText"), Variant::string("gone"));
         t.execute("ROLLBACK TO before");
       },
       Variant::null(), true, false},
      {"commit of another connection",
       [](ReuseTest& t) {
         ComPtr<IProjectDatabase> other = t.opened();
         long done = 0;
         other->Execute("UPDATE tblGlobal SET sText = 'five' WHERE ixGlobal = 2", done);
         EXPECT_NE(done, 0);
       },
       Variant::string("five"), false, true},
  };
  for (const bool inTransaction : {false, true}) {
    for (const auto& c : cases) {
      if ((inTransaction && c.outsideTransactionOnly) || (!inTransaction && c.inTransactionOnly)) continue;
      SCOPED_TRACE(std::string(c.what) + (inTransaction ? " in a write transaction" : " outside transactions"));
      createProjectFile(path = dir.file(std::string(c.what) + (inTransaction ? " t" : " a") + ".qs"), kRows);
      db = opened();
      if (inTransaction) execute("BEGIN; UPDATE tblGlobal SET dNumber = 1 WHERE ixGlobal = 3");
      const Variant before = load(2);
      EXPECT_EQ(load(2), before);
      c.change(*this);
      const Variant after = load(2);
      if (c.text.isEmpty()) {
        EXPECT_TRUE(after.isEmpty());
      } else {
        EXPECT_EQ(fieldOf(after, "sText"), c.text);
        EXPECT_EQ(fieldOf(after, "sKey"), Variant::string("A-KEY"));
      }
      if (inTransaction) execute("COMMIT");
    }
  }
}

TEST_F(ReuseTest, ImagesHandedOutNeverChange) {
  const Variant first = load(1);
  const Variant again = load(1);
  const Variant second = load(2);
  const Variant updated = update(pairs({{"sText", Variant::string("new")}, {"dNumber", Variant::null()}}));
  load(3);
  load(1);

  EXPECT_EQ(first, again);
  EXPECT_EQ(fieldOf(first, "ixGlobal"), Variant::i4(1));
  EXPECT_EQ(fieldOf(first, "sText"), Variant::string("bee"));
  EXPECT_EQ(fieldOf(second, "ixGlobal"), Variant::i4(2));
  EXPECT_TRUE(fieldOf(second, "sText").isNull());
  EXPECT_EQ(fieldOf(second, "dNumber"), Variant::r8(2.5));
  EXPECT_EQ(fieldOf(updated, "ixGlobal"), Variant::i4(2));
  EXPECT_EQ(fieldOf(updated, "sText"), Variant::string("new"));
  EXPECT_TRUE(fieldOf(updated, "dNumber").isNull());
}

TEST_F(ReuseTest, UpdatesAnswerTheStoredRow) {
  load(2);
  // What the columns' types make of the values is what comes back.
  const Variant row = update(pairs(
      {{"DNUMBER", Variant::string("4.5")}, {"bNumeric", Variant::i4(1)}, {"sText", Variant::i4(7)}}));
  EXPECT_EQ(fieldOf(row, "dNumber"), Variant::r8(4.5));
  EXPECT_EQ(fieldOf(row, "bNumeric"), Variant::i2(1));
  EXPECT_EQ(fieldOf(row, "sText"), Variant::string("7"));
  EXPECT_EQ(fieldOf(row, "sKey"), Variant::string("A-KEY"));

  // A new key moves the row, and the row stays the current one.
  const Variant moved = update(pairs({{"ixGlobal", Variant::i4(30)}}));
  EXPECT_EQ(fieldOf(moved, "ixGlobal"), Variant::i4(30));
  EXPECT_EQ(fieldOf(moved, "sKey"), Variant::string("A-KEY"));
  const Variant next = update(pairs({{"sText", Variant::string("after the move")}}));
  EXPECT_EQ(fieldOf(next, "ixGlobal"), Variant::i4(30));
  EXPECT_EQ(fieldOf(next, "sText"), Variant::string("after the move"));
  EXPECT_TRUE(load(2).isEmpty());
  EXPECT_EQ(fieldOf(load(30), "sText"), Variant::string("after the move"));
}

TEST_F(ReuseTest, UpdatesInAWriteTransactionAnswerTheRowAsReadBack) {
  // Row 2 known from a seek in a write transaction, then one field written:
  // the row answered must be the row a fresh read finds.
  const double nan = std::nan("");
  const struct {
    const char* field;
    Variant value;
  } cases[] = {
      {"sText", Variant::string("abc")},   {"sText", Variant::string("  padded  ")},
      {"sText", Variant::string("")},      {"sText", Variant::i4(7)},
      {"sText", Variant::r8(1.5)},         {"sText", Variant::null()},
      {"sKey", Variant::string("NEW")},    {"dNumber", Variant::r8(2.75)},
      {"dNumber", Variant::r8(3.0)},       {"dNumber", Variant::r8(-0.0)},
      {"dNumber", Variant::r8(nan)},       {"dNumber", Variant::r8(1e300)},
      {"dNumber", Variant::string("4.5")}, {"dNumber", Variant::i4(3)},
      {"dNumber", Variant::null()},        {"bNumeric", Variant::i2(-1)},
      {"bNumeric", Variant::i2(0)},        {"bNumeric", Variant::i2(1)},
      {"bNumeric", Variant::i4(1)},        {"bNumeric", Variant::string("1")},
  };
  execute("BEGIN; UPDATE tblGlobal SET dNumber = 1 WHERE ixGlobal = 3");
  for (const auto& c : cases) {
    std::ostringstream what;
    PrintTo(c.value, &what);
    SCOPED_TRACE(std::string(c.field) + " = " + what.str());
    load(2);
    const Variant answered = update(pairs({{c.field, c.value}}));
    // A statement of the caller's: the next seek reads the row.
    execute("SELECT 1");
    const Variant read = load(2);
    EXPECT_EQ(answered, read);
    // Equal reals may still differ in the sign of zero.
    EXPECT_EQ(std::signbit(fieldOf(answered, "dNumber").real()), std::signbit(fieldOf(read, "dNumber").real()));
  }
  execute("COMMIT");
}

TEST_F(ReuseTest, UpdatesAnswerWhatTheSchemaMadeOfTheRow) {
  const char* marks =
      "CREATE TRIGGER marks AFTER UPDATE OF sText ON tblGlobal BEGIN"
      " UPDATE tblGlobal SET sKey = 'MARKED' WHERE ixGlobal = new.ixGlobal; END";
  const struct {
    const char* what;
    const char* schema;
    bool byOther;  // made by another connection while this one knows the table
    const char* table;
    Variant written;  // sText
    const char* field;
    Variant expected;
  } cases[] = {
      {"trigger", marks, false, "tblGlobal", Variant::string("x"), "sKey", Variant::string("MARKED")},
      {"trigger made by another connection", marks, true, "tblGlobal", Variant::string("x"), "sKey",
       Variant::string("MARKED")},
      {"conflict clause",
       "CREATE TABLE tblExtra (ixExtra INTEGER PRIMARY KEY, sText TEXT NOT NULL ON CONFLICT REPLACE DEFAULT 'dflt');"
       "INSERT INTO tblExtra VALUES (2, 'two')",
       false, "tblExtra", Variant::null(), "sText", Variant::string("dflt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    createProjectFile(path = dir.file(std::string(c.what) + ".qs"), kRows);
    db = opened();
    ComPtr<IProjectDatabase> other = opened();
    load(2);
    long done = 0;
    (c.byOther ? other : db)->Execute(c.schema, done);
    ASSERT_NE(done, 0);
    // The write transaction starts without a writing statement of the
    // caller's, so that only the update itself meets the new schema.
    execute("BEGIN");
    load(3);
    update(pairs({{"dNumber", Variant::r8(1)}}));
    const std::string key = std::string("ix") + (c.table + 3);
    load(2, c.table, key.c_str());
    const Variant answered = update(pairs({{"sText", c.written}}));
    EXPECT_EQ(fieldOf(answered, c.field), c.expected);
    execute("COMMIT");
  }
}

TEST_F(ReuseTest, TablesFollowChangesOfTheSchema) {
  ComPtr<IProjectDatabaseTools> tools = toolsOf(db);
  auto added = [&](const char* field) { return !fieldOf(load(1), field).isEmpty(); };
  ASSERT_FALSE(added("sExtra"));
  execute("ALTER TABLE tblGlobal ADD COLUMN sExtra TEXT DEFAULT 'x'");
  EXPECT_TRUE(added("sExtra"));

  long changes = 0;
  long lastKey = 0;
  tools->ExecuteWith("ALTER TABLE tblGlobal ADD COLUMN sMore TEXT", Variant(), changes, lastKey);
  EXPECT_TRUE(added("sMore"));

  // Rolled back, the column is gone again: writing it is an unknown field,
  // not a failing statement.
  execute("BEGIN; ALTER TABLE tblGlobal ADD COLUMN sGone TEXT");
  EXPECT_TRUE(added("sGone"));
  execute("ROLLBACK");
  EXPECT_FALSE(added("sGone"));
  Variant row;
  short done = 0;
  db->UpdateRow(pairs({{"sGone", Variant::string("x")}}), row, done);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(pendingNumber(*db.get()), 3265);

  execute("BEGIN; SAVEPOINT before; ALTER TABLE tblGlobal ADD COLUMN sSaved TEXT");
  EXPECT_TRUE(added("sSaved"));
  execute("ROLLBACK TO before");
  EXPECT_FALSE(added("sSaved"));
  execute("COMMIT");
  EXPECT_TRUE(added("sExtra"));
  EXPECT_FALSE(added("sSaved"));
}

TEST_F(ReuseTest, ABeginReadsNothingUntilTheFirstStatement) {
  load(1);
  execute("BEGIN");
  // No read has started: another connection can still commit at once.
  ::setenv("QS_DB_BUSY_TIMEOUT_MS", "100", 1);
  ComPtr<IProjectDatabase> other = opened();
  ::unsetenv("QS_DB_BUSY_TIMEOUT_MS");
  long done = 0;
  other->Execute("UPDATE tblGlobal SET sText = 'other' WHERE ixGlobal = 1", done);
  EXPECT_NE(done, 0);
  EXPECT_EQ(pendingNumber(*other.get()), 0);
  EXPECT_EQ(fieldOf(load(1), "sText"), Variant::string("other"));
  execute("COMMIT");
}

}  // namespace
