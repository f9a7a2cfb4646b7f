#include "repair.h"

#include <filesystem>
#include <limits>
#include <vector>

namespace qs::dbserver {

namespace fs = std::filesystem;

namespace {

struct SchemaEntry {
  std::string type;
  std::string name;
  std::string sql;
};

class Connection {
 public:
  ~Connection() {
    if (db != nullptr) sqlite3_close_v2(db);
  }
  sqlite3* db = nullptr;
};

int run(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

// The first row with a key from `from` on: SQLITE_ROW (key set),
// SQLITE_DONE (no more rows) or the error a damaged page gives.
int probe(sqlite3* db, const std::string& table, std::int64_t from, std::int64_t& key) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, ("SELECT rowid FROM " + quoteName(table) + " WHERE rowid >= ?1 ORDER BY rowid LIMIT 1").c_str(),
                              -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_int64(stmt, 1, from);
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) key = sqlite3_column_int64(stmt, 0);
  }
  sqlite3_finalize(stmt);
  return rc;
}

// After a read failed past key last, the smallest key from which rows can
// be read again (a read seeks its starting key, so a key on a damaged page
// fails and the first key of the next good page works); false when there
// is none.
bool resumePoint(sqlite3* db, const std::string& table, std::int64_t last, std::int64_t& resume) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t failing = 0;
  std::int64_t step = 1;
  std::int64_t key = 0;
  for (;;) {
    if (last > kMax - step) return false;
    const int rc = probe(db, table, last + step, key);
    if (rc == SQLITE_DONE) return false;
    if (rc == SQLITE_ROW) break;
    failing = step;
    if (step > kMax / 2) return false;
    step *= 2;
  }
  // Narrow down to the first bound that reads, so that few good rows are
  // passed over.
  std::int64_t working = step;
  while (working - failing > 1) {
    const std::int64_t mid = failing + (working - failing) / 2;
    const int rc = probe(db, table, last + mid, key);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
      working = mid;
    } else {
      failing = mid;
    }
  }
  resume = last + working;
  return true;
}

struct CopyResult {
  long copied = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> lost;  // (last good key, next key read)
  bool unreadableEnd = false;
  std::int64_t lastRead = std::numeric_limits<std::int64_t>::min();
};

CopyResult copyRows(sqlite3* from, sqlite3* to, const std::string& table, int& writeError) {
  CopyResult result;
  writeError = SQLITE_OK;
  // Keys travel as they were, so references to them stay valid: the row id
  // goes explicitly unless a column (the INTEGER PRIMARY KEY) already is it.
  std::vector<std::string> names;
  int keyColumns = 0;
  bool integerKey = false;
  {
    sqlite3_stmt* info = nullptr;
    sqlite3_prepare_v2(to, "SELECT name, pk, upper(type) FROM pragma_table_info(?1) ORDER BY cid", -1, &info, nullptr);
    sqlite3_bind_text(info, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(info) == SQLITE_ROW) {
      names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info, 0)));
      if (sqlite3_column_int(info, 1) > 0) {
        ++keyColumns;
        integerKey = std::string(reinterpret_cast<const char*>(sqlite3_column_text(info, 2))) == "INTEGER";
      }
    }
    sqlite3_finalize(info);
  }
  const bool explicitRowid = !(keyColumns == 1 && integerKey);
  std::string columns = explicitRowid ? "rowid" : "";
  std::string values = explicitRowid ? "?" : "";
  for (const std::string& n : names) {
    columns += (columns.empty() ? "" : ", ") + quoteName(n);
    values += values.empty() ? "?" : ", ?";
  }
  const int count = static_cast<int>(names.size());
  const int firstRead = explicitRowid ? 0 : 1;
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(to, ("INSERT INTO " + quoteName(table) + " (" + columns + ") VALUES (" + values + ")").c_str(), -1,
                         &insert, nullptr) != SQLITE_OK) {
    writeError = sqlite3_errcode(to);
    return result;
  }
  sqlite3_stmt* read = nullptr;
  const int prepared = sqlite3_prepare_v2(
      from, ("SELECT rowid, * FROM " + quoteName(table) + " WHERE rowid >= ?1 ORDER BY rowid").c_str(), -1, &read, nullptr);
  std::int64_t last = std::numeric_limits<std::int64_t>::min();
  std::int64_t start = last;
  bool more = prepared == SQLITE_OK;
  result.unreadableEnd = !more;
  while (more) {
    sqlite3_reset(read);
    sqlite3_bind_int64(read, 1, start);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
      for (int i = firstRead; i <= count; ++i) sqlite3_bind_value(insert, i - firstRead + 1, sqlite3_column_value(read, i));
      const int written = sqlite3_step(insert);
      sqlite3_reset(insert);
      if (written != SQLITE_DONE) {
        writeError = sqlite3_errcode(to);
        more = false;
        break;
      }
      last = sqlite3_column_int64(read, 0);
      result.lastRead = last;
      ++result.copied;
    }
    if (!more || rc == SQLITE_DONE) break;
    std::int64_t resume = 0;
    if (!resumePoint(from, table, last, resume)) {
      result.unreadableEnd = true;
      break;
    }
    result.lost.emplace_back(last, resume);
    start = resume;
  }
  sqlite3_finalize(read);
  sqlite3_finalize(insert);
  return result;
}

std::string keyText(std::int64_t key) {
  return key == std::numeric_limits<std::int64_t>::min() ? std::string("the start") : "key " + std::to_string(key);
}

// A free name for the damaged file: "<file>.damaged", then numbered.
std::string keepName(const std::string& path) {
  std::error_code ec;
  std::string name = path + ".damaged";
  for (int n = 2; fs::exists(name, ec); ++n) name = path + ".damaged" + std::to_string(n);
  return name;
}

}  // namespace

bool repairDatabase(const std::string& path, std::string& report, DbError& error) {
  report.clear();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    error = {kFileNotFound, "Could not find file '" + path + "'."};
    return false;
  }
  const std::string fresh = path + ".rebuilding";
  fs::remove(fresh, ec);
  bool rebuilt = false;
  {
    Connection from;
    if (sqlite3_open_v2(path.c_str(), &from.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      error = errorFromSqlite(sqlite3_errcode(from.db), from.db);
      return false;
    }
    std::vector<SchemaEntry> schema;
    {
      sqlite3_stmt* stmt = nullptr;
      int rc = sqlite3_prepare_v2(from.db,
                                  "SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL "
                                  "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid",
                                  -1, &stmt, nullptr);
      while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        auto text = [&](int i) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))); };
        schema.push_back({text(0), text(1), text(2)});
        rc = SQLITE_OK;
      }
      sqlite3_finalize(stmt);
      if (rc != SQLITE_DONE) {
        error = {kDamaged, "The list of tables of '" + path + "' cannot be read; the file cannot be repaired."};
        return false;
      }
    }
    Connection to;
    int writeError = SQLITE_OK;
    if (sqlite3_open_v2(fresh.c_str(), &to.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        run(to.db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN") != SQLITE_OK) {
      writeError = sqlite3_errcode(to.db);
      schema.clear();
    }
    for (const SchemaEntry& e : schema) {
      if (e.type != "table") continue;
      if (run(to.db, e.sql) != SQLITE_OK) {
        report += e.name + ": its definition is damaged; the table is left out.\n";
        continue;
      }
      const CopyResult copied = copyRows(from.db, to.db, e.name, writeError);
      if (writeError != SQLITE_OK) break;
      report += e.name + ": " + std::to_string(copied.copied) + " rows";
      for (const auto& [after, resume] : copied.lost) {
        report += "; rows after " + keyText(after) + " and before key " + std::to_string(resume) + " lost";
      }
      if (copied.unreadableEnd) report += "; rows after " + keyText(copied.lastRead) + " unreadable";
      report += ".\n";
    }
    if (writeError == SQLITE_OK) {
      for (const SchemaEntry& e : schema) {
        if (e.type == "table") continue;
        if (run(to.db, e.sql) != SQLITE_OK) {
          report += e.name + ": " + sqlite3_errmsg(to.db) + "; left out.\n";
        }
      }
    }
    if (writeError == SQLITE_OK && run(to.db, "COMMIT") != SQLITE_OK) writeError = sqlite3_errcode(to.db);
    if (writeError != SQLITE_OK) {
      error = errorFromSqlite(writeError, to.db);
    } else {
      rebuilt = true;
    }
  }
  if (!rebuilt) {
    fs::remove(fresh, ec);
    return false;
  }
  const std::string kept = keepName(path);
  fs::rename(path, kept, ec);
  if (ec) {
    error = {kDiskOrNetwork, "Disk or network error."};
    fs::remove(fresh, ec);
    return false;
  }
  for (const char* companion : {"-journal", "-wal", "-shm"}) {
    std::error_code ignored;
    if (fs::exists(path + companion, ignored)) fs::rename(path + companion, kept + companion, ignored);
  }
  fs::rename(fresh, path, ec);
  if (ec) {
    fs::rename(kept, path, ec);
    error = {kDiskOrNetwork, "Disk or network error."};
    return false;
  }
  report += "The damaged file is kept as '" + kept + "'.";
  return true;
}

}  // namespace qs::dbserver
