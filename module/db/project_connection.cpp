#include "db/project_connection.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/doc_state.h"
#include "core/lisp_framework.h"

namespace qs::elec {

namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

const char* findingError(const std::string& module) {
  if (module == "qs_hvac") return "\nError finding the HVAC database.";
  if (module == "qs_plumb") return "\nError finding the plumbing database.";
  return "\nError finding the electrical database.";
}

const char* connectionError(const std::string& module) {
  if (module == "qs_hvac") return "\nCannot connect to the HVAC database (Connection Error Code 1).";
  if (module == "qs_plumb") return "\nCannot connect to the plumbing database (Connection Error Code 1).";
  return "\nCannot connect to the electrical database (Connection Error Code 1).";
}

// Matches "*<module>*.<ext>" against a file name, without regard to case as
// the project folder's file system is treated.
bool matchesPattern(const std::string& name, const std::string& module, const std::string& ext) {
  const std::string n = upper(name);
  const std::string dotExt = "." + upper(ext);
  if (n.size() < dotExt.size() || n.compare(n.size() - dotExt.size(), dotExt.size(), dotExt) != 0) return false;
  return n.substr(0, n.size() - dotExt.size()).find(upper(module)) != std::string::npos;
}

// The database component is provided by the project-database layer; until it
// is installed no project database can be opened.
ProjectDatabase* createDatabaseComponent() { return nullptr; }

}  // namespace

qsPerProjectData::qsPerProjectData(std::string folder) : folderPath_(std::move(folder)) {}

qsPerProjectData::~qsPerProjectData() { disconnectProject(*this); }

bool qsPerProjectData::isOpen() const { return database_ != nullptr; }

elecPerProjectData::elecPerProjectData(std::string folder, AcDbDatabase* db) : qsPerProjectData(std::move(folder)) {
  if (isElectricalDrawing(db)) openDatabase(*this, folderPath(), "qs_elec", false);
}

std::string findDatabaseFile(const std::string& projectPath, const std::string& moduleName) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const char* ext : {"qs", "mdb"}) {
    std::string found;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(projectPath, ec)) {
      const std::string name = entry.path().filename().string();
      if (!matchesPattern(name, moduleName, ext)) continue;
      const std::string u = upper(name);
      if (u.rfind("52-QS", 0) == 0 || u.find("_MASTER") != std::string::npos ||
          u.find("_STANDARDS") != std::string::npos) {
        continue;
      }
      if (++count == 2) break;
      found = entry.path().string();
    }
    if (count == 1) return found;
    if (count >= 2) return "";
  }
  return "";
}

bool openDatabase(qsPerProjectData& project, const std::string& projectPath, const std::string& moduleName,
                  bool reportErrors) {
  if (project.isOpen()) return false;
  std::string path = projectPath;
  while (!path.empty() && path.back() == ' ') path.pop_back();
  if (path.empty()) return false;
  project.setFolderPath(path);
  const std::string file = findDatabaseFile(path, moduleName);
  if (file.empty()) {
    if (reportErrors) acutPrintf("%s", findingError(moduleName));
    return false;
  }
  ProjectDatabase* component = createDatabaseComponent();
  if (component == nullptr) return false;
  project.database_ = component;
  return true;
}

bool connectProject(qsPerDocData& doc, bool reportErrors) {
  qsPerProjectData* project = doc.project();
  if (project == nullptr) return false;
  if (!project->isOpen()) {
    openDatabase(*project, project->folderPath(), "qs_elec", reportErrors);
    if (!project->isOpen()) {
      if (reportErrors) acutPrintf("%s", connectionError("qs_elec"));
      return false;
    }
  }
  return true;
}

void disconnectProject(qsPerProjectData& project) { project.database_ = nullptr; }

bool readModuleXData(AcDbDatabase* db, const std::string& key, std::string& value) {
  if (db == nullptr) return false;
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return false;
  AcDbSymbolTableRecord* space = nullptr;
  const Acad::ErrorStatus es = table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForRead);
  table->close();
  if (es != Acad::eOk) return false;
  resbuf* xdata = space->xData("QUILLON");
  space->close();
  bool found = false;
  for (const resbuf* rb = xdata; rb != nullptr; rb = rb->rbnext) {
    if (rb->restype == 1000 && rb->resval.rstring != nullptr && key == rb->resval.rstring) {
      const resbuf* next = rb->rbnext;
      if (next != nullptr && next->restype == 1000 && next->resval.rstring != nullptr) {
        value = next->resval.rstring;
        found = true;
      }
      break;
    }
  }
  acutRelRb(xdata);
  return found;
}

bool isElectricalDrawing(AcDbDatabase* db) {
  std::string value;
  return readModuleXData(db, "QS_ELEC", value) && value == "YES";
}

int disconnect() {
  acedRetNil();
  qsApp* app = application();
  qsPerDocData* doc = app ? app->currentDocData() : nullptr;
  if (doc != nullptr && doc->project() != nullptr) disconnectProject(*doc->project());
  return kStatusOk;
}

}  // namespace qs::elec
