// Per-process, per-drawing and per-project state of the module, and the
// reactors that keep it in step with the host's documents.
//
// The document list's head is the current drawing: every LISP handler works
// on it. Drawings of one folder share one project record, and with it one
// project-database connection.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "db/db_database.h"
#include "ed/document.h"
#include "ge/ge.h"

namespace qs::elec {

class qsPerProjectData;
class elecPerProjectData;
class qsApp;

// One cached room of the drawing (the room operations keep them).
struct RoomListEntry {
  std::int32_t index = 0;
  AcDbObjectId entity;
};

class qsPerDocData {
 public:
  qsPerDocData(std::string path, AcDbDatabase* db, qsPerProjectData* project);
  virtual ~qsPerDocData();
  qsPerDocData(const qsPerDocData&) = delete;
  qsPerDocData& operator=(const qsPerDocData&) = delete;

  const std::string& fullPath() const { return fullPath_; }
  const std::string& fileName() const { return fileName_; }
  AcDbDatabase* database() const { return database_; }
  qsPerProjectData* project() const { return project_; }

  std::vector<RoomListEntry>& roomList() { return roomList_; }

  // The alignment point: the insertion point and rotation of the drawing's
  // alignment block reference, when there is one.
  AcGePoint2d alignmentPoint;
  double alignmentX = 0.0;
  double alignmentY = 0.0;
  double alignmentAngle = 0.0;
  bool alignmentPointSet = false;
  virtual void findAlignmentPoint() {}

 private:
  std::vector<RoomListEntry> roomList_;
  std::string fullPath_;
  std::string fileName_;
  AcDbDatabase* database_;
  qsPerProjectData* project_;
};

class elecPerDocData : public qsPerDocData {
 public:
  elecPerDocData(std::string path, AcDbDatabase* db, elecPerProjectData* project);
  elecPerProjectData* elecProject() const { return elecProject_; }
  void findAlignmentPoint() override;

 private:
  elecPerProjectData* elecProject_;
};

// The folder part of a drawing path (before the last backslash, or else the
// last slash); empty when there is neither.
std::string projectKey(const std::string& path);
// The text after the last backslash or slash; empty when there is neither.
std::string fileNameOf(const std::string& path);

class qsApp {
 public:
  qsApp();
  virtual ~qsApp();
  qsApp(const qsApp&) = delete;
  qsApp& operator=(const qsApp&) = delete;

  qsPerDocData* currentDocData() const { return docs_.empty() ? nullptr : docs_.front(); }
  elecPerDocData* currentElecDocData() const;
  void registerDocument(AcApDocument* doc);
  void findOrCreateDocData(const std::string& path, AcDbDatabase* db);
  void removeDocData(const std::string& path);
  // "\nDocument list", each drawing's path, "\nProject list", each folder.
  void printLists() const;

  const std::list<qsPerDocData*>& documents() const { return docs_; }
  const std::list<qsPerProjectData*>& projects() const { return projects_; }
  bool creatingDocument = false;

 private:
  class DocReactor;
  class EditorReactor;
  class ElecDocReactor;
  std::unique_ptr<DocReactor> docReactor_;
  std::unique_ptr<EditorReactor> editorReactor_;
  std::unique_ptr<ElecDocReactor> elecDocReactor_;
  std::list<qsPerProjectData*> projects_;
  std::list<qsPerDocData*> docs_;
};

// The process-wide application object: alive between the module's init and
// unload messages.
qsApp* application();
// The electrical project of the current drawing (its connection and cached
// records), or null without one.
elecPerProjectData* currentElecProject();
void createApplication();
void destroyApplication();

// Whether activating a drawing asks the companion layer to run its pending work.
bool& doDocumentActivated();

int setDoDocumentActivated();
int clearRoomList();

}  // namespace qs::elec
