// The project database component on damaged files. A project database is
// made once from part of the project template (the definitions and seed rows
// of ten of its tables, plus rooms, lighting groups with boundary rows and
// enough layers for tables of many pages); each input damages a copy of it
// and the component opens it as the module does, repairs it when asked to,
// and reads every row of every table. The component works from the tables a
// file has, so ten tables reach what sixty-four do, and every input opens,
// checks and rebuilds a sixth of the schema.
//
// Input (every number little-endian):
//   input  := cut patch*
//   cut    := u16          0 keeps the whole file; n cuts it to the first
//                          n * 512 bytes (modulo its size)
//   patch  := offset:u24 count:u8 byte{count}
//                          overwrites count bytes at offset (modulo the size)
//
// What must hold, besides no crash, hang or sanitizer report:
// - an open answers "OPEN", "*REPAIR*" or nothing with a pending error;
// - a repair ends; when it fails the file is left byte for byte as it was and
//   no rebuilding file stays behind; when it succeeds the damaged file is
//   kept beside it unchanged, and the rebuilt file opens as sound;
// - every table of a file that opens can be walked to its end, each step
//   either a row or a pending error.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "com/component.h"
#include "com/project_database.h"
#include "com/project_database_tools.h"
#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;
using qs::com::ComPtr;
using qs::com::IProjectDatabase;
using qs::com::IProjectDatabaseTools;
using qs::com::Variant;

struct Component {
  ComPtr<IProjectDatabase> db;
  ComPtr<IProjectDatabaseTools> tools;
};

Component newComponent() {
  std::string error;
  qs::com::IUnknown* unknown = qs::com::createInstance(qs::com::kProjectDatabaseClassId, &error);
  if (unknown == nullptr) qs::fuzz::fault("cannot create the project database component: " + error);
  void* db = nullptr;
  void* tools = nullptr;
  unknown->QueryInterface(qs::com::kProjectDatabaseInterfaceId, &db);
  unknown->QueryInterface(qs::com::kProjectDatabaseToolsInterfaceId, &tools);
  unknown->Release();
  if (db == nullptr || tools == nullptr) qs::fuzz::fault("the component lacks an interface");
  return {ComPtr<IProjectDatabase>(static_cast<IProjectDatabase*>(db)),
          ComPtr<IProjectDatabaseTools>(static_cast<IProjectDatabaseTools*>(tools))};
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool pending(IProjectDatabase& db) {
  long flag = 0;
  db.ErrorPending(flag);
  if (flag == 0) return false;
  long number = 0;
  std::string description;
  db.LastError(number, description);
  if (description.empty()) qs::fuzz::fault("an error without a description, number " + std::to_string(number));
  return true;
}

void exec(Component& c, const std::string& sql) {
  long done = 0;
  c.db->Execute(sql, done);
  if (done == 0) {
    long number = 0;
    std::string description;
    c.db->LastError(number, description);
    qs::fuzz::fault("cannot build the project database: " + description);
  }
}

// The statements of a template file (one to a line) that define or fill
// the tables kept: with seed rows, rows added below, or none at all.
std::string keptStatements(const std::string& text) {
  static const std::set<std::string> kKept = {"tblGlobal",   "tblLayer",           "tblLayerKey",
                                              "tblRoomS",    "tblRoomL",           "tblLtgGroup",
                                              "tblLtgGroupBoundary", "tblBreaker", "tblWireSize",
                                              "tblSwitch"};
  std::istringstream lines(text);
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word && w.size() < 6;) w.push_back(word);
    std::string table;
    if (w.size() >= 3 && w[0] == "CREATE" && w[1] == "TABLE") table = w[2];
    if (w.size() >= 5 && w[0] == "CREATE" && w[1] == "INDEX") table = w[4];
    if (w.size() >= 6 && w[0] == "CREATE" && w[1] == "UNIQUE" && w[2] == "INDEX") table = w[5];
    if (w.size() >= 3 && w[0] == "INSERT" && w[1] == "INTO") table = w[2];
    if (kKept.count(table) != 0) out += line + "\n";
  }
  return out;
}

// The undamaged project: its bytes.
std::string baseProject() {
  const fs::path templateDir = qs::fuzz::executableDir() / "template";
  const std::string schema = keptStatements(readFile(templateDir / "schema.sql"));
  const std::string seed = keptStatements(readFile(templateDir / "seed.sql"));
  if (schema.empty()) qs::fuzz::fault("no project template in " + templateDir.string());
  const fs::path file = qs::fuzz::scratchDir() / "base qs_elec.qs";
  fs::remove(file);
  Component c = newComponent();
  long done = 0;
  c.tools->Create(file.string(), done);
  if (done == 0) qs::fuzz::fault("cannot create " + file.string());
  std::string rows =
      "INSERT INTO tblRoomS (sDescription) VALUES ('Fuzz office');"
      "INSERT INTO tblRoomL (ixRoomS, sNumber, sDescription) VALUES (1, '101', 'Office'), (1, '102', 'Store');";
  for (int g = 1; g <= 12; ++g) {
    rows += "INSERT INTO tblLtgGroup (sName, iNumber, dHeight, dArea) VALUES ('group " + std::to_string(g) + "', " +
            std::to_string(g) + ", 96.0, NULL);";
    for (int n = 0; n < 6; ++n) {
      rows += "INSERT INTO tblLtgGroupBoundary (ixLtgGroup, iNumber, dX, dY) VALUES (" + std::to_string(g) + ", " +
              std::to_string(n) + ", " + std::to_string(n * 12.5) + ", " + std::to_string(g * 3) + ");";
    }
  }
  for (int i = 1; i <= 100; ++i) {
    rows += "INSERT INTO tblLayer (sName, sLinetype, sLineweight) VALUES ('fuzz-layer-" + std::to_string(i) +
            "', 'CONTINUOUS', 'a lineweight text long enough to fill a few pages with rows');";
  }
  // Small pages: a file of fewer bytes per page of rows, and more pages for
  // the damage to fall on.
  exec(c, "PRAGMA page_size = 1024; BEGIN;" + schema + seed + rows + "COMMIT;");
  c.db->Close(done);
  return readFile(file);
}

std::vector<std::string> tableNames(IProjectDatabase& db) {
  std::vector<std::string> names;
  Variant rows;
  short any = 0;
  db.Select("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%'", rows, any);
  if (pending(db) || !rows.isArray()) return names;
  const auto& items = rows.items();
  for (std::size_t i = 0; i + 2 < items.size(); i += 3) {
    if (items[i + 2].type() == qs::com::VT_BSTR) names.push_back(items[i + 2].text());
  }
  return names;
}

// Reads every row of every table, as table records move through them.
void walkTables(IProjectDatabase& db) {
  for (const std::string& table : tableNames(db)) {
    long done = 0;
    db.SetTable(table, "", done);
    if (done == 0) {
      if (!pending(db)) qs::fuzz::fault("SetTable " + table + " failed without an error");
      continue;
    }
    Variant row;
    short found = 0;
    db.MoveFirst(row, found);
    // A table of the base project has fewer rows than this; a damaged one
    // may not hand back more.
    for (int steps = 0; found != 0; ++steps) {
      if (steps > 100000) qs::fuzz::fault("the rows of " + table + " never end");
      if (!row.isArray() || row.items().size() % 2 != 0) qs::fuzz::fault("a row of " + table + " is no row image");
      db.Move(1, row, found);
    }
    pending(db);
    short atEnd = 0;
    db.AtEnd(atEnd);
    pending(db);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string base = baseProject();
  if (size < 2) return 0;
  std::string bytes = base;
  const std::size_t cut = static_cast<std::size_t>(data[0] | (data[1] << 8));
  std::size_t at = 2;
  while (at + 4 <= size) {
    const std::size_t offset = static_cast<std::size_t>(data[at] | (data[at + 1] << 8) | (data[at + 2] << 16));
    const std::size_t count = data[at + 3];
    at += 4;
    for (std::size_t i = 0; i < count && at < size; ++i, ++at) bytes[(offset + i) % bytes.size()] = static_cast<char>(data[at]);
  }
  if (cut != 0) bytes.resize((cut * 512) % bytes.size());

  const fs::path file = qs::fuzz::scratchDir() / "Job qs_elec.qs";
  std::error_code ec;
  for (const char* leftover : {"", ".damaged", ".rebuilding", "-journal", ".damaged-journal"}) {
    fs::remove(file.string() + leftover, ec);
  }
  const std::string path = qs::fuzz::writeScratchFile("Job qs_elec.qs", reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                      bytes.size());

  Component c = newComponent();
  std::string status;
  c.db->Open(path, 0, 0, status);
  if (status.empty() && !pending(*c.db.get())) qs::fuzz::fault("an open failed without an error");
  if (status == "*REPAIR*") {
    pending(*c.db.get());
    long closed = 0;
    c.db->Close(closed);
    std::string report;
    long done = 0;
    c.tools->Repair(path, report, done);
    if (done == 0) {
      if (!pending(*c.db.get())) qs::fuzz::fault("a repair failed without an error");
      if (readFile(path) != bytes) qs::fuzz::fault("a failed repair changed the file");
    } else {
      if (readFile(path + ".damaged") != bytes) qs::fuzz::fault("the damaged file was not kept as it was");
      status.clear();
      c.db->Open(path, 0, 0, status);
      if (status != "OPEN") qs::fuzz::fault("the repaired file does not open as sound:\n" + report);
    }
    if (fs::exists(path + ".rebuilding", ec)) qs::fuzz::fault("a rebuilding file was left behind");
  }
  if (status == "OPEN") walkTables(*c.db.get());
  long closed = 0;
  c.db->Close(closed);
  return 0;
}
