// Opening the project explorer on a project of 5 000 devices: the tree of
// categories, groups, callouts and drawings with everything the first
// levels need, against the plain SQL of the same queries run straight on
// the database file (the least any explorer of these rows has to do).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "com/component.h"
#include "com/project_database.h"
#include "com/project_database_tools.h"
#include "core/doc_state.h"
#include "db/project_connection.h"
#include "db/schema.h"
#include "dialogs/project_explorer.h"
#include "ed/host_app.h"
#include "lisp/runtime.h"

namespace {

namespace fs = std::filesystem;

// The project: light fixtures in 3 groups of 10 types, receptacles in 2
// groups of 5, equipment in 3 groups, conduit runs in 2 groups, over 12
// drawings, on 240 circuits of 6 panels and in 60 rooms.
constexpr int kLights = 3000, kReceptacles = 1500, kEquipment = 300, kConduits = 200;
constexpr int kDevices = kLights + kReceptacles + kEquipment + kConduits;

std::string projectSql() {
  std::string sql;
  auto add = [&sql](const std::string& s) { sql += s + ";\n"; };
  auto dwg = [](int i) { return "'E-" + std::to_string(100 + i % 12) + ".dxf'"; };
  for (int p = 1; p <= 6; ++p) {
    add("INSERT INTO tblPanel (ixPanel, sDescription, iPanelType, iCircuitOffset) VALUES (" + std::to_string(p) +
        ", 'P" + std::to_string(p) + "', " + std::to_string(p % 2) + ", 0)");
    add("INSERT INTO tblPanelInsertion (ixPanel, sDrawing, iAlignmentPointNumber) VALUES (" + std::to_string(p) +
        ", " + dwg(p) + ", 1)");
  }
  for (int c = 1; c <= 240; ++c) {
    add("INSERT INTO tblCircuit (ixCircuit, ixPanel, ixPanelInstance, bBreakerFixed, bHrWiresFixed,"
        " bWireBreakerFixed, bConduitFixed, GND, ISO_GND, iCirNum, bIsTap, bIsFuse, iPoles, PHA_AMP, PHB_AMP,"
        " PHC_AMP, UNDERGROUND, bShuntTrip, iGround, iNeutral, sVDConduitLength, dVDBuildingAngle,"
        " dVDKvaTimesLength) VALUES (" +
        std::to_string(c) + ", " + std::to_string(1 + c % 6) + ", 0, 0, 0, 0, 0, '', '', " + std::to_string(c) +
        ", 0, 0, " + std::to_string(1 + c % 3) + ", 0, 0, 0, 0, 0, 0, 0, '', 0, 0)");
  }
  for (int r = 1; r <= 60; ++r) {
    add("INSERT INTO tblRoomL (ixRoomL, ixRoomS, ixFloor, sNumber) VALUES (" + std::to_string(r) + ", 1, 1, '" +
        std::to_string(100 + r) + "')");
  }
  for (int g = 1; g <= 3; ++g) {
    add("INSERT INTO tblLtgSGroup (ixLtgSGroup, sName) VALUES (" + std::to_string(g) + ", 'Lighting " +
        std::to_string(g) + "')");
    add("INSERT INTO tblEquSGroup (ixEquSGroup, sName) VALUES (" + std::to_string(g) + ", 'Equipment " +
        std::to_string(g) + "')");
  }
  for (int g = 1; g <= 2; ++g) {
    add("INSERT INTO tblRecSGroup (ixRecSGroup, sName) VALUES (" + std::to_string(g) + ", 'Power " +
        std::to_string(g) + "')");
    add("INSERT INTO tblConduit3dGroup (ixConduit3dGroup, sName, iSortOrder) VALUES (" + std::to_string(g) +
        ", 'Run " + std::to_string(g) + "', " + std::to_string(g) + ")");
  }
  for (int s = 1; s <= 30; ++s) {
    add("INSERT INTO tblLtgS (ixLtgS, ixLtgSGroup, LF_KEY) VALUES (" + std::to_string(s) + ", " +
        std::to_string(1 + (s - 1) / 10) + ", 'L" + std::to_string(s) + "')");
  }
  for (int s = 1; s <= 10; ++s) {
    add("INSERT INTO tblRecS (ixRecS, ixRecSGroup, REC_KEY) VALUES (" + std::to_string(s) + ", " +
        std::to_string(1 + (s - 1) / 5) + ", 'R" + std::to_string(s) + "')");
  }
  for (int i = 1; i <= kLights; ++i) {
    add("INSERT INTO tblLtgL (ixLtgS, ixRoomL, ixCircuit1, dX, dY, dZ, bMirrored, dRotation, sDrawing, bDeleted,"
        " bIsEgress, bIsOutdoor) VALUES (" +
        std::to_string(1 + i % 30) + ", " + std::to_string(1 + i % 60) + ", " + std::to_string(1 + i % 240) +
        ", 0, 0, 0, 0, 0, " + dwg(i) + ", 0, 0, 0)");
  }
  for (int i = 1; i <= kReceptacles; ++i) {
    add("INSERT INTO tblRecL (ixRecS, ixRoomL, ixCircuit1, bUseSLoad1, bUseSLoad2, bUseSLoad3, bUseSLoad4, dX, dY,"
        " dZ, bMirrored, dRotation, sDrawing, bDeleted) VALUES (" +
        std::to_string(1 + i % 10) + ", " + std::to_string(1 + i % 60) + ", " + std::to_string(1 + i % 240) +
        ", 0, 0, 0, 0, 0, 0, 0, 0, 0, " + dwg(i) + ", 0)");
  }
  for (int i = 1; i <= kEquipment; ++i) {
    add("INSERT INTO tblEquL (ixEquSGroup, ixRoomL, ixCircuit1, EQU_CALLOUT, sDrawing, bDeleted) VALUES (" +
        std::to_string(1 + i % 3) + ", " + std::to_string(1 + i % 60) + ", " + std::to_string(1 + i % 240) +
        ", 'EQ-" + std::to_string(i) + "', " + dwg(i) + ", 0)");
  }
  for (int i = 1; i <= kConduits; ++i) {
    add("INSERT INTO tblConduit3d (ixConduit3dGroup, sDrawing, bDeleted) VALUES (" + std::to_string(1 + i % 2) +
        ", " + dwg(i) + ", 0)");
  }
  return sql;
}

// One drawing of the project, with the module and its companion functions.
struct Project {
  fs::path dir;
  std::string file;
  qs::elec::qsPerDocData* doc = nullptr;
  AcApDocument* drawing = nullptr;
  std::vector<std::pair<std::string, std::string>> statements;  // (sql, field order) as sent
  bool ready = false;

  Project() {
    dir = fs::temp_directory_path() / ("qscad-explorer-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = (dir / "Job qs_elec.qs").string();
    if (!create()) return;
    std::string error;
    drawing = qs::HostApp::instance().documents().openDocument((dir / "E-100.dxf").string(), error);
    if (drawing == nullptr) return;
    qs::elec::createApplication();
    doc = qs::elec::application()->currentDocData();
    if (doc == nullptr || !qs::elec::connectProject(*doc, false)) return;
    qs::HostApp::instance().setOutput([](std::string_view) {});
    drawing->lispNamespace().evalString("(load \"" QS_COMPANION_DIR "/qs_elec_explorer.lsp\")", "bench");
    ready = true;
  }
  ~Project() {
    qs::elec::destroyApplication();
    qs::HostApp::instance().shutdown();
    fs::remove_all(dir);
  }
  bool create() {
    void* raw = nullptr;
    qs::com::IUnknown* unknown = qs::com::createInstance(qs::com::kProjectDatabaseClassId);
    if (unknown == nullptr) return false;
    unknown->QueryInterface(qs::com::kProjectDatabaseInterfaceId, &raw);
    unknown->Release();
    qs::com::ComPtr<qs::com::IProjectDatabase> db(static_cast<qs::com::IProjectDatabase*>(raw));
    void* tools = nullptr;
    db->QueryInterface(qs::com::kProjectDatabaseToolsInterfaceId, &tools);
    qs::com::ComPtr<qs::com::IProjectDatabaseTools> t(static_cast<qs::com::IProjectDatabaseTools*>(tools));
    long done = 0;
    t->Create(file, done);
    if (done == 0) return false;
    db->Execute("BEGIN;" + qs::elec::schemaDdl() + projectSql() + "COMMIT;", done);
    db->Close(done);
    return done != 0;
  }
  // The statements one opening sends, as the companion layer runs them.
  void recordStatements() {
    auto& ns = drawing->lispNamespace();
    ns.evalString(
        "(setq *bench-log* nil *bench-query* projectExplorer_sqlQuery)"
        "(defun projectExplorer_sqlQuery (sql field order path)"
        "  (setq *bench-log* (cons (strcat \"select \" field \" from (\" sql \") order by \" order) *bench-log*))"
        "  (apply *bench-query* (list sql field order path)))",
        "bench");
    qs::elec::CDialogProjectExplorerElec d(doc->project()->database(), "", file);
    d.build();
    const qs::lisp::Value log = ns.evalString("(reverse *bench-log*)", "bench");
    for (const qs::lisp::Value& v : qs::lisp::vectorFromList(log)) {
      statements.emplace_back(qs::lisp::as<qs::lisp::String>(v).value, "");
    }
    ns.evalString("(setq projectExplorer_sqlQuery *bench-query*)", "bench");
  }
};

Project& project() {
  static Project p;
  return p;
}

void BM_ExplorerOpens(benchmark::State& state) {
  Project& p = project();
  if (!p.ready) {
    state.SkipWithError("the benchmark project could not be made");
    return;
  }
  int rows = 0, queries = 0;
  for (auto _ : state) {
    qs::elec::CDialogProjectExplorerElec d(p.doc->project()->database(), "", p.file);
    d.build();
    rows = d.grid().rowCount();
    queries = d.queriesSent();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["devices"] = kDevices;
  state.counters["rows"] = rows;
  state.counters["queries"] = queries;
}
BENCHMARK(BM_ExplorerOpens)->Unit(benchmark::kMillisecond);

// The same statements on the file through SQLite, every value read.
void BM_PlainQueries(benchmark::State& state) {
  Project& p = project();
  if (!p.ready) {
    state.SkipWithError("the benchmark project could not be made");
    return;
  }
  if (p.statements.empty()) p.recordStatements();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(p.file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    state.SkipWithError("cannot open the project file");
    return;
  }
  std::size_t values = 0;
  for (auto _ : state) {
    values = 0;
    for (const auto& [sql, unused] : p.statements) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) continue;
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, 0));
        ++values;
      }
      sqlite3_finalize(stmt);
    }
  }
  sqlite3_close(db);
  state.counters["devices"] = kDevices;
  state.counters["queries"] = static_cast<double>(p.statements.size());
  state.counters["values"] = static_cast<double>(values);
}
BENCHMARK(BM_PlainQueries)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
