// The project database of a drawing's folder: finding its file, connecting
// and disconnecting, reporting database errors, and the per-project record
// that holds the connection and the table records for every drawing of the
// folder.
#pragma once

#include <memory>
#include <string>

#include "com/component.h"
#include "com/project_database.h"
#include "db/db_database.h"
#include "db/table_records.h"

namespace qs::elec {

class qsPerDocData;

// The records every project keeps while connected.
#define QS_SHARED_RECORDS(X) X(Global) X(Layer) X(LayerKey) X(LayerSystem) X(TextStyle)
// The records the electrical project keeps for its handlers.
#define QS_ELEC_CACHED_RECORDS(X)                                                                    \
  X(RoomL) X(RoomS) X(Floor) X(LtgS) X(LtgL) X(Panel) X(Panel2) X(PanelInstance) X(Circuit) X(EquL) \
      X(LtgGroup) X(LtgGroupBoundary) X(Breaker) X(DwgOneLineWire) X(OneLineLabel)

class qsPerProjectData {
 public:
  explicit qsPerProjectData(std::string folder);
  virtual ~qsPerProjectData();
  qsPerProjectData(const qsPerProjectData&) = delete;
  qsPerProjectData& operator=(const qsPerProjectData&) = delete;

  const std::string& folderPath() const { return folderPath_; }
  void setFolderPath(std::string p) { folderPath_ = std::move(p); }
  std::int32_t documentCount = 0;

  // The component interface; null when not connected.
  qs::com::IProjectDatabase* database() const { return database_.get(); }
  const qs::com::ComPtr<qs::com::IProjectDatabase>& databaseRef() const { return database_; }
  // Connected and the component reports the database open.
  bool isOpen() const;

  // The shared records: sharedGlobal() ... sharedTextStyle(); null while
  // not connected.
#define QS_SHARED_ACCESSOR(Name) \
  Name##Record* shared##Name() const { return shared##Name##_.get(); }
  QS_SHARED_RECORDS(QS_SHARED_ACCESSOR)
#undef QS_SHARED_ACCESSOR

  // Creates the missing records of a connected project, each with its own
  // reference to the interface.
  virtual void createRecords();

 protected:
  friend bool openDatabase(qsPerProjectData&, const std::string&, const std::string&, bool);
  friend void disconnectProject(qsPerProjectData&);
  // Deletes the project's cached records (the electrical project has them).
  virtual void releaseCachedRecords() {}

  qs::com::ComPtr<qs::com::IProjectDatabase> database_;

 private:
#define QS_SHARED_MEMBER(Name) std::unique_ptr<Name##Record> shared##Name##_;
  QS_SHARED_RECORDS(QS_SHARED_MEMBER)
#undef QS_SHARED_MEMBER
  std::string folderPath_;
};

class elecPerProjectData : public qsPerProjectData {
 public:
  // Connects silently when the drawing carries the electrical project marker.
  elecPerProjectData(std::string folder, AcDbDatabase* db);
  ~elecPerProjectData() override;

  // The cached records: cachedRoomL() ... cachedOneLineLabel(); handlers use
  // these instead of making records of their own.
#define QS_CACHED_ACCESSOR(Name) \
  Name##Record* cached##Name() const { return cached##Name##_.get(); }
  QS_ELEC_CACHED_RECORDS(QS_CACHED_ACCESSOR)
#undef QS_CACHED_ACCESSOR

  void createRecords() override;

 protected:
  void releaseCachedRecords() override;

 private:
#define QS_CACHED_MEMBER(Name) std::unique_ptr<Name##Record> cached##Name##_;
  QS_ELEC_CACHED_RECORDS(QS_CACHED_MEMBER)
#undef QS_CACHED_MEMBER
};

// The file of a module's database in a project folder, or "" when there is
// none or more than one candidate.
std::string findDatabaseFile(const std::string& projectPath, const std::string& moduleName);
bool openDatabase(qsPerProjectData& project, const std::string& projectPath, const std::string& moduleName,
                  bool reportErrors);
bool connectProject(qsPerDocData& doc, bool reportErrors);
void disconnectProject(qsPerProjectData& project);

// After a failed row call: reports a pending component error (3021 silently)
// and records it as the last database error text. False when none was
// pending. Sets the LISP result to nil.
bool checkDatabaseError(qs::com::IProjectDatabase* db);
// The same for calls whose failure is expected: records, prints nothing.
bool recordDatabaseError(qs::com::IProjectDatabase* db);
// "(number) description" of the last error fetched from a component.
std::string& lastDatabaseError();

// Table records report what goes wrong under them: a table, an index or a
// field that the database lacks, a value that does not fit its field. Each
// reports as checkDatabaseError does, except that a text already printed
// since the current LISP call began is not printed again (a missing table
// would otherwise be reported for every row and on every redraw).
// After a failed row call; false when no error was pending.
bool reportRowCallError(qs::com::IProjectDatabase* db);
// A fault the record itself finds in a row the component handed back.
void reportRowFault(long number, const std::string& description);
// A new LISP call begins: its database errors are printed afresh.
void beginDatabaseErrorReports();

// Raises a failing component call as a ComError naming the call.
void checkCall(qs::com::HRESULT hr, const char* call);

// A modal dialog of the module that could not be created (its modal loop
// answered -1 or 3) means components are missing: offer where to get them.
// Returns result unchanged.
int reportDialogCreationFailure(int result);

// The value after the first string element equal to key in the extended
// data of "QUILLON" on model space; false when absent.
bool readModuleXData(AcDbDatabase* db, const std::string& key, std::string& value);
// The drawing belongs to an electrical project ("QS_ELEC" = "YES").
bool isElectricalDrawing(AcDbDatabase* db);

// qs_elec-disconnect
int disconnect();

}  // namespace qs::elec
