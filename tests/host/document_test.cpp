// Documents: the order of document and editor events, the working and active
// document, save-as re-keying and closing a document while its LISP runs.
#include <fstream>
#include <vector>

#include "host_fixture.h"

namespace {

class Recorder : public AcApDocManagerReactor, public AcEditorReactor {
 public:
  std::vector<std::string> events;
  void documentCreateStarted(AcApDocument* d) override { add("createStarted", d); }
  void documentCreated(AcApDocument* d) override { add("created", d); }
  void documentToBeDeactivated(AcApDocument* d) override { add("toBeDeactivated", d); }
  void documentToBeActivated(AcApDocument* d) override { add("toBeActivated", d); }
  void documentActivated(AcApDocument* d) override { add("activated", d); }
  void documentToBeDestroyed(AcApDocument* d) override { add("toBeDestroyed", d); }
  void saveComplete(AcDbDatabase*, const char* name) override {
    events.push_back("saveComplete " + std::filesystem::path(name).filename().string());
  }

 private:
  void add(const char* what, AcApDocument* d) { events.push_back(std::string(what) + " " + d->docTitle()); }
};

class DocumentTest : public HostSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    host().documents().addReactor(&rec);
    host().editor().addReactor(&rec);
    host().writeDrawing = [](AcDbDatabase&, const std::string& path) -> std::string {
      std::ofstream out(path);
      if (!out) return "cannot write " + path;
      out << "drawing\n";
      return {};
    };
  }
  void TearDown() override {
    host().documents().removeReactor(&rec);
    host().editor().removeReactor(&rec);
    HostSession::TearDown();
  }
  Recorder rec;
};

TEST_F(DocumentTest, EventsComeInTheHostOrder) {
  AcApDocument* a = open("a.dxf");
  AcApDocument* b = open("b.dxf");
  host().documents().activateDocument(a);
  host().documents().activateDocument(a);  // already active: nothing happens
  host().documents().closeDocument(a);
  const std::vector<std::string> expected = {
      "createStarted a.dxf",   "created a.dxf",         "toBeActivated a.dxf", "activated a.dxf",
      "createStarted b.dxf",   "created b.dxf",         "toBeDeactivated a.dxf", "toBeActivated b.dxf",
      "activated b.dxf",       "toBeDeactivated b.dxf", "toBeActivated a.dxf", "activated a.dxf",
      "toBeDestroyed a.dxf",   "toBeActivated b.dxf",   "activated b.dxf",
  };
  EXPECT_EQ(rec.events, expected);
  EXPECT_EQ(host().documents().mdiActiveDocument(), b);
}

TEST_F(DocumentTest, OpeningAnOpenPathActivatesIt) {
  AcApDocument* a = open("a.dxf");
  open("b.dxf");
  EXPECT_EQ(open("a.dxf"), a);
  EXPECT_EQ(host().documents().documentCount(), 2);
  EXPECT_EQ(host().documents().mdiActiveDocument(), a);
}

TEST_F(DocumentTest, SaveAsRekeysAndTellsTheEditor) {
  AcApDocument* a = open("a.dxf");
  std::filesystem::create_directories(dir / "other");
  std::string error;
  ASSERT_TRUE(host().documents().saveDocumentAs(a, (dir / "other" / "a.dxf").string(), error)) << error;
  EXPECT_EQ(std::string(a->fileName()), (dir / "other" / "a.dxf").string());
  EXPECT_TRUE(std::filesystem::exists(dir / "other" / "a.dxf"));
  EXPECT_EQ(rec.events.back(), "saveComplete a.dxf");
  // An automatic save name never equals the drawing's own name.
  EXPECT_NE(qs::lisp::toPrinc(host().sysvars().get("savefile")), std::string(a->fileName()));
  // A failed save reports why and keeps the name.
  EXPECT_FALSE(host().documents().saveDocumentAs(a, (dir / "missing" / "x.dxf").string(), error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
  EXPECT_EQ(std::string(a->fileName()), (dir / "other" / "a.dxf").string());
}

TEST_F(DocumentTest, LispDrivesDrawings) {
  AcApDocument* a = open("a.dxf");
  const std::string b = (dir / "b.dxf").string();
  EXPECT_EQ(eval(a, "(dwg-open \"" + b + "\")"), "\"" + b + "\"");
  EXPECT_EQ(eval(a, "(length (dwg-list))"), "2");
  EXPECT_EQ(eval(a, "(dwg-active)"), "\"" + b + "\"");
  EXPECT_EQ(eval(a, "(dwg-activate \"a.dxf\")"), "\"" + (dir / "a.dxf").string() + "\"");
  EXPECT_EQ(eval(a, "(dwg-saveas \"" + (dir / "c.dxf").string() + "\")"), "\"" + (dir / "c.dxf").string() + "\"");
  EXPECT_EQ(eval(a, "(getvar \"dwgname\")"), "\"c.dxf\"");
  EXPECT_EQ(eval(a, "(dwg-close \"b.dxf\")"), "T");
  EXPECT_EQ(eval(a, "(dwg-activate \"b.dxf\")"), "error: no open drawing \"b.dxf\"");
}

TEST_F(DocumentTest, ClosingTheDrawingThatRunsTheScriptWaitsForTheScript) {
  AcApDocument* a = open("a.dxf");
  open("b.dxf");
  host().documents().activateDocument(a);
  // The script goes on in its namespace after its drawing is closed.
  EXPECT_TRUE(host().evalInDocument(*a, "(dwg-close) (setq after 1)", "test"));
  EXPECT_EQ(host().documents().documentCount(), 1);
  EXPECT_STREQ(host().documents().mdiActiveDocument()->docTitle().c_str(), "b.dxf");
}

TEST_F(DocumentTest, ReadyForCommandsOnlyWhenNothingRuns) {
  AcApDocument* a = open("a.dxf");
  EXPECT_TRUE(a->readyForCommands());
  {
    AcApDocument::BusyScope busy(*a);
    EXPECT_FALSE(a->readyForCommands());
  }
  EXPECT_TRUE(a->readyForCommands());
}

TEST_F(DocumentTest, SystemVariablesKeepTheirKind) {
  AcApDocument* a = open("a.dxf");
  const struct {
    const char* source;
    const char* expected;
  } cases[] = {
      {"(getvar \"lunits\")", "2"},
      {"(setvar \"LUNITS\" 4)", "4"},
      {"(getvar \"lunits\")", "4"},
      {"(setvar \"lunits\" \"x\")", "error: variable setting rejected: \"lunits\" \"x\" (bad value type)"},
      {"(setvar \"acadver\" \"1\")", "error: variable setting rejected: \"acadver\" \"1\" (variable is read-only)"},
      {"(setvar \"nosuchvar\" 1)", "error: variable setting rejected: \"nosuchvar\" 1 (unknown variable name)"},
      {"(getvar \"nosuchvar\")", "nil"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(a, c.source), c.expected) << c.source;
  host().sysvars().set("LUNITS", qs::lisp::makeInt(2));
}

}  // namespace
