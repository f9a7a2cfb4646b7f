#include "ed/document.h"

#include <filesystem>

#include "db/db_repairs.h"
#include "ed/commands.h"
#include "ed/host_app.h"

namespace {
AcRxObject* noConstructor() { return nullptr; }
}  // namespace

QS_RX_DEFINE_MEMBERS(AcApDocument, AcRxObject, "", noConstructor)
QS_RX_DEFINE_MEMBERS(AcApDocManager, AcRxObject, "", noConstructor)
QS_RX_DEFINE_MEMBERS(AcEditor, AcRxObject, "", noConstructor)

AcApDocument::AcApDocument(std::string path, std::unique_ptr<AcDbDatabase> db, qs::lisp::Runtime& rt)
    : path_(std::move(path)), db_(std::move(db)), ns_(std::make_unique<qs::lisp::Namespace>(rt)) {}

AcApDocument::~AcApDocument() = default;

std::string AcApDocument::docTitle() const { return std::filesystem::path(path_).filename().string(); }

AcApDocManager::AcApDocManager() = default;
AcApDocManager::~AcApDocManager() = default;

AcApDocument* AcApDocManager::curDocument() const { return working_ ? working_ : active_; }

std::vector<AcApDocument*> AcApDocManager::documents() const {
  std::vector<AcApDocument*> out;
  out.reserve(docs_.size());
  for (const auto& d : docs_) out.push_back(d.get());
  return out;
}

AcApDocument* AcApDocManager::findDocument(const std::string& path) const {
  for (const auto& d : docs_) {
    if (d->path_ == path) return d.get();
  }
  return nullptr;
}

void AcApDocManager::addReactor(AcApDocManagerReactor* r) {
  if (r != nullptr && std::find(reactors_.begin(), reactors_.end(), r) == reactors_.end()) reactors_.push_back(r);
}

void AcApDocManager::removeReactor(AcApDocManagerReactor* r) {
  reactors_.erase(std::remove(reactors_.begin(), reactors_.end(), r), reactors_.end());
}

// Reactors may add or remove reactors while being notified; a removed one is
// not called any more, an added one waits for the next event.
template <class F>
void AcApDocManager::notify(F&& f) {
  const auto copy = reactors_;
  for (AcApDocManagerReactor* r : copy) {
    if (std::find(reactors_.begin(), reactors_.end(), r) != reactors_.end()) f(r);
  }
}

AcApDocument* AcApDocManager::setWorkingDocument(AcApDocument* doc) {
  AcApDocument* previous = working_;
  working_ = doc;
  syncWorkingDatabase();
  return previous;
}

// Database code asks the host services for the drawing being worked on.
void AcApDocManager::syncWorkingDatabase() {
  AcApDocument* d = curDocument();
  acdbHostApplicationServices()->setWorkingDatabase(d ? d->database() : nullptr);
}

static std::string normalisedPath(const std::string& path) {
  std::error_code ec;
  auto p = std::filesystem::absolute(path, ec);
  if (ec) return path;
  return p.lexically_normal().string();
}

AcApDocument* AcApDocManager::openDocument(const std::string& rawPath, std::string& error) {
  if (rawPath.empty()) {
    error = "no drawing file name given";
    return nullptr;
  }
  const std::string path = normalisedPath(rawPath);
  if (AcApDocument* open = findDocument(path)) {
    activateDocument(open);
    return open;
  }
  qs::HostApp& host = qs::HostApp::instance();
  std::unique_ptr<AcDbDatabase> db;
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    if (!host.readDrawing) {
      error = "cannot open \"" + path + "\": this host has no drawing reader";
      return nullptr;
    }
    db = std::make_unique<AcDbDatabase>(false);
    error = host.readDrawing(*db, path);
    if (!error.empty()) return nullptr;
    if (const std::string repaired = qs::db::repairSummary(qs::db::readRepairs(*db)); !repaired.empty()) {
      host.print(path + ": " + repaired + " (AUDIT lists them)\n");
    }
  } else {
    db = std::make_unique<AcDbDatabase>();
  }
  docs_.push_back(std::make_unique<AcApDocument>(path, std::move(db), host.lisp()));
  AcApDocument* doc = docs_.back().get();
  AcApDocument* previous = setWorkingDocument(doc);
  notify([&](AcApDocManagerReactor* r) { r->documentCreateStarted(doc); });
  notify([&](AcApDocManagerReactor* r) { r->documentCreated(doc); });
  host.documentLoaded(doc);
  if (qs::ed::inputSource().readsTerminal()) doc->savedDigest_ = qs::ed::drawingDigest(*doc->database());
  setWorkingDocument(previous);
  activateDocument(doc);
  return doc;
}

bool AcApDocManager::activateDocument(AcApDocument* doc) {
  if (doc == nullptr || findDocument(doc->path_) != doc) return false;
  if (doc == active_) return true;
  if (active_ != nullptr) {
    AcApDocument* old = active_;
    notify([&](AcApDocManagerReactor* r) { r->documentToBeDeactivated(old); });
  }
  notify([&](AcApDocManagerReactor* r) { r->documentToBeActivated(doc); });
  active_ = doc;
  syncWorkingDatabase();
  notify([&](AcApDocManagerReactor* r) { r->documentActivated(doc); });
  return true;
}

bool AcApDocManager::saveDocumentAs(AcApDocument* doc, const std::string& rawPath, std::string& error) {
  if (doc == nullptr) {
    error = "no drawing to save";
    return false;
  }
  qs::HostApp& host = qs::HostApp::instance();
  if (!host.writeDrawing) {
    error = "this host has no drawing writer";
    return false;
  }
  const std::string path = normalisedPath(rawPath);
  if (AcApDocument* other = findDocument(path); other != nullptr && other != doc) {
    error = "\"" + path + "\" is open in another document";
    return false;
  }
  error = host.writeDrawing(*doc->database(), path);
  if (!error.empty()) return false;
  doc->path_ = path;
  AcDbDatabase* db = doc->database();
  if (qs::ed::inputSource().readsTerminal()) doc->savedDigest_ = qs::ed::drawingDigest(*db);
  host.editor().notify([&](AcEditorReactor* r) { r->saveComplete(db, path.c_str()); });
  return true;
}

void AcApDocManager::closeDocument(AcApDocument* doc) {
  auto it = std::find_if(docs_.begin(), docs_.end(), [&](const auto& d) { return d.get() == doc; });
  if (it == docs_.end()) return;
  AcApDocument* previous = setWorkingDocument(doc);
  notify([&](AcApDocManagerReactor* r) { r->documentToBeDestroyed(doc); });
  qs::HostApp::instance().documentUnloading(doc);
  setWorkingDocument(previous == doc ? nullptr : previous);
  const std::string path = doc->path_;
  // The document may be the one whose LISP is running this close: keep it
  // alive until the evaluation is over.
  retired_.push_back(std::move(*it));
  docs_.erase(it);
  if (active_ == doc) {
    active_ = nullptr;
    syncWorkingDatabase();
    if (!docs_.empty()) activateDocument(docs_.back().get());
  }
  notify([&](AcApDocManagerReactor* r) { r->documentDestroyed(path.c_str()); });
  if (doc->readyForCommands()) freeRetired();
}

void AcApDocManager::freeRetired() {
  std::erase_if(retired_, [](const auto& d) { return d->readyForCommands(); });
}

void AcApDocManager::closeAll() {
  while (!docs_.empty()) closeDocument(docs_.back().get());
  freeRetired();
}

AcApDocManager* acDocManagerPtr() { return &qs::HostApp::instance().documents(); }
AcApDocument* curDoc() { return acDocManagerPtr()->curDocument(); }

void AcEditor::addReactor(AcEditorReactor* r) {
  if (r != nullptr && std::find(reactors_.begin(), reactors_.end(), r) == reactors_.end()) reactors_.push_back(r);
}

void AcEditor::removeReactor(AcEditorReactor* r) {
  reactors_.erase(std::remove(reactors_.begin(), reactors_.end(), r), reactors_.end());
}

AcEditor* acedEditorPtr() { return &qs::HostApp::instance().editor(); }
