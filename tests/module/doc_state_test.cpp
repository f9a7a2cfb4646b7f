// The module's drawing and project records as the host opens, activates,
// saves and closes drawings, and the pending-work call on activation.
#include <gtest/gtest.h>

#include <fstream>

#include "core/doc_state.h"
#include "db/project_connection.h"
#include "host_fixture.h"

namespace {

using namespace qs::elec;

class DocStateTest : public HostSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    host().writeDrawing = [](AcDbDatabase&, const std::string& path) -> std::string {
      std::ofstream(path) << "drawing\n";
      return {};
    };
    std::filesystem::create_directories(dir / "P");
    std::filesystem::create_directories(dir / "Q");
  }
  void TearDown() override {
    destroyApplication();
    doDocumentActivated() = true;
    HostSession::TearDown();
  }
  static std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const qsPerDocData* d : application()->documents()) out.push_back(fileNameOf(d->fullPath()));
    return out;
  }
};

TEST_F(DocStateTest, DrawingsOfOneFolderShareOneProject) {
  AcApDocument* a = open("P/a.dxf");
  createApplication();  // an application created after a drawing registers it
  open("P/b.dxf");
  ASSERT_EQ(application()->projects().size(), 1u);
  qsPerProjectData* project = application()->projects().front();
  EXPECT_EQ(project->folderPath(), (dir / "P").string());
  EXPECT_EQ(project->documentCount, 2);
  EXPECT_EQ(paths(), (std::vector<std::string>{"b.dxf", "a.dxf"}));

  host().documents().activateDocument(a);  // a second activation moves the record to the head
  EXPECT_EQ(paths(), (std::vector<std::string>{"a.dxf", "b.dxf"}));
  EXPECT_EQ(application()->documents().size(), 2u);

  // Save as into another folder: a new project; the old one stays for b.
  std::string error;
  ASSERT_TRUE(host().documents().saveDocumentAs(a, (dir / "Q" / "a.dxf").string(), error));
  EXPECT_EQ(application()->currentDocData()->fullPath(), (dir / "Q" / "a.dxf").string());
  EXPECT_EQ(application()->projects().size(), 2u);
  EXPECT_EQ(project->documentCount, 1);

  // Saving again in place keeps the record.
  const qsPerDocData* record = application()->currentDocData();
  ASSERT_TRUE(host().documents().saveDocumentAs(a, (dir / "Q" / "a.dxf").string(), error));
  EXPECT_EQ(application()->currentDocData(), record);

  host().documents().closeDocument(host().documents().findDocument((dir / "P" / "b.dxf").string()));
  EXPECT_EQ(application()->projects().size(), 1u);
  EXPECT_EQ(application()->projects().front()->folderPath(), (dir / "Q").string());
  host().documents().closeDocument(a);
  EXPECT_TRUE(application()->projects().empty());
  EXPECT_TRUE(application()->documents().empty());
}

TEST_F(DocStateTest, RemovingAnUnknownPathChangesNothing) {
  createApplication();
  open("P/a.dxf");
  application()->removeDocData("/nowhere/x.dxf");
  EXPECT_EQ(application()->documents().size(), 1u);
  EXPECT_EQ(application()->projects().size(), 1u);
}

TEST_F(DocStateTest, PathsWithoutFolderHaveEmptyKeys) {
  const struct {
    const char* path;
    const char* key;
    const char* name;
  } cases[] = {
      {"plain.dxf", "", ""},
      {"C:\\P\\a.dwg", "C:\\P", "a.dwg"},
      {"/p/q/a.dxf", "/p/q", "a.dxf"},
      {"C:\\P/x\\a.dwg", "C:\\P/x", "a.dwg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(projectKey(c.path), c.key) << c.path;
    EXPECT_EQ(fileNameOf(c.path), c.name) << c.path;
  }
}

TEST_F(DocStateTest, ActivationRunsPendingWorkOnlyWhenSwitchedOn) {
  AcApDocument* a = open("P/a.dxf");
  AcApDocument* b = open("P/b.dxf");
  for (AcApDocument* d : {a, b}) eval(d, "(setq runs 0) (defun c:qs_elec-doToDo () (setq runs (1+ runs)))");
  createApplication();
  host().documents().activateDocument(a);
  EXPECT_EQ(eval(a, "runs"), "1");
  host().runAsCall({qs::lisp::Value()}, setDoDocumentActivated);  // nil
  host().documents().activateDocument(b);
  EXPECT_EQ(eval(b, "runs"), "0");
  host().runAsCall({}, setDoDocumentActivated);  // no argument: unchanged
  host().documents().activateDocument(a);
  EXPECT_EQ(eval(a, "runs"), "1");
  host().runAsCall({host().lisp().t()}, setDoDocumentActivated);
  host().documents().activateDocument(b);
  EXPECT_EQ(eval(b, "runs"), "1");
}

TEST_F(DocStateTest, ListingShowsDocumentsThenProjects) {
  createApplication();
  open("P/a.dxf");
  takeOutput();
  application()->printLists();
  EXPECT_EQ(takeOutput(), "\nDocument list\n" + (dir / "P" / "a.dxf").string() + "\nProject list\n" + (dir / "P").string());
}

}  // namespace
