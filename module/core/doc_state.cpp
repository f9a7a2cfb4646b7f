#include "core/doc_state.h"

#include <algorithm>

#include "core/drawing_utils.h"
#include "core/lisp_framework.h"
#include "db/project_connection.h"
#include "ed/host_app.h"
#include "rooms/ltg_group_entity.h"

namespace qs::elec {

namespace {
std::unique_ptr<qsApp>& appSlot() {
  static std::unique_ptr<qsApp> app;
  return app;
}
}  // namespace

qsApp* application() { return appSlot().get(); }

elecPerProjectData* currentElecProject() {
  qsApp* app = application();
  elecPerDocData* doc = app != nullptr ? app->currentElecDocData() : nullptr;
  return doc != nullptr ? doc->elecProject() : nullptr;
}
void createApplication() { appSlot() = std::make_unique<qsApp>(); }
void destroyApplication() { appSlot().reset(); }

bool& doDocumentActivated() {
  static bool on = true;
  return on;
}

std::string projectKey(const std::string& path) {
  size_t cut = path.rfind('\\');
  if (cut == std::string::npos) cut = path.rfind('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string fileNameOf(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(cut + 1);
}

// --- per-document data ----------------------------------------------------------------

qsPerDocData::qsPerDocData(std::string path, AcDbDatabase* db, qsPerProjectData* project)
    : fullPath_(std::move(path)), fileName_(fileNameOf(fullPath_)), database_(db), project_(project) {
  if (project_ != nullptr) ++project_->documentCount;
}

qsPerDocData::~qsPerDocData() {
  if (project_ != nullptr) --project_->documentCount;
}

elecPerDocData::elecPerDocData(std::string path, AcDbDatabase* db, elecPerProjectData* project)
    : qsPerDocData(std::move(path), db, project), elecProject_(project) {}

void elecPerDocData::findAlignmentPoint() {
  // The alignment block shared by all disciplines takes precedence over the
  // electrical one.
  if (!qs::elec::findAlignmentPoint(*this, "QS_QS-ALIGNMENTPOINT")) {
    qs::elec::findAlignmentPoint(*this, "QS_ELEC-ALIGNMENTPOINT");
  }
}

// --- reactors ---------------------------------------------------------------------------

class qsApp::DocReactor : public AcApDocManagerReactor {
 public:
  explicit DocReactor(qsApp& app) : app_(app) {}
  void documentCreateStarted(AcApDocument* doc) override {
    if (doc != nullptr) app_.creatingDocument = true;
  }
  void documentCreated(AcApDocument* doc) override {
    if (doc == nullptr) return;
    app_.creatingDocument = false;
    app_.registerDocument(doc);
    // A new drawing is not a command that needs the point: no message here.
    if (qsPerDocData* current = app_.currentDocData()) {
      current->findAlignmentPoint();
      isAlignmentPointSet(*current, false);
      // Lighting groups mirror their rows, which may have been edited while
      // the drawing was closed.
      ltgGroup::reloadModelSpace(current->database());
    }
  }
  void documentToBeActivated(AcApDocument* doc) override {
    if (doc != nullptr) app_.registerDocument(doc);
  }
  void documentToBeDestroyed(AcApDocument* doc) override {
    if (doc != nullptr) app_.removeDocData(doc->fileName());
  }

 private:
  qsApp& app_;
};

class qsApp::EditorReactor : public AcEditorReactor {
 public:
  explicit EditorReactor(qsApp& app) : app_(app) {}
  // A save under a new name moves the drawing to the record (and perhaps the
  // project) of its new path; a save in place or an automatic save does not.
  void saveComplete(AcDbDatabase* db, const char* actualName) override {
    qsPerDocData* current = app_.currentDocData();
    if (current == nullptr || actualName == nullptr || db != current->database()) return;
    std::string autoSave;
    resbuf rb{};
    if (acedGetVar("savefile", &rb) == RTNORM && rb.restype == RTSTR) {
      autoSave = rb.resval.rstring ? rb.resval.rstring : "";
      delete[] rb.resval.rstring;
    }
    const std::string actual = actualName;
    if (actual != current->fullPath() && actual != autoSave) {
      app_.removeDocData(current->fullPath());
      app_.findOrCreateDocData(actual, db);
    }
  }

 private:
  qsApp& app_;
};

class qsApp::ElecDocReactor : public AcApDocManagerReactor {
 public:
  ElecDocReactor() { acDocManager->addReactor(this); }
  ~ElecDocReactor() override { acDocManager->removeReactor(this); }
  ElecDocReactor(const ElecDocReactor&) = delete;
  ElecDocReactor& operator=(const ElecDocReactor&) = delete;
  void documentActivated(AcApDocument* doc) override {
    if (!doDocumentActivated() || doc == nullptr || !doc->readyForCommands()) return;
    invokeCompanion("c:qs_elec-doToDo", nullptr);
  }
};

// --- application object -------------------------------------------------------------------

qsApp::qsApp() {
  docReactor_ = std::make_unique<DocReactor>(*this);
  acDocManager->addReactor(docReactor_.get());
  editorReactor_ = std::make_unique<EditorReactor>(*this);
  if (auto* editor = AcEditor::cast(acrxSysRegistry()->at("AcEditor"))) editor->addReactor(editorReactor_.get());
  for (AcApDocument* doc : acDocManager->documents()) registerDocument(doc);
  // The active drawing is the current one, whatever the order of opening.
  if (AcApDocument* active = acDocManager->mdiActiveDocument()) registerDocument(active);
  elecDocReactor_ = std::make_unique<ElecDocReactor>();
}

qsApp::~qsApp() {
  acDocManager->removeReactor(docReactor_.get());
  docReactor_.reset();
  if (auto* editor = AcEditor::cast(acrxSysRegistry()->at("AcEditor"))) editor->removeReactor(editorReactor_.get());
  editorReactor_.reset();
  for (qsPerDocData* d : docs_) delete d;
  docs_.clear();
  for (qsPerProjectData* p : projects_) delete p;
  projects_.clear();
  elecDocReactor_.reset();
}

elecPerDocData* qsApp::currentElecDocData() const { return dynamic_cast<elecPerDocData*>(currentDocData()); }

void qsApp::registerDocument(AcApDocument* doc) {
  if (doc == nullptr) return;
  findOrCreateDocData(doc->fileName(), doc->database());
}

void qsApp::findOrCreateDocData(const std::string& path, AcDbDatabase* db) {
  auto found = std::find_if(docs_.begin(), docs_.end(), [&](qsPerDocData* d) { return d->fullPath() == path; });
  if (found != docs_.end()) {
    std::iter_swap(docs_.begin(), found);
    return;
  }
  const std::string key = projectKey(path);
  auto project = std::find_if(projects_.begin(), projects_.end(),
                              [&](qsPerProjectData* p) { return p->folderPath() == key; });
  elecPerProjectData* elecProject = nullptr;
  if (project == projects_.end()) {
    elecProject = new elecPerProjectData(key, db);
    projects_.push_front(elecProject);
  } else {
    elecProject = static_cast<elecPerProjectData*>(*project);
  }
  docs_.push_front(new elecPerDocData(path, db, elecProject));
}

void qsApp::removeDocData(const std::string& path) {
  auto found = std::find_if(docs_.begin(), docs_.end(), [&](qsPerDocData* d) { return d->fullPath() == path; });
  if (found == docs_.end()) return;
  qsPerDocData* doc = *found;
  docs_.erase(found);
  qsPerProjectData* project = doc->project();
  delete doc;
  if (project != nullptr && project->documentCount == 0) {
    const std::string folder = project->folderPath();
    auto p = std::find_if(projects_.begin(), projects_.end(),
                          [&](qsPerProjectData* q) { return q->folderPath() == folder; });
    if (p != projects_.end()) {
      delete *p;
      projects_.erase(p);
    }
  }
}

void qsApp::printLists() const {
  acutPrintf("%s", "\nDocument list");
  for (const qsPerDocData* d : docs_) acutPrintf("\n%s", d->fullPath().c_str());
  acutPrintf("%s", "\nProject list");
  for (const qsPerProjectData* p : projects_) acutPrintf("\n%s", p->folderPath().c_str());
}

// --- LISP functions -------------------------------------------------------------------------

int setDoDocumentActivated() {
  acedRetNil();
  Arguments args;
  const resbuf* cursor = args.head();
  bool on = false;
  if (cursor != nullptr && readBool(cursor, on)) doDocumentActivated() = on;
  return kStatusOk;
}

int clearRoomList() {
  acedRetNil();
  if (qsPerDocData* doc = application()->currentDocData()) doc->roomList().clear();
  return kStatusOk;
}

}  // namespace qs::elec
