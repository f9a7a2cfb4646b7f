#include "db/project_connection.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/doc_state.h"
#include "core/drawing_utils.h"
#include "core/lisp_framework.h"
#include "ui/common_dialogs.h"
#include "ui/dialog.h"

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

// A new instance of the database component, or null when it cannot be made.
qs::com::ComPtr<qs::com::IProjectDatabase> createDatabaseComponent() {
  qs::com::IUnknown* unknown = qs::com::createInstance(qs::com::kProjectDatabaseClassId);
  if (unknown == nullptr) return {};
  void* db = nullptr;
  const qs::com::HRESULT hr = unknown->QueryInterface(qs::com::kProjectDatabaseInterfaceId, &db);
  unknown->Release();
  if (qs::com::failed(hr) || db == nullptr) return {};
  return qs::com::ComPtr<qs::com::IProjectDatabase>(static_cast<qs::com::IProjectDatabase*>(db));
}

// Fetches the pending error into the last error text; false when none.
bool fetchDatabaseError(qs::com::IProjectDatabase* db, long& number, std::string& description) {
  acedRetNil();
  if (db == nullptr) return false;
  long pending = 0;
  checkCall(db->ErrorPending(pending), "ErrorPending");
  if (pending == 0) return false;
  checkCall(db->LastError(number, description), "LastError");
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "(%ld) ", number);
  lastDatabaseError() = prefix + description;
  return true;
}

bool reportsOpen(qs::com::IProjectDatabase* db) {
  if (db == nullptr) return false;
  long open = 0;
  checkCall(db->IsOpen(open), "IsOpen");
  return open != 0;
}

// Where the component installer can be fetched, and whom to ask for help.
constexpr const char* kComponentsAddress = "https://downloads.quillon.example/QSComponents.exe";
constexpr const char* kSupportContact = "For help, contact Quillon support at support@quillon.example.";

}  // namespace

void checkCall(qs::com::HRESULT hr, const char* call) {
  if (qs::com::failed(hr)) {
    char text[96];
    std::snprintf(text, sizeof text, "project database call %s failed (0x%08X)", call, static_cast<unsigned>(hr));
    throw qs::com::ComError(hr, text);
  }
}

std::string& lastDatabaseError() {
  static std::string text;
  return text;
}

namespace {

// Prints a fetched error as checkDatabaseError does.
bool printDatabaseError(long number, const std::string& description) {
  if (number == 3021) return true;
  if (number == 3043) {
    acutPrintf("%s", "\nA disk or network error occurred while trying to access the database.");
    acutPrintf("%s",
               "Try the command again. If it continues to not work, try restarting qscad. If that does not fix the "
               "error, try restarting your computer.");
    return true;
  }
  acutPrintf("\nDatabase Error: %s", description.c_str());
  return true;
}

std::vector<std::string>& reportedThisCall() {
  static std::vector<std::string> texts;
  return texts;
}

// Prints "Database Error" for the text unless it was printed during this
// LISP call already.
void printOnce(const std::string& description) {
  std::vector<std::string>& reported = reportedThisCall();
  if (std::find(reported.begin(), reported.end(), description) != reported.end()) return;
  reported.push_back(description);
  acutPrintf("\nDatabase Error: %s", description.c_str());
}

}  // namespace

bool checkDatabaseError(qs::com::IProjectDatabase* db) {
  long number = 0;
  std::string description;
  if (!fetchDatabaseError(db, number, description)) return false;
  return printDatabaseError(number, description);
}

void beginDatabaseErrorReports() { reportedThisCall().clear(); }

bool reportRowCallError(qs::com::IProjectDatabase* db) {
  if (db == nullptr) return false;
  long pending = 0;
  checkCall(db->ErrorPending(pending), "ErrorPending");
  if (pending == 0) return false;
  long number = 0;
  std::string description;
  fetchDatabaseError(db, number, description);
  if (number == 3021) return true;
  if (number == 3043) return printDatabaseError(number, description);
  printOnce(description);
  return true;
}

void reportRowFault(long number, const std::string& description) {
  acedRetNil();
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "(%ld) ", number);
  lastDatabaseError() = prefix + description;
  printOnce(description);
}

bool recordDatabaseError(qs::com::IProjectDatabase* db) {
  long number = 0;
  std::string description;
  return fetchDatabaseError(db, number, description);
}

int reportDialogCreationFailure(int result) {
  if (result != -1 && result != 3) return result;
  const int answer = qs::ui::messageBox(
      "Dialog box could not be created.\nComponents need to be installed.\nWould you like to download a fix to this "
      "error?",
      "Quillon Error", qs::ui::MessageButtons::YesNo, qs::ui::MessageIcon::Error);
  if (answer == qs::ui::IDYES) {
    // Nothing is started on this platform: the user fetches the installer.
    acutPrintf("\nDownload the components installer from %s\n%s", kComponentsAddress, kSupportContact);
  }
  return result;
}

// --- per-project data --------------------------------------------------------------------

qsPerProjectData::qsPerProjectData(std::string folder) : folderPath_(std::move(folder)) {}

namespace {
// A destructor cannot pass a component's failure on: it is reported here.
void disconnectInDestructor(qsPerProjectData& project) {
  try {
    disconnectProject(project);
  } catch (const qs::com::ComError& e) {
    acutPrintf("\nError closing the project database: %s", e.what());
  }
}
}  // namespace

qsPerProjectData::~qsPerProjectData() { disconnectInDestructor(*this); }

bool qsPerProjectData::isOpen() const { return reportsOpen(database_.get()); }

void qsPerProjectData::createRecords() {
  if (!database_) return;
#define QS_CREATE_SHARED(Name) \
  if (!shared##Name##_) shared##Name##_ = std::make_unique<Name##Record>(database_.get());
  QS_SHARED_RECORDS(QS_CREATE_SHARED)
#undef QS_CREATE_SHARED
}

elecPerProjectData::elecPerProjectData(std::string folder, AcDbDatabase* db) : qsPerProjectData(std::move(folder)) {
  if (!isElectricalDrawing(db)) return;
  if (openDatabase(*this, folderPath(), "qs_elec", false) && isOpen()) createRecords();
}

// The cached records go, and the component hears of it, before the base
// part closes the connection.
elecPerProjectData::~elecPerProjectData() { disconnectInDestructor(*this); }

void elecPerProjectData::createRecords() {
  qsPerProjectData::createRecords();
  if (!database_) return;
#define QS_CREATE_CACHED(Name) \
  if (!cached##Name##_) cached##Name##_ = std::make_unique<Name##Record>(database_.get());
  QS_ELEC_CACHED_RECORDS(QS_CREATE_CACHED)
#undef QS_CREATE_CACHED
}

void elecPerProjectData::releaseCachedRecords() {
#define QS_RELEASE_CACHED(Name) cached##Name##_.reset();
  QS_ELEC_CACHED_RECORDS(QS_RELEASE_CACHED)
#undef QS_RELEASE_CACHED
  if (database_) {
    long unused = 0;
    checkCall(database_->ReleaseCache(unused), "ReleaseCache");
  }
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
  qs::com::ComPtr<qs::com::IProjectDatabase> component = createDatabaseComponent();
  if (!component) return false;
  std::string status;
  checkCall(component->Open(file, 0, 0, status), "Open");
  if (status == "*REPAIR*") {
    long closed = 0;
    checkCall(component->Close(closed), "Close");
    const bool repaired =
        invokeCompanion("compactDatabase", acutBuildList(RTSTR, file.c_str(), RTNIL, RTSTR, "Repair", 0),
                        [](const resbuf*& result) { return result != nullptr && result->restype != RTNIL; });
    bool reopened = false;
    if (repaired) {
      status.clear();
      checkCall(component->Open(file, 0, 0, status), "Open");
      reopened = !status.empty() && status != "*REPAIR*";
    }
    if (!reopened && checkDatabaseError(component.get())) return false;
  } else if (status.empty()) {
    if (checkDatabaseError(component.get())) return false;
  }
  project.database_ = std::move(component);
  // A new connection: its errors are news.
  beginDatabaseErrorReports();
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
  project->createRecords();
  return true;
}

void disconnectProject(qsPerProjectData& project) {
#define QS_DELETE_SHARED(Name) project.shared##Name##_.reset();
  QS_SHARED_RECORDS(QS_DELETE_SHARED)
#undef QS_DELETE_SHARED
  project.releaseCachedRecords();
  if (project.database_ && project.isOpen()) {
    long closed = 0;
    checkCall(project.database_->Close(closed), "Close");
  }
  project.database_.reset();
}

bool readModuleXData(AcDbDatabase* db, const std::string& key, std::string& value) {
  if (db == nullptr) return false;
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return false;
  AcDbSymbolTableRecord* space = nullptr;
  const Acad::ErrorStatus es = table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForRead);
  table->close();
  if (es != Acad::eOk) return false;
  const bool found = readModuleXData(*space, key, value);
  space->close();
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
