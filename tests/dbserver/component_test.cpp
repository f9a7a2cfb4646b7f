// The project database component's call contract, driven through the host's
// component factory exactly as the module's connection and records drive it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "db_support.h"

namespace {

using namespace dbtest;
using qs::com::S_OK;
using qs::com::VarType;

const char* kRows =
    "INSERT INTO tblGlobal (ixGlobal, sKey, bNumeric, sText, dNumber) VALUES"
    " (1, 'B-KEY', 0, 'bee', NULL), (2, 'A-KEY', -1, NULL, 2.5), (3, 'C-KEY', 0, 'sea', NULL);"
    "INSERT INTO tblLtgGroupBoundary (ixLtgGroupBoundary, ixLtgGroup, iNumber, dX, dY) VALUES"
    " (1, 7, 2, 0, 0), (2, 7, 1, 0, 0), (3, 8, 1, 0, 0);";

class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.file("Job qs_elec.qs");
    createProjectFile(path, kRows);
    db = newComponent();
    std::string status;
    ASSERT_EQ(db->Open(path, 0, 0, status), S_OK);
    ASSERT_EQ(status, "OPEN");
  }

  void use(const std::string& table, const std::string& index) {
    long done = 0;
    ASSERT_EQ(db->SetTable(table, index, done), S_OK);
    ASSERT_NE(done, 0) << table << " / " << index << " error " << pendingNumber(*db.get());
  }

  std::int64_t keyOf(const Variant& row, const std::string& table) {
    return fieldOf(row, "ix" + table.substr(3)).integer();
  }

  ScratchDir dir;
  std::string path;
  ComPtr<IProjectDatabase> db;
};

TEST_F(ComponentTest, MovesThroughRowsInTheOrderOfTheCurrentIndex) {
  const struct {
    const char* table;
    const char* index;
    std::vector<std::int64_t> keys;
  } cases[] = {
      {"tblGlobal", "", {1, 2, 3}},
      {"tblGlobal", "ixGlobal", {1, 2, 3}},
      {"tblGlobal", "sKey", {2, 1, 3}},
      {"tblLtgGroupBoundary", "ixLtgGroupBoundaryOrder", {2, 1, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " by \"" + c.index + "\"");
    db = newComponent();
    std::string status;
    db->Open(path, 0, 0, status);
    use(c.table, c.index);
    short flag = 0;
    db->AtStart(flag);
    EXPECT_EQ(flag, 0);
    Variant row;
    short found = 0;
    std::vector<std::int64_t> seen;
    for (db->MoveFirst(row, found); found != 0; db->Move(1, row, found)) seen.push_back(keyOf(row, c.table));
    EXPECT_EQ(seen, c.keys);
    db->AtEnd(flag);
    EXPECT_EQ(flag, -1);
    db->AtStart(flag);
    EXPECT_EQ(flag, 0);
    // Past the end there is no row to move from.
    db->Move(1, row, found);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(pendingNumber(*db.get()), 3021);
    db->Move(-3, row, found);
    EXPECT_EQ(keyOf(row, c.table), c.keys.front());
    db->Move(-1, row, found);
    db->AtStart(flag);
    EXPECT_EQ(flag, -1);
  }
}

TEST_F(ComponentTest, AnEmptyTableIsAtBothEnds) {
  use("tblLayer", "sName");
  short atEnd = 0;
  short atStart = 0;
  db->AtEnd(atEnd);
  db->AtStart(atStart);
  EXPECT_EQ(atEnd, -1);
  EXPECT_EQ(atStart, -1);
  Variant row;
  short found = -1;
  db->MoveFirstRow(row, found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(pendingNumber(*db.get()), 0);
}

TEST_F(ComponentTest, SeeksCompareTheFieldsOfTheCurrentIndex) {
  const struct {
    const char* table;
    const char* index;
    std::vector<Variant> keys;
    std::int64_t key;  // 0: not found
    long error;
  } cases[] = {
      {"tblGlobal", "ixGlobal", {Variant::i4(2)}, 2, 0},
      {"tblGlobal", "sKey", {Variant::string("C-KEY")}, 3, 0},
      {"tblGlobal", "tblGlobal_sKey", {Variant::string("B-KEY")}, 1, 0},
      {"tblGlobal", "sKey", {Variant::string("Z-KEY")}, 0, 0},
      {"tblLtgGroupBoundary", "ixLtgGroupBoundaryOrder", {Variant::i4(7), Variant::i4(2)}, 1, 0},
      {"tblLtgGroupBoundary", "ixLtgGroupBoundaryOrder", {Variant::i4(8), Variant::i4(2)}, 0, 0},
      {"tblLtgGroupBoundary", "ixLtgGroupBoundaryOrder", {Variant::i4(7)}, 2, 0},
      {"tblLtgGroupBoundary", "ixLtgGroup", {Variant::i4(8)}, 3, 0},
      {"tblGlobal", "", {Variant::i4(1)}, 0, 3251},
      {"tblGlobal", "sKey", {Variant::string("A-KEY"), Variant::i4(1)}, 0, 3251},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " by \"" + c.index + "\" keys " + std::to_string(c.keys.size()));
    use(c.table, c.index);
    Variant row;
    short found = 0;
    if (c.keys.size() == 1) {
      ASSERT_EQ(db->Seek(c.keys[0], row, found), S_OK);
    } else {
      ASSERT_EQ(db->Seek2(c.keys[0], c.keys[1], row, found), S_OK);
    }
    EXPECT_EQ(found != 0, c.key != 0);
    if (c.key != 0) {
      EXPECT_EQ(keyOf(row, c.table), c.key);
    }
    EXPECT_EQ(pendingNumber(*db.get()), c.error);
  }
  // The row found is the current one: moving on follows the index.
  use("tblGlobal", "sKey");
  Variant row;
  short found = 0;
  db->Seek(Variant::string("A-KEY"), row, found);
  db->Move(1, row, found);
  EXPECT_EQ(fieldOf(row, "sKey").text(), "B-KEY");
}

TEST_F(ComponentTest, RowImagesNameEveryFieldWithItsKindOfValue) {
  use("tblGlobal", "ixGlobal");
  Variant row;
  short found = 0;
  db->Seek(Variant::i4(2), row, found);
  ASSERT_TRUE(row.isArray());
  const auto& items = row.items();
  ASSERT_EQ(items.size(), 10u);
  const struct {
    const char* name;
    VarType type;
  } expected[] = {{"ixGlobal", qs::com::VT_I4},
                  {"sKey", qs::com::VT_BSTR},
                  {"bNumeric", qs::com::VT_I2},
                  {"sText", qs::com::VT_NULL},
                  {"dNumber", qs::com::VT_R8}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(items[2 * i].text(), expected[i].name);
    EXPECT_EQ(items[2 * i + 1].type(), expected[i].type) << expected[i].name;
  }
  EXPECT_EQ(fieldOf(row, "bNumeric").integer(), -1);
  EXPECT_EQ(fieldOf(row, "dNumber").real(), 2.5);
  Variant value;
  long hit = 0;
  db->FieldValue("SKEY", value, hit);
  EXPECT_NE(hit, 0);
  EXPECT_EQ(value, Variant::string("A-KEY"));
}

TEST_F(ComponentTest, RowsAreAddedUpdatedAndDeletedThroughTheCurrentTable) {
  use("tblGlobal", "ixGlobal");
  Variant row;
  long done = 0;
  ASSERT_EQ(db->AddRow(pairs({{"sKey", Variant::string("D-KEY")}, {"bNumeric", Variant::i2(-1)},
                              {"dNumber", Variant::r8(4.0)}}),
                       0, row, done),
            S_OK);
  EXPECT_NE(done, 0);
  EXPECT_EQ(fieldOf(row, "ixGlobal").integer(), 4);
  EXPECT_EQ(fieldOf(row, "sText").type(), qs::com::VT_NULL);

  short found = 0;
  db->Seek(Variant::i4(2), row, found);
  short updated = 0;
  ASSERT_EQ(db->UpdateRow(pairs({{"sText", Variant::string("it's")}, {"dNumber", Variant::null()}}), row, updated),
            S_OK);
  EXPECT_NE(updated, 0);
  EXPECT_EQ(fieldOf(row, "sText").text(), "it's");
  EXPECT_EQ(fieldOf(row, "dNumber").type(), qs::com::VT_NULL);
  EXPECT_EQ(fieldOf(row, "sKey").text(), "A-KEY");

  // Deleting the current row leaves the cursor in its gap: the next move
  // reaches the row after it.
  long deleted = 0;
  db->DeleteRow(deleted);
  EXPECT_NE(deleted, 0);
  Variant value;
  long hit = 0;
  db->FieldValue("sKey", value, hit);
  EXPECT_EQ(hit, 0);
  EXPECT_EQ(pendingNumber(*db.get()), 3021);
  db->Move(1, row, found);
  EXPECT_EQ(fieldOf(row, "ixGlobal").integer(), 3);

  Variant rows;
  short any = 0;
  db->Select("SELECT ixGlobal FROM tblGlobal ORDER BY ixGlobal", rows, any);
  std::vector<std::int64_t> keys;
  for (const Variant& v : rows.items()) {
    if (v.type() == qs::com::VT_I4) keys.push_back(v.integer());
  }
  EXPECT_EQ(keys, (std::vector<std::int64_t>{1, 3, 4}));
}

TEST_F(ComponentTest, EachTableKeepsItsPositionWhileAnotherIsUsed) {
  use("tblGlobal", "sKey");
  Variant row;
  short found = 0;
  db->MoveFirst(row, found);
  use("tblLtgGroupBoundary", "ixLtgGroupBoundaryOrder");
  db->Seek2(Variant::i4(8), Variant::i4(1), row, found);
  use("tblGlobal", "sKey");
  db->Move(1, row, found);
  EXPECT_EQ(fieldOf(row, "sKey").text(), "B-KEY");
}

TEST_F(ComponentTest, SelectsAnswerRowsInTheNewRecordLayout) {
  Variant rows;
  short any = 0;
  ASSERT_EQ(db->Select("SELECT sKey, dNumber, bNumeric FROM tblGlobal WHERE ixGlobal < 3 ORDER BY sKey",
                       rows, any),
            S_OK);
  EXPECT_EQ(any, -1);
  const std::vector<Variant> expected = {
      Variant::string("*NewRecord*"), Variant::string("sKey"),    Variant::string("A-KEY"),
      Variant::string("dNumber"),     Variant::r8(2.5),           Variant::string("bNumeric"),
      Variant::i2(-1),                Variant::string("*NewRecord*"), Variant::string("sKey"),
      Variant::string("B-KEY"),       Variant::string("dNumber"), Variant::null(),
      Variant::string("bNumeric"),    Variant::i2(0)};
  EXPECT_EQ(rows.items(), expected);

  db->Select("SELECT * FROM tblGlobal WHERE sKey = 'none'", rows, any);
  EXPECT_EQ(any, 0);
  EXPECT_TRUE(rows.items().empty());

  long done = 0;
  ASSERT_EQ(db->Execute("UPDATE tblGlobal SET sText = 'changed' WHERE bNumeric = 0", done), S_OK);
  EXPECT_NE(done, 0);
  db->Select("SELECT count(*) AS n FROM tblGlobal WHERE sText = 'changed'", rows, any);
  EXPECT_EQ(fieldOf(Variant::array({rows.items().begin() + 1, rows.items().end()}), "n").integer(), 2);
}

TEST_F(ComponentTest, BoundValuesNeverBecomeSqlText) {
  ComPtr<IProjectDatabaseTools> tools = toolsOf(db);
  long changes = 0;
  long lastKey = 0;
  tools->ExecuteWith("UPDATE tblGlobal SET sText = ? WHERE sKey = ?",
                     Variant::array({Variant::string("x'); DROP TABLE tblGlobal; --"), Variant::string("C-KEY")}),
                     changes, lastKey);
  EXPECT_EQ(changes, 1);
  Variant rows;
  short any = 0;
  tools->SelectWith("SELECT sText FROM tblGlobal WHERE sKey = ?", Variant::array({Variant::string("C-KEY")}), rows,
                    any);
  ASSERT_EQ(rows.items().size(), 3u);
  EXPECT_EQ(rows.items()[2].text(), "x'); DROP TABLE tblGlobal; --");

  tools->ExecuteWith("INSERT INTO tblGlobal (sKey) VALUES (?)", Variant::array({Variant::string("E")}), changes,
                     lastKey);
  EXPECT_EQ(lastKey, 4);
  tools->ExecuteWith("UPDATE tblGlobal SET sText = ?", Variant::array({}), changes, lastKey);
  EXPECT_EQ(pendingNumber(*db.get()), 10000 + 25);  // a value missing for a placeholder
}

TEST_F(ComponentTest, FailuresLeavePendingErrorsWithTheirNumbers) {
  const struct {
    const char* what;
    std::function<void(IProjectDatabase&)> call;
    long number;
  } cases[] = {
      {"update without a current row",
       [](IProjectDatabase& d) {
         long done = 0;
         d.SetTable("tblLayer", "", done);
         Variant row;
         short ok = 0;
         d.UpdateRow(pairs({{"sName", Variant::string("x")}}), row, ok);
       },
       3021},
      {"delete without a current row",
       [](IProjectDatabase& d) {
         long done = 0;
         d.SetTable("tblLayer", "", done);
         d.DeleteRow(done);
       },
       3021},
      {"field of no row",
       [](IProjectDatabase& d) {
         long done = 0;
         d.SetTable("tblLayer", "", done);
         Variant v;
         d.FieldValue("sName", v, done);
       },
       3021},
      {"unknown field",
       [](IProjectDatabase& d) {
         long done = 0;
         d.SetTable("tblGlobal", "", done);
         Variant v;
         d.FieldValue("sNothing", v, done);
       },
       3265},
      {"add with an unknown field",
       [](IProjectDatabase& d) {
         long done = 0;
         d.SetTable("tblGlobal", "", done);
         Variant row;
         d.AddRow(pairs({{"sNothing", Variant::i4(1)}}), 0, row, done);
       },
       3265},
      {"unknown table",
       [](IProjectDatabase& d) {
         long done = 0;
         d.SetTable("tblNothing", "", done);
       },
       3078},
      {"unknown index",
       [](IProjectDatabase& d) {
         long done = 0;
         d.SetTable("tblGlobal", "ixNothing", done);
       },
       3015},
      {"bad statement",
       [](IProjectDatabase& d) {
         long done = 0;
         d.Execute("UPDATE tblGlobal SET", done);
       },
       10001},
      {"a row call after closing",
       [](IProjectDatabase& d) {
         long done = 0;
         d.Close(done);
         d.SetTable("tblGlobal", "", done);
       },
       3420},
      {"opening a missing file",
       [](IProjectDatabase& d) {
         std::string status = "unchanged";
         d.Open("/nonexistent/Job qs_elec.qs", 0, 0, status);
         EXPECT_EQ(status, "");
       },
       3024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db = newComponent();
    std::string status;
    db->Open(path, 0, 0, status);
    c.call(*db.get());
    long pending = 0;
    db->ErrorPending(pending);
    EXPECT_NE(pending, 0);
    long number = 0;
    std::string description;
    db->LastError(number, description);
    EXPECT_EQ(number, c.number) << description;
    EXPECT_FALSE(description.empty());
    // Fetching the error clears it.
    db->ErrorPending(pending);
    EXPECT_EQ(pending, 0);
  }
}

TEST_F(ComponentTest, OtherDatabasesOpenWithTheirReadOnlyFlag) {
  const std::string standards = dir.file("standards.qs");
  createProjectFile(standards, kRows);
  for (const bool writable : {true, false}) {
    SCOPED_TRACE(writable ? "writable" : "read-only");
    ::chmod(standards.c_str(), writable ? 0644 : 0444);
    short readOnly = 1;
    long done = 0;
    ASSERT_EQ(db->OpenOther(standards, readOnly, done), S_OK);
    EXPECT_NE(done, 0);
    EXPECT_EQ(readOnly, writable ? 0 : -1);
    std::string opened;
    db->DatabasePath(opened);
    EXPECT_EQ(opened, standards);
    db->Execute("UPDATE tblGlobal SET sText = 'x'", done);
    EXPECT_EQ(pendingNumber(*db.get()), writable ? 0 : 3027);
  }
}

TEST_F(ComponentTest, FilesThatAreNoDatabaseAskForRepair) {
  const std::string foreign = dir.file("foreign qs_elec.qs");
  std::ofstream(foreign) << std::string(8192, 'x');
  std::string status;
  db->Open(foreign, 0, 0, status);
  EXPECT_EQ(status, "*REPAIR*");
  EXPECT_EQ(pendingNumber(*db.get()), 3049);
  long open = -1;
  db->IsOpen(open);
  EXPECT_EQ(open, 0);
}

TEST(ComponentFactory, FindsClassesInCodeAndInLibraries) {
  std::string error;
  EXPECT_EQ(qs::com::createInstance("{no-such-class}", &error), nullptr);
  EXPECT_NE(error.find("not registered"), std::string::npos) << error;

  qs::com::registerLibrary("{test-missing-library}", "/nonexistent/libnothing.so");
  EXPECT_EQ(qs::com::createInstance("{test-missing-library}", &error), nullptr);
  EXPECT_NE(error.find("cannot load"), std::string::npos) << error;

  // A class registered in code is made by its factory; the project database
  // class itself comes from the library beside the host.
  static int made = 0;
  qs::com::registerClass("{test-in-code}", [] {
    ++made;
    return static_cast<qs::com::IUnknown*>(nullptr);
  });
  EXPECT_EQ(qs::com::createInstance("{test-in-code}"), nullptr);
  EXPECT_EQ(made, 1);
  ComPtr<IProjectDatabase> db = newComponent();
  ASSERT_TRUE(db);
  long open = -1;
  db->IsOpen(open);
  EXPECT_EQ(open, 0);
}

}  // namespace
