#include "repair.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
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

// Looks up the first row with a key from `from` on: SQLITE_ROW (key set),
// SQLITE_DONE (no more rows) or the error a damaged page gives. Finding where
// reading can resume takes up to 126 lookups, so the statement is prepared once.
class Probe {
 public:
  Probe(sqlite3* db, const std::string& table) {
    prepared_ = sqlite3_prepare_v2(db, ("SELECT rowid FROM " + quoteName(table) + " WHERE rowid >= ?1 ORDER BY rowid LIMIT 1").c_str(),
                                   -1, &stmt_, nullptr);
  }
  ~Probe() { sqlite3_finalize(stmt_); }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  int operator()(std::int64_t from, std::int64_t& key) {
    if (prepared_ != SQLITE_OK) return prepared_;
    sqlite3_reset(stmt_);
    sqlite3_bind_int64(stmt_, 1, from);
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) key = sqlite3_column_int64(stmt_, 0);
    // The read transaction of this lookup ends here, as it did when each
    // lookup had a statement of its own.
    sqlite3_reset(stmt_);
    return rc;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int prepared_ = SQLITE_OK;
};

// Reading from key `from` failed. The smallest bound past it from which
// rows can be read again (a read seeks its starting key, so a key on a
// damaged page fails and the first key of the next good page works); false
// when there is none.
bool resumePoint(Probe& probe, std::int64_t from, std::int64_t& resume) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t failing = 0;
  std::int64_t step = 1;
  std::int64_t key = 0;
  for (;;) {
    if (from > kMax - step) return false;
    const int rc = probe(from + step, key);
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
    const int rc = probe(from + mid, key);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
      working = mid;
    } else {
      failing = mid;
    }
  }
  resume = from + working;
  return true;
}

constexpr std::int64_t kNoKey = std::numeric_limits<std::int64_t>::min();

struct CopyResult {
  long copied = 0;
  // Key ranges on pages that could not be read: (last key copied before,
  // first key read again).
  std::vector<std::pair<std::int64_t, std::int64_t>> lost;
  // Rows whose key could be read but not their values, or whose values
  // break the table's rules.
  std::vector<std::int64_t> lostRows;
  bool unreadableEnd = false;
  std::int64_t lastRead = kNoKey;
};

// A value the damaged file hands back that the fresh table refuses: the
// row is lost, the copy goes on.
bool refusedRow(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
      return true;
    default:
      return false;
  }
}

// Copies the rows of table in key order. Every pass of the loop starts at a
// key beyond the one the previous pass started at, so the copy always ends:
// a failed read gives up either the one row whose values cannot be read or
// the keys of the page that cannot be.
// maxSteps bounds the rows read: a file cannot hold more, and a damaged
// tree of pages that lead back to each other would never end.
CopyResult copyRows(sqlite3* from, sqlite3* to, const std::string& table, std::int64_t maxSteps, int& writeError) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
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
  Probe probe(from, table);
  // The smallest key not copied or given up yet.
  std::int64_t next = kNoKey;
  bool more = prepared == SQLITE_OK;
  result.unreadableEnd = !more;
  while (more) {
    sqlite3_reset(read);
    sqlite3_bind_int64(read, 1, next);
    int rc = SQLITE_OK;
    bool reachedLastKey = false;
    while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
      if (--maxSteps < 0) break;
      const std::int64_t key = sqlite3_column_int64(read, 0);
      // A damaged page may hand keys back out of order: one already passed
      // is never copied a second time.
      if (key < next) continue;
      for (int i = firstRead; i <= count; ++i) sqlite3_bind_value(insert, i - firstRead + 1, sqlite3_column_value(read, i));
      const int written = sqlite3_step(insert);
      sqlite3_reset(insert);
      if (written == SQLITE_DONE) {
        result.lastRead = key;
        ++result.copied;
      } else if (refusedRow(sqlite3_errcode(to))) {
        result.lostRows.push_back(key);
      } else {
        writeError = sqlite3_errcode(to);
        more = false;
        break;
      }
      if (key == kMax) {
        reachedLastKey = true;
        break;
      }
      next = key + 1;
    }
    if (!more || rc == SQLITE_DONE || reachedLastKey) break;
    if (maxSteps < 0) {
      result.unreadableEnd = true;
      break;
    }
    // The read failed at or after next. When the key there still reads,
    // only that row's values are damaged: it alone is lost.
    std::int64_t key = 0;
    const int probed = probe(next, key);
    if (probed == SQLITE_ROW && key >= next) {
      // A damaged page may also have hidden the keys before it.
      if (key > next) result.lost.emplace_back(result.lastRead, key);
      result.lostRows.push_back(key);
      if (key == kMax) break;
      next = key + 1;
      continue;
    }
    std::int64_t resume = 0;
    if (probed == SQLITE_DONE || !resumePoint(probe, next, resume) || resume <= next) {
      result.unreadableEnd = true;
      break;
    }
    result.lost.emplace_back(result.lastRead, resume);
    next = resume;
  }
  sqlite3_finalize(read);
  sqlite3_finalize(insert);
  return result;
}

std::string keyText(std::int64_t key) { return key == kNoKey ? std::string("the start") : "key " + std::to_string(key); }

// A free name for the damaged file: "<file>.damaged", then numbered.
std::string keepName(const std::string& path) {
  std::error_code ec;
  std::string name = path + ".damaged";
  for (int n = 2; fs::exists(name, ec); ++n) name = path + ".damaged" + std::to_string(n);
  return name;
}

// The damaged file's record of the highest key each table ever gave out,
// as far as it can be read.
std::map<std::string, std::int64_t> keySequences(sqlite3* db) {
  std::map<std::string, std::int64_t> out;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name, seq FROM sqlite_sequence", -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      if (name != nullptr) out[name] = sqlite3_column_int64(stmt, 1);
    }
  }
  sqlite3_finalize(stmt);
  return out;
}

bool syncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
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
    // A file cut short claims more pages than it has, which otherwise
    // refuses every read; with this the pages it still has can be read.
    run(from.db, "PRAGMA writable_schema = ON");
    std::vector<SchemaEntry> schema;
    {
      sqlite3_stmt* stmt = nullptr;
      int rc = sqlite3_prepare_v2(from.db,
                                  "SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL "
                                  "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid",
                                  -1, &stmt, nullptr);
      while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        auto text = [&](int i) {
          const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
          return std::string(t != nullptr ? t : "");
        };
        schema.push_back({text(0), text(1), text(2)});
        rc = SQLITE_OK;
      }
      sqlite3_finalize(stmt);
      if (rc != SQLITE_DONE) {
        error = {kDamaged, "The list of tables of '" + path + "' cannot be read; the file cannot be repaired."};
        return false;
      }
    }
    const std::map<std::string, std::int64_t> sequences = keySequences(from.db);
    // Every row takes at least a few bytes of the file.
    const std::int64_t maxRows = static_cast<std::int64_t>(fs::file_size(path, ec) / 4) + 1000;
    Connection to;
    int writeError = SQLITE_OK;
    if (sqlite3_open_v2(fresh.c_str(), &to.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        run(to.db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN") != SQLITE_OK) {
      writeError = sqlite3_errcode(to.db);
      schema.clear();
    }
    // The highest key each table has given out: no key of a row that was
    // lost, or deleted before, is given to a new row.
    std::map<std::string, std::int64_t> highest = sequences;
    for (const SchemaEntry& e : schema) {
      if (e.type != "table") continue;
      if (run(to.db, e.sql) != SQLITE_OK) {
        report += e.name + ": its definition is damaged; the table is left out.\n";
        continue;
      }
      const CopyResult copied = copyRows(from.db, to.db, e.name, maxRows, writeError);
      if (writeError != SQLITE_OK) break;
      std::int64_t& high = highest[e.name];
      high = std::max(high, copied.lastRead);
      report += e.name + ": " + std::to_string(copied.copied) + " rows";
      for (const auto& [after, resume] : copied.lost) {
        report += "; rows after " + keyText(after) + " and before key " + std::to_string(resume) + " lost";
        high = std::max(high, resume - 1);
      }
      for (const std::int64_t key : copied.lostRows) {
        report += "; row of key " + std::to_string(key) + " unreadable";
        high = std::max(high, key);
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
      // Tables that give out keys in sequence go on where the damaged file
      // left off, empty ones too.
      for (const SchemaEntry& e : schema) {
        if (e.type != "table" || upperCase(e.sql).find("AUTOINCREMENT") == std::string::npos) continue;
        const auto high = highest.find(e.name);
        if (high == highest.end() || high->second <= 0) continue;
        sqlite3_stmt* raise = nullptr;
        if (sqlite3_prepare_v2(to.db,
                               "INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 WHERE NOT EXISTS "
                               "(SELECT 1 FROM sqlite_sequence WHERE name = ?1 AND seq >= ?2)",
                               -1, &raise, nullptr) == SQLITE_OK) {
          sqlite3_bind_text(raise, 1, e.name.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_int64(raise, 2, high->second);
          sqlite3_step(raise);
        }
        sqlite3_finalize(raise);
        run(to.db, "DELETE FROM sqlite_sequence WHERE rowid NOT IN (SELECT max(rowid) FROM sqlite_sequence GROUP BY name)");
      }
    }
    if (writeError == SQLITE_OK && run(to.db, "COMMIT") != SQLITE_OK) writeError = sqlite3_errcode(to.db);
    if (writeError != SQLITE_OK) {
      error = errorFromSqlite(writeError, to.db);
    } else {
      rebuilt = true;
    }
  }
  // The rebuilt file is on the disk before it takes the damaged one's
  // place, and at every moment the file's name holds either the damaged
  // file, untouched, or the whole rebuilt one.
  if (rebuilt && !syncFile(fresh)) {
    error = {kDiskOrNetwork, "Disk or network error."};
    rebuilt = false;
  }
  if (!rebuilt) {
    fs::remove(fresh, ec);
    return false;
  }
  const std::string kept = keepName(path);
  fs::create_hard_link(path, kept, ec);
  if (ec) {
    ec.clear();
    fs::copy_file(path, kept, ec);
  }
  if (ec) {
    error = {kDiskOrNetwork, "Disk or network error: the damaged file cannot be kept as '" + kept + "'."};
    fs::remove(kept, ec);
    fs::remove(fresh, ec);
    return false;
  }
  // A journal left beside the damaged file goes with it, so that it can
  // never be played into the rebuilt one.
  for (const char* companion : {"-journal", "-wal", "-shm"}) {
    if (!fs::exists(path + companion, ec)) continue;
    fs::rename(path + companion, kept + companion, ec);
    if (ec) {
      error = {kDiskOrNetwork, "Disk or network error: the journal '" + path + companion + "' cannot be moved."};
      fs::remove(fresh, ec);
      return false;
    }
  }
  fs::rename(fresh, path, ec);
  if (ec) {
    error = {kDiskOrNetwork, "Disk or network error: the rebuilt file cannot replace '" + path + "'."};
    fs::remove(fresh, ec);
    return false;
  }
  syncFile(fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path().string());
  report += "The damaged file is kept as '" + kept + "'.";
  return true;
}

}  // namespace qs::dbserver
