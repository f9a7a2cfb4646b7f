// Project database rows through a table record (record -> component ->
// SQLite) against the same work done with SQLite prepared statements
// directly: load a row by key with every field, change one text field,
// write it back. Both run in each iteration over the same keys, so the
// counters compare them side by side: record_us and raw_us per row and
// their ratio. Arguments: table (0 tblGlobal, 5 fields; 1 tblCircuit, 103
// fields) and how rows are committed: 0 each write on its own, 1 the rows
// of an iteration in one transaction, 2 as 1 without waiting for the disk
// (synchronous off on both connections), which leaves only the cost of the
// calls themselves.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "com/project_database.h"
#include "com/project_database_tools.h"
#include "db/schema.h"
#include "db/table_records.h"

namespace {

namespace fs = std::filesystem;
using qs::com::ComPtr;
using qs::com::IProjectDatabase;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 1000;
constexpr int kRowsPerHalf = 50;
constexpr int kRowsPerIteration = 2 * kRowsPerHalf;

ComPtr<IProjectDatabase> component() {
  void* db = nullptr;
  qs::com::IUnknown* unknown = qs::com::createInstance(qs::com::kProjectDatabaseClassId);
  if (unknown == nullptr) return {};
  unknown->QueryInterface(qs::com::kProjectDatabaseInterfaceId, &db);
  unknown->Release();
  return ComPtr<IProjectDatabase>(static_cast<IProjectDatabase*>(db));
}

std::string makeProject(const fs::path& file) {
  fs::remove(file);
  ComPtr<IProjectDatabase> db = component();
  void* tools = nullptr;
  db->QueryInterface(qs::com::kProjectDatabaseToolsInterfaceId, &tools);
  ComPtr<qs::com::IProjectDatabaseTools> t(static_cast<qs::com::IProjectDatabaseTools*>(tools));
  long done = 0;
  t->Create(file.string(), done);
  std::string sql = "BEGIN;" + qs::elec::schemaDdl();
  for (int i = 1; i <= kRows; ++i) {
    const std::string n = std::to_string(i);
    sql += "INSERT INTO tblGlobal (ixGlobal, sKey, bNumeric, sText, dNumber) VALUES (" + n + ", 'KEY-" + n +
           "', 0, 'text', 1.5);";
    sql += "INSERT INTO tblCircuit (ixCircuit, ixPanel, iCirNum, HR_CIR, KVA_CON) VALUES (" + n + ", 1, " + n +
           ", 'A-" + n + "', 1.2);";
  }
  db->Execute(sql + "COMMIT;", done);
  db->Close(done);
  return done != 0 ? file.string() : std::string();
}

// Reads a whole row into values of the kinds a record keeps.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;
void readRow(sqlite3_stmt* stmt, std::vector<Value>& out) {
  const int n = sqlite3_column_count(stmt);
  out.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    switch (sqlite3_column_type(stmt, i)) {
      case SQLITE_INTEGER:
        out[static_cast<size_t>(i)] = static_cast<std::int64_t>(sqlite3_column_int64(stmt, i));
        break;
      case SQLITE_FLOAT:
        out[static_cast<size_t>(i)] = sqlite3_column_double(stmt, i);
        break;
      case SQLITE_NULL:
        out[static_cast<size_t>(i)] = std::monostate();
        break;
      default:
        out[static_cast<size_t>(i)] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
    }
  }
}

template <class Record>
bool recordWork(Record& record, std::int32_t key, const std::string& text);

template <>
bool recordWork(qs::elec::GlobalRecord& r, std::int32_t key, const std::string& text) {
  if (!r.loadByIndex(key)) return false;
  r.beginEdit();
  r.setSText(text);
  return r.save();
}

template <>
bool recordWork(qs::elec::CircuitRecord& r, std::int32_t key, const std::string& text) {
  if (!r.loadByIndex(key)) return false;
  r.beginEdit();
  r.setSHrNote(text);
  return r.save();
}

template <class Record>
void BM_RecordVersusRawStatements(benchmark::State& state, const char* table, const char* key, const char* field) {
  const bool batched = state.range(0) != 0;
  const bool noDiskWaits = state.range(0) == 2;
  const fs::path file = fs::temp_directory_path() / ("qs-projectdb-bench-" + std::to_string(::getpid()) + ".qs");
  const std::string path = makeProject(file);
  if (path.empty()) {
    state.SkipWithError("cannot create the project database");
    return;
  }
  ComPtr<IProjectDatabase> db = component();
  std::string status;
  db->Open(path, 0, 0, status);
  Record record(db.get());
  long done = 0;
  if (noDiskWaits) db->Execute("PRAGMA synchronous = OFF", done);

  // The component's connection skips SQLite's per-call locking (one thread
  // uses it); so does this one, or the ratio would credit the record with
  // a cost the raw side pays for nothing.
  sqlite3* raw = nullptr;
  sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_busy_timeout(raw, 5000);
  if (noDiskWaits) sqlite3_exec(raw, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* update = nullptr;
  sqlite3_prepare_v2(raw, (std::string("SELECT * FROM ") + table + " WHERE " + key + " = ?").c_str(), -1, &select,
                     nullptr);
  sqlite3_prepare_v2(raw, (std::string("UPDATE ") + table + " SET " + field + " = ? WHERE " + key + " = ?").c_str(),
                     -1, &update, nullptr);
  std::vector<Value> row;

  Clock::duration recordTime{};
  Clock::duration rawTime{};
  std::int64_t rows = 0;
  int next = 0;
  std::int64_t passes = 0;
  for (auto _ : state) {
    const int first = next;
    // Every pass writes a text not written before: a write that leaves a
    // row as it was costs SQLite nothing, which would flatter whichever side
    // came second.
    auto freshText = [&passes] { return "pass " + std::to_string(++passes); };

    bool ok = true;
    auto viaRecord = [&] {
      const auto start = Clock::now();
      const std::string text = freshText();
      if (batched) db->Execute("BEGIN", done);
      for (int i = 0; i < kRowsPerHalf; ++i) ok = recordWork(record, (first + i) % kRows + 1, text) && ok;
      if (batched) db->Execute("COMMIT", done);
      recordTime += Clock::now() - start;
    };
    auto viaStatements = [&] {
      const auto start = Clock::now();
      const std::string text = freshText();
      if (batched) sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
      for (int i = 0; i < kRowsPerHalf; ++i) {
        const int k = (first + i) % kRows + 1;
        sqlite3_bind_int(select, 1, k);
        if (sqlite3_step(select) == SQLITE_ROW) readRow(select, row);
        sqlite3_reset(select);
        sqlite3_bind_text(update, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(update, 2, k);
        ok = sqlite3_step(update) == SQLITE_DONE && ok;
        sqlite3_reset(update);
      }
      if (batched) ok = sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
      rawTime += Clock::now() - start;
    };
    // Each goes first once per iteration, so neither always meets the file
    // as the other left it.
    viaRecord();
    viaStatements();
    viaStatements();
    viaRecord();
    if (!ok) {
      state.SkipWithError("a row was not written");
      break;
    }

    next = (first + kRowsPerIteration) % kRows;
    rows += kRowsPerIteration;
  }
  const double recordUs = std::chrono::duration<double, std::micro>(recordTime).count() / static_cast<double>(rows);
  const double rawUs = std::chrono::duration<double, std::micro>(rawTime).count() / static_cast<double>(rows);
  state.counters["record_us"] = recordUs;
  state.counters["raw_us"] = rawUs;
  state.counters["ratio"] = rawUs > 0 ? recordUs / rawUs : 0.0;
  state.SetItemsProcessed(rows * 2);

  sqlite3_finalize(select);
  sqlite3_finalize(update);
  sqlite3_close(raw);
  db->Close(done);
  fs::remove(file);
}

void BM_GlobalRecord(benchmark::State& state) {
  BM_RecordVersusRawStatements<qs::elec::GlobalRecord>(state, "tblGlobal", "ixGlobal", "sText");
}
BENCHMARK(BM_GlobalRecord)->ArgName("commit")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_CircuitRecord(benchmark::State& state) {
  BM_RecordVersusRawStatements<qs::elec::CircuitRecord>(state, "tblCircuit", "ixCircuit", "sHrNote");
}
BENCHMARK(BM_CircuitRecord)->ArgName("commit")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
