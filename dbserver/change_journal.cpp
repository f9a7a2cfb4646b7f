// The pre-update hook needs these declarations, which sqlite3.h keeps
// behind its compile-time option; the library Debian ships has the hook.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "change_journal.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace qs::dbserver {

namespace {

using com::SafeArray;
using com::Variant;

struct RowKey {
  const std::string* file;
  std::string table;
  sqlite3_int64 rowid;
  bool operator<(const RowKey& o) const {
    return std::tie(*file, table, rowid) < std::tie(*o.file, o.table, o.rowid);
  }
};

struct Noting {
  bool on = false;
  // Each row's state before its first change, in the order rows were first
  // changed.
  std::map<RowKey, size_t> seen;
  SafeArray rows;
};

// One process notes one command at a time, over all its connections.
Noting& noting() {
  static Noting state;
  return state;
}

// The canonical names of the files connections were opened on; a hook's
// argument points at one of them for as long as the process runs.
const std::string* internedPath(const std::string& path) {
  static std::set<std::string> paths;
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  return &*paths.insert(ec ? path : canonical.string()).first;
}

Variant variantOfValue(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return Variant::i8(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return Variant::r8(sqlite3_value_double(v));
    case SQLITE_TEXT:
      return Variant::string(std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                         static_cast<size_t>(sqlite3_value_bytes(v))));
    case SQLITE_BLOB: {
      SafeArray bytes;
      const auto* data = static_cast<const unsigned char*>(sqlite3_value_blob(v));
      const int n = sqlite3_value_bytes(v);
      for (int i = 0; i < n; ++i) bytes.push_back(Variant::byte(data[i]));
      return Variant::array(std::move(bytes));
    }
    default: return Variant::null();
  }
}

void noteRow(const std::string* file, const char* table, sqlite3_int64 rowid, Variant before) {
  Noting& n = noting();
  RowKey key{file, table, rowid};
  if (n.seen.count(key) != 0) return;
  n.seen.emplace(key, n.rows.size());
  n.rows.push_back(Variant::array({Variant::string(*file), Variant::string(table), Variant::i8(rowid), std::move(before)}));
}

void preUpdate(void* arg, sqlite3* db, int op, const char* database, const char* table, sqlite3_int64 oldRowid,
               sqlite3_int64 newRowid) {
  if (!noting().on) return;
  // Only the file's own tables: not temporary or attached ones, and not
  // SQLite's bookkeeping (key counters must never go back).
  if (std::strcmp(database, "main") != 0 || std::strncmp(table, "sqlite_", 7) == 0) return;
  const auto* file = static_cast<const std::string*>(arg);
  if (op == SQLITE_INSERT) {
    noteRow(file, table, newRowid, Variant::null());
    return;
  }
  SafeArray values;
  const int count = sqlite3_preupdate_count(db);
  for (int i = 0; i < count; ++i) {
    sqlite3_value* v = nullptr;
    values.push_back(sqlite3_preupdate_old(db, i, &v) == SQLITE_OK && v != nullptr ? variantOfValue(v)
                                                                                    : Variant::null());
  }
  noteRow(file, table, oldRowid, Variant::array(std::move(values)));
  // An update that gives the row a new key leaves the new key empty before.
  if (op == SQLITE_UPDATE && newRowid != oldRowid) noteRow(file, table, newRowid, Variant::null());
}

std::string quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool bindValue(sqlite3_stmt* stmt, int index, const Variant& v) {
  if (v.isArray()) {
    std::string bytes;
    for (const Variant& b : v.items()) bytes += static_cast<char>(b.integer());
    return sqlite3_bind_blob(stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
  }
  if (v.type() == com::VT_I8) return sqlite3_bind_int64(stmt, index, v.integer()) == SQLITE_OK;
  return bindVariant(stmt, index, v);
}

class Connection {
 public:
  Connection(const std::string& path, int busyTimeoutMs) {
    rc_ = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc_ == SQLITE_OK) sqlite3_busy_timeout(db_, busyTimeoutMs);
  }
  ~Connection() { sqlite3_close_v2(db_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  int status() const { return rc_; }
  sqlite3* get() const { return db_; }

  int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

  // Runs one statement with values bound in order.
  int run(const std::string& sql, const std::vector<Variant>& values) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
    for (size_t i = 0; rc == SQLITE_OK && i < values.size(); ++i) {
      if (!bindValue(stmt, static_cast<int>(i + 1), values[i])) rc = SQLITE_MISMATCH;
    }
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
  }

  // A row's values in column order, or NULL when there is no such row.
  int current(const std::string& table, const Variant& rowid, Variant& state) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, ("SELECT * FROM " + quoted(table) + " WHERE rowid = ?").c_str(), -1, &stmt, nullptr);
    if (rc == SQLITE_OK && !bindValue(stmt, 1, rowid)) rc = SQLITE_MISMATCH;
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    state = Variant::null();
    if (rc == SQLITE_ROW) {
      SafeArray values;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) values.push_back(variantOfValue(sqlite3_column_value(stmt, i)));
      state = Variant::array(std::move(values));
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  // The column names of a table in their order; empty when it has none.
  std::vector<std::string> columns(const std::string& table) {
    std::vector<std::string> names;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, ("PRAGMA table_info(" + quoted(table) + ")").c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    }
    sqlite3_finalize(stmt);
    return names;
  }

 private:
  sqlite3* db_ = nullptr;
  int rc_ = SQLITE_OK;
};

// Writes the rows of one file back; the first failure stops and rolls back.
int restoreFile(Connection& c, const std::vector<const SafeArray*>& rows, SafeArray& replaced, std::string& what) {
  int rc = c.exec("BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return rc;
  std::map<std::string, std::vector<std::string>> columns;
  SafeArray was;
  for (const SafeArray* row : rows) {
    const std::string& table = (*row)[1].text();
    const Variant& rowid = (*row)[2];
    const Variant& before = (*row)[3];
    Variant now;
    rc = c.current(table, rowid, now);
    if (rc == SQLITE_OK) {
      was.push_back(Variant::array({(*row)[0], (*row)[1], rowid, std::move(now)}));
      rc = c.run("DELETE FROM " + quoted(table) + " WHERE rowid = ?", {rowid});
    }
    if (rc == SQLITE_OK && before.isArray()) {
      auto found = columns.find(table);
      if (found == columns.end()) found = columns.emplace(table, c.columns(table)).first;
      const std::vector<std::string>& names = found->second;
      if (names.size() != before.items().size()) {
        what = "the table " + table + " no longer has the columns it had";
        rc = SQLITE_SCHEMA;
      } else {
        std::string sql = "INSERT INTO " + quoted(table) + " (rowid";
        std::string marks = "?";
        for (const std::string& n : names) {
          sql += ", " + quoted(n);
          marks += ", ?";
        }
        std::vector<Variant> values{rowid};
        values.insert(values.end(), before.items().begin(), before.items().end());
        rc = c.run(sql + ") VALUES (" + marks + ")", values);
      }
    }
    if (rc != SQLITE_OK) break;
  }
  if (rc == SQLITE_OK) rc = c.exec("COMMIT");
  if (rc != SQLITE_OK) {
    c.exec("ROLLBACK");
    return rc;
  }
  replaced.insert(replaced.end(), std::make_move_iterator(was.begin()), std::make_move_iterator(was.end()));
  return rc;
}

}  // namespace

void watchConnection(sqlite3* db, const std::string& path) {
  sqlite3_preupdate_hook(db, preUpdate, const_cast<std::string*>(internedPath(path)));
}

void beginNotingChanges() {
  Noting& n = noting();
  n.seen.clear();
  n.rows.clear();
  n.on = true;
}

Variant endNotingChanges() {
  Noting& n = noting();
  n.on = false;
  n.seen.clear();
  return Variant::array(std::move(n.rows));
}

bool restoreChanges(const Variant& changes, Variant& replaced, int busyTimeoutMs, DbError& error) {
  SafeArray was;
  replaced = Variant::array({});
  if (!changes.isArray()) return true;
  // Files in the order first met; within a file the rows in any order, as
  // each row is written whole.
  std::vector<std::pair<std::string, std::vector<const SafeArray*>>> files;
  for (const Variant& item : changes.items()) {
    if (!item.isArray() || item.items().size() != 4) continue;
    const std::string& file = item.items()[0].text();
    auto it = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == file; });
    if (it == files.end()) it = files.insert(files.end(), {file, {}});
    it->second.push_back(&item.items());
  }
  bool ok = true;
  for (const auto& [file, rows] : files) {
    Connection c(file, busyTimeoutMs);
    std::string what;
    int rc = c.status();
    if (rc == SQLITE_OK) rc = restoreFile(c, rows, was, what);
    if (rc != SQLITE_OK) {
      error = errorFromSqlite(rc, c.get());
      error.description = "The rows of '" + file + "' could not be put back: " +
                          (what.empty() ? error.description : what);
      ok = false;
    }
  }
  replaced = Variant::array(std::move(was));
  return ok;
}

}  // namespace qs::dbserver
