// The module's connection to a project database: finding the file, opening
// and repairing it, the records a connected project keeps, and how database
// errors are reported.
#include <gtest/gtest.h>

#include <fstream>

#include "core/doc_state.h"
#include "db/project_connection.h"
#include "db_support.h"
#include "host_fixture.h"

namespace {

using namespace qs::elec;
using namespace dbtest;

class ConnectionTest : public HostSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    doc = open("a.dxf");
    folder = dir.string();
  }
  std::string file(const std::string& name) const { return (dir / name).string(); }
  void touch(const std::string& name) const { std::ofstream(file(name)) << ""; }

  AcApDocument* doc = nullptr;
  std::string folder;
};

TEST_F(ConnectionTest, FindsTheOneDatabaseFileOfAFolder) {
  const struct {
    std::vector<std::string> files;
    const char* expected;  // "" = none
  } cases[] = {
      {{"job qs_elec.qs", "job qs_elec_MASTER.qs"}, "job qs_elec.qs"},
      {{"a qs_elec.qs", "b qs_elec.qs"}, ""},
      {{"job qs_elec.mdb", "notes.txt"}, "job qs_elec.mdb"},
      {{"job qs_elec.qs", "old qs_elec.mdb"}, "job qs_elec.qs"},
      {{"52-qs job qs_elec.qs"}, ""},
      {{"52-QS job qs_elec.qs", "Job QS_ELEC.QS"}, "Job QS_ELEC.QS"},
      {{"x qs_elec_STANDARDS.qs", "job qs_hvac.qs"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files.front());
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() != ".dxf") std::filesystem::remove(entry.path());
    }
    for (const std::string& f : c.files) touch(f);
    const std::string found = findDatabaseFile(folder, "qs_elec");
    EXPECT_EQ(found, *c.expected ? file(c.expected) : "");
  }
}

TEST_F(ConnectionTest, OpeningFailsQuietlyOrSaysWhy) {
  const struct {
    const char* what;
    std::string path;
    bool database;
    bool report;
    bool ok;
    const char* output;
  } cases[] = {
      {"blank path", "   ", true, true, false, ""},
      {"no database, reporting", folder, false, true, false, "\nError finding the electrical database."},
      {"no database, silent", folder, false, false, false, ""},
      {"trailing blanks", folder + "  ", true, true, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(file("Job qs_elec.qs"));
    if (c.database) createProjectFile(file("Job qs_elec.qs"));
    elecPerProjectData project("", nullptr);
    takeOutput();
    EXPECT_EQ(openDatabase(project, c.path, "qs_elec", c.report), c.ok);
    EXPECT_EQ(project.isOpen(), c.ok);
    EXPECT_EQ(takeOutput(), c.output);
  }
}

TEST_F(ConnectionTest, AConnectedProjectKeepsItsRecordsUntilDisconnected) {
  createProjectFile(file("Job qs_elec.qs"),
                    "INSERT INTO tblGlobal (sKey, bNumeric, sText) VALUES ('PHOTO-IS_METRIC', 0, 'YES');");
  elecPerProjectData project(folder, nullptr);
  EXPECT_FALSE(project.isOpen());  // the drawing carries no project marker
  elecPerDocData docData(file("a.dxf"), nullptr, &project);
  ASSERT_TRUE(connectProject(docData, true));
  ASSERT_NE(project.sharedGlobal(), nullptr);
  EXPECT_NE(project.sharedTextStyle(), nullptr);
  EXPECT_NE(project.cachedRoomL(), nullptr);
  EXPECT_NE(project.cachedOneLineLabel(), nullptr);
  EXPECT_TRUE(project.sharedGlobal()->loadByText("PHOTO-IS_METRIC"));
  std::string text;
  EXPECT_TRUE(project.sharedGlobal()->getSText(text));
  EXPECT_EQ(text, "YES");

  disconnectProject(project);
  EXPECT_EQ(project.database(), nullptr);
  EXPECT_EQ(project.sharedGlobal(), nullptr);
  EXPECT_EQ(project.cachedRoomL(), nullptr);
  // The next guarded call connects again.
  EXPECT_TRUE(connectProject(docData, true));
  EXPECT_NE(project.cachedBreaker(), nullptr);
  EXPECT_EQ(takeOutput(), "");
}

TEST_F(ConnectionTest, AFolderWithoutADatabaseCannotConnect) {
  elecPerProjectData project(folder, nullptr);
  elecPerDocData docData(file("a.dxf"), nullptr, &project);
  takeOutput();
  EXPECT_FALSE(connectProject(docData, true));
  EXPECT_EQ(takeOutput(),
            "\nError finding the electrical database."
            "\nCannot connect to the electrical database (Connection Error Code 1).");
  EXPECT_FALSE(connectProject(docData, false));
  EXPECT_EQ(takeOutput(), "");
}

TEST_F(ConnectionTest, DrawingsMarkedAsElectricalConnectSilently) {
  createProjectFile(file("Job qs_elec.qs"));
  AcDbDatabase marked(true);
  {
    AcDbRegAppTable* apps = nullptr;
    ASSERT_EQ(marked.getRegAppTable(apps, AcDb::kForWrite), Acad::eOk);
    auto* app = new AcDbRegAppTableRecord();
    app->setName("QUILLON");
    apps->add(app);
    app->close();
    apps->close();
    AcDbBlockTable* blocks = nullptr;
    marked.getBlockTable(blocks, AcDb::kForRead);
    AcDbSymbolTableRecord* space = nullptr;
    blocks->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite);
    blocks->close();
    resbuf* xdata = acutBuildList(1001, "QUILLON", 1000, "QS_ELEC",
                                  1000, "YES", 0);
    ASSERT_EQ(space->setXData(xdata), Acad::eOk);
    acutRelRb(xdata);
    space->close();
  }
  elecPerProjectData project(folder, &marked);
  EXPECT_TRUE(project.isOpen());
  EXPECT_NE(project.sharedLayer(), nullptr);
  EXPECT_NE(project.cachedPanel(), nullptr);
}

TEST_F(ConnectionTest, DatabaseErrorsAreReportedWithTheirMessages) {
  createProjectFile(file("Job qs_elec.qs"));
  elecPerProjectData project(folder, nullptr);
  ASSERT_TRUE(openDatabase(project, folder, "qs_elec", true));
  qs::com::IProjectDatabase* db = project.database();
  const struct {
    const char* what;
    std::function<void()> fail;
    bool reported;
    const char* output;
    const char* lastError;  // prefix
  } cases[] = {
      {"nothing pending", [] {}, false, "", "(previous)"},
      {"no current record",
       [&] {
         long done = 0;
         db->SetTable("tblLayer", "", done);
         db->DeleteRow(done);
       },
       true, "", "(3021) No current record."},
      {"any other error",
       [&] {
         long done = 0;
         db->SetTable("tblNothing", "", done);
       },
       true, "\nDatabase Error: The table 'tblNothing' does not exist.", "(3078) The table 'tblNothing'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lastDatabaseError() = "(previous)";
    c.fail();
    takeOutput();
    EXPECT_EQ(checkDatabaseError(db), c.reported);
    EXPECT_EQ(takeOutput(), c.output);
    EXPECT_EQ(lastDatabaseError().rfind(c.lastError, 0), 0u) << lastDatabaseError();
  }
  // The quiet variant records without printing.
  long done = 0;
  db->SetTable("tblNothing", "", done);
  EXPECT_TRUE(recordDatabaseError(db));
  EXPECT_EQ(takeOutput(), "");
  EXPECT_EQ(lastDatabaseError().rfind("(3078) ", 0), 0u);
}

TEST_F(ConnectionTest, ARepairThatDoesNotHelpFailsTheConnection) {
  // A file that is no database, and a repair that claims success without
  // changing it: the reopened file still asks for repair with an error
  // pending.
  std::ofstream(file("Job qs_elec.qs")) << std::string(4096, '#');
  eval(doc, "(setq repairs 0) (defun compactDatabase (path dest mode) (setq repairs (1+ repairs)) T)");
  elecPerProjectData project("", nullptr);
  takeOutput();
  EXPECT_FALSE(openDatabase(project, folder, "qs_elec", true));
  EXPECT_EQ(eval(doc, "repairs"), "1");
  EXPECT_EQ(project.database(), nullptr);
  EXPECT_EQ(takeOutput().rfind("\nDatabase Error: The database file '", 0), 0u);
  EXPECT_EQ(lastDatabaseError().rfind("(3049) ", 0), 0u);
}

TEST_F(ConnectionTest, DialogCreationFailuresOfferTheComponents) {
  const struct {
    int result;
    bool asks;
  } cases[] = {{-1, true}, {3, true}, {1, false}, {2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    takeOutput();
    EXPECT_EQ(reportDialogCreationFailure(c.result), c.result);
    const std::string out = takeOutput();
    EXPECT_EQ(out.find("Dialog box could not be created.") != std::string::npos, c.asks) << out;
    EXPECT_EQ(out.find("QSComponents.exe") != std::string::npos, c.asks) << out;
  }
}

}  // namespace
