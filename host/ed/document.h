// Documents: each open drawing is a document with its file path, its drawing
// database and its own LISP namespace. The document manager opens, activates,
// saves and closes them and tells its reactors, in the host's order:
//   open/new:  documentCreateStarted, documentCreated, (plug-ins get the
//              load-drawing message), documentToBeDeactivated (old),
//              documentToBeActivated, documentActivated
//   activate:  documentToBeDeactivated (old), documentToBeActivated,
//              documentActivated
//   close:     documentToBeDestroyed, (plug-ins get the unload-drawing
//              message), then the next document is activated
//   save:      the editor reactors' saveComplete(database, actual name)
#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/db_database.h"
#include "lisp/runtime.h"
#include "rx/rx_object.h"

class AcApDocument : public AcRxObject {
  QS_RX_DECLARE_MEMBERS(AcApDocument)
 public:
  AcApDocument(std::string path, std::unique_ptr<AcDbDatabase> db, qs::lisp::Runtime& rt);
  ~AcApDocument() override;

  // Full path of the drawing file.
  const char* fileName() const { return path_.c_str(); }
  // The file name without its folder.
  std::string docTitle() const;
  AcDbDatabase* database() const { return db_.get(); }
  qs::lisp::Namespace& lispNamespace() { return *ns_; }

  // An old-style polyline that (entmake) is building: its header came, its
  // vertices are coming, SEQEND puts it into model space.
  std::unique_ptr<AcDbEntity>& pendingComplexEntity() { return pendingComplex_; }

  // The part of model space the user zoomed or panned to, as a window
  // (minX, minY, maxX, maxY); pictures drawn in the session show it. Empty
  // while the view follows the drawing's extents. The views before it are
  // kept for ZOOM Previous.
  using View = std::array<double, 4>;
  std::optional<View>& view() { return view_; }
  std::vector<std::optional<View>>& previousViews() { return previousViews_; }
  // Shows another view, keeping the present one for ZOOM Previous.
  void setView(std::optional<View> v) {
    previousViews_.push_back(view_);
    view_ = v;
  }

  // A digest of the drawing as it was just after it was opened (and its
  // modules had loaded into it) or last saved: QUIT compares the drawing
  // with it to tell whether there is anything to save. Taken only in
  // sessions a user types at (it costs a write of the whole drawing); empty
  // in scripts, where QUIT cannot tell and asks.
  const std::optional<std::size_t>& savedDigest() const { return savedDigest_; }

  // True when no command or LISP evaluation is running in this document, so
  // it can take new work (a plug-in asks this before it starts something on
  // activation).
  bool readyForCommands() const { return busy_ == 0; }

  // Held while a top-level evaluation or command runs in the document.
  class BusyScope {
   public:
    explicit BusyScope(AcApDocument& d) : doc_(d) { ++doc_.busy_; }
    ~BusyScope() { --doc_.busy_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

   private:
    AcApDocument& doc_;
  };

 private:
  friend class AcApDocManager;
  std::string path_;
  std::unique_ptr<AcDbDatabase> db_;
  std::unique_ptr<qs::lisp::Namespace> ns_;
  std::unique_ptr<AcDbEntity> pendingComplex_;
  int busy_ = 0;
  std::optional<std::size_t> savedDigest_;
  std::optional<View> view_;
  std::vector<std::optional<View>> previousViews_;
};

class AcApDocManagerReactor : public AcRxObject {
 public:
  virtual void documentCreateStarted(AcApDocument*) {}
  virtual void documentCreated(AcApDocument*) {}
  virtual void documentToBeDeactivated(AcApDocument*) {}
  virtual void documentToBeActivated(AcApDocument*) {}
  virtual void documentActivated(AcApDocument*) {}
  virtual void documentToBeDestroyed(AcApDocument*) {}
  virtual void documentDestroyed(const char* /*fileName*/) {}
};

class AcApDocManager : public AcRxObject {
  QS_RX_DECLARE_MEMBERS(AcApDocManager)
 public:
  AcApDocManager();
  ~AcApDocManager() override;

  // The document whose work is being done now (the one being created or
  // closed while that happens, else the active one) and the active one.
  AcApDocument* curDocument() const;
  AcApDocument* mdiActiveDocument() const { return active_; }
  int documentCount() const { return static_cast<int>(docs_.size()); }
  // Documents in the order they were opened.
  std::vector<AcApDocument*> documents() const;
  AcApDocument* findDocument(const std::string& path) const;

  void addReactor(AcApDocManagerReactor* r);
  void removeReactor(AcApDocManagerReactor* r);

  // Opens a drawing file, or starts a new drawing that will be saved under
  // that path when the file does not exist. An already open path is simply
  // activated. Null with the reason in error on failure.
  AcApDocument* openDocument(const std::string& path, std::string& error);
  bool activateDocument(AcApDocument* doc);
  // Writes the drawing under a path and re-keys the document to it.
  bool saveDocumentAs(AcApDocument* doc, const std::string& path, std::string& error);
  void closeDocument(AcApDocument* doc);
  void closeAll();

  // Makes a document the one work is done for (plug-in messages during its
  // creation or close); returns the previous one.
  AcApDocument* setWorkingDocument(AcApDocument* doc);
  // Frees closed documents whose evaluations have finished.
  void freeRetired();

 private:
  template <class F>
  void notify(F&& f);
  void syncWorkingDatabase();
  std::vector<std::unique_ptr<AcApDocument>> docs_;
  std::vector<AcApDocManagerReactor*> reactors_;
  AcApDocument* active_ = nullptr;
  AcApDocument* working_ = nullptr;  // set while a document is created or closed
  std::vector<std::unique_ptr<AcApDocument>> retired_;
};

AcApDocManager* acDocManagerPtr();
#define acDocManager acDocManagerPtr()
AcApDocument* curDoc();

// Editor events that are not tied to a document's lifetime.
class AcEditorReactor : public AcRxObject {
 public:
  virtual void saveComplete(AcDbDatabase* /*db*/, const char* /*actualName*/) {}
  virtual void commandWillStart(const char* /*cmdName*/) {}
  virtual void commandEnded(const char* /*cmdName*/) {}
  virtual void commandCancelled(const char* /*cmdName*/) {}
};

// The editor; found in the system registry under "AcEditor".
class AcEditor : public AcRxObject {
  QS_RX_DECLARE_MEMBERS(AcEditor)
 public:
  void addReactor(AcEditorReactor* r);
  void removeReactor(AcEditorReactor* r);
  template <class F>
  void notify(F&& f) {
    const auto copy = reactors_;
    for (AcEditorReactor* r : copy) {
      if (std::find(reactors_.begin(), reactors_.end(), r) != reactors_.end()) f(r);
    }
  }

 private:
  std::vector<AcEditorReactor*> reactors_;
};

AcEditor* acedEditorPtr();
#define acedEditor acedEditorPtr()
