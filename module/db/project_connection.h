// The project database of a drawing's folder: finding its file, connecting
// and disconnecting, and the per-project record that holds the connection
// for every drawing of the folder.
#pragma once

#include <string>

#include "db/db_database.h"

namespace qs::elec {

class qsPerDocData;

// The connection to a project database. Opened by connectProject; the
// database component behind it arrives with the project-database layer.
class ProjectDatabase;

class qsPerProjectData {
 public:
  explicit qsPerProjectData(std::string folder);
  virtual ~qsPerProjectData();
  qsPerProjectData(const qsPerProjectData&) = delete;
  qsPerProjectData& operator=(const qsPerProjectData&) = delete;

  const std::string& folderPath() const { return folderPath_; }
  void setFolderPath(std::string p) { folderPath_ = std::move(p); }
  std::int32_t documentCount = 0;

  ProjectDatabase* database() const { return database_; }
  bool isOpen() const;

 protected:
  friend bool openDatabase(qsPerProjectData&, const std::string&, const std::string&, bool);
  friend void disconnectProject(qsPerProjectData&);
  ProjectDatabase* database_ = nullptr;

 private:
  std::string folderPath_;
};

class elecPerProjectData : public qsPerProjectData {
 public:
  // Connects silently when the drawing carries the electrical project marker.
  elecPerProjectData(std::string folder, AcDbDatabase* db);
};

// The file of a module's database in a project folder, or "" when there is
// none or more than one candidate.
std::string findDatabaseFile(const std::string& projectPath, const std::string& moduleName);
bool openDatabase(qsPerProjectData& project, const std::string& projectPath, const std::string& moduleName,
                  bool reportErrors);
bool connectProject(qsPerDocData& doc, bool reportErrors);
void disconnectProject(qsPerProjectData& project);

// The value after the first string element equal to key in the extended
// data of "QUILLON" on model space; false when absent.
bool readModuleXData(AcDbDatabase* db, const std::string& key, std::string& value);
// The drawing belongs to an electrical project ("QS_ELEC" = "YES").
bool isElectricalDrawing(AcDbDatabase* db);

// qs_elec-disconnect
int disconnect();

}  // namespace qs::elec
