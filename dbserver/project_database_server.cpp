#include "project_database_server.h"

#include "change_journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "repair.h"

namespace qs::dbserver {

using com::HRESULT;
using com::S_OK;
using com::Variant;

namespace {

constexpr const char* kUnknownInterfaceId = "{00000000-0000-0000-C000-000000000046}";
constexpr short kTrue = -1;
constexpr long kDone = -1;
constexpr long kAlreadyExists = 3204;
// One component is never called from two threads at once (its own state is
// not guarded either), so its connection does without SQLite's locking of
// every call.
constexpr int kConnectionThreading = SQLITE_OPEN_NOMUTEX;

// How long a call waits for a file another process holds locked before it
// reports a disk or network error. QS_DB_BUSY_TIMEOUT_MS overrides it.
int busyTimeoutFromEnvironment() {
  if (const char* text = std::getenv("QS_DB_BUSY_TIMEOUT_MS")) {
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    if (end != text && ms >= 0 && ms <= 600000) return static_cast<int>(ms);
  }
  return 5000;
}

bool fileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

ProjectDatabaseServer::ProjectDatabaseServer() : busyTimeoutMs_(busyTimeoutFromEnvironment()) {}

ProjectDatabaseServer::~ProjectDatabaseServer() { closeFile(); }

long ProjectDatabaseServer::AddRef() { return ++refs_; }

long ProjectDatabaseServer::Release() {
  const long left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT ProjectDatabaseServer::QueryInterface(const std::string& interfaceId, void** out) {
  if (out == nullptr) return com::E_INVALIDARG;
  *out = nullptr;
  if (interfaceId == com::kProjectDatabaseInterfaceId || interfaceId == kUnknownInterfaceId) {
    *out = static_cast<com::IProjectDatabase*>(this);
  } else if (interfaceId == com::kProjectDatabaseToolsInterfaceId) {
    *out = static_cast<com::IProjectDatabaseTools*>(this);
  } else if (interfaceId == com::kProjectDatabaseJournalInterfaceId) {
    *out = static_cast<com::IProjectDatabaseJournal*>(this);
  } else {
    return com::E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// --- errors --------------------------------------------------------------------------

void ProjectDatabaseServer::fail(long number, std::string description) {
  pending_ = true;
  last_ = {number, std::move(description)};
}

void ProjectDatabaseServer::failSqlite(int rc) {
  // A failed statement may have rolled back the transaction it was part of.
  mayWrite();
  DbError e = errorFromSqlite(rc, db_);
  fail(e.number, std::move(e.description));
}

bool ProjectDatabaseServer::requireOpen() {
  if (db_ != nullptr) return true;
  fail(kNoDatabase, "No database is open.");
  return false;
}

bool ProjectDatabaseServer::requireTable() {
  if (!requireOpen()) return false;
  if (cursor_ != nullptr) return true;
  fail(kTableNotFound, "No table is current.");
  return false;
}

bool ProjectDatabaseServer::requireRow() {
  if (!requireTable()) return false;
  if (cursor_->onRow()) return true;
  fail(kNoCurrentRow, "No current record.");
  return false;
}

HRESULT ProjectDatabaseServer::LastError(long& number, std::string& description) {
  number = last_.number;
  description = last_.description;
  pending_ = false;
  return S_OK;
}

HRESULT ProjectDatabaseServer::ErrorPending(long& pending) {
  pending = pending_ ? kDone : 0;
  return S_OK;
}

// --- files -----------------------------------------------------------------------------

ProjectDatabaseServer::OpenResult ProjectDatabaseServer::openFile(const std::string& path, bool readOnly,
                                                                  bool check) {
  closeFile();
  if (!fileExists(path)) {
    fail(kFileNotFound, "Could not find file '" + path + "'.");
    return OpenResult::Failed;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db,
                           (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | kConnectionThreading, nullptr);
  if (rc != SQLITE_OK) {
    DbError e = errorFromSqlite(rc, db);
    sqlite3_close_v2(db);
    if (isDamage(rc)) {
      fail(kDamaged, "The database file '" + path + "' is damaged and must be repaired.");
      return OpenResult::Damaged;
    }
    fail(e.number, e.description);
    return OpenResult::Failed;
  }
  sqlite3_busy_timeout(db, busyTimeoutMs_);
  sqlite3_extended_result_codes(db, 1);
  watchConnection(db, path);
  db_ = db;
  path_ = path;
  statements_ = std::make_unique<StatementCache>(db_);

  // A file that is no database fails on its first read; a damaged one fails
  // the check (or the read).
  bool damaged = false;
  const char* probe = check ? "PRAGMA integrity_check" : "SELECT count(*) FROM sqlite_schema";
  sqlite3_stmt* stmt = nullptr;
  rc = sqlite3_prepare_v2(db_, probe, -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW && check) {
      const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      damaged = verdict == nullptr || std::string(verdict) != "ok";
    }
    if (rc == SQLITE_ROW) rc = SQLITE_OK;
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_OK && !isDamage(rc)) {
    failSqlite(rc);
    closeFile();
    return OpenResult::Failed;
  }
  if (damaged || rc != SQLITE_OK) {
    closeFile();
    fail(kDamaged, "The database file '" + path + "' is damaged and must be repaired.");
    return OpenResult::Damaged;
  }
  schemaSeen_ = schemaVersion();
  return OpenResult::Open;
}

void ProjectDatabaseServer::closeFile() {
  mayWrite();
  forgetTables();
  cursor_ = nullptr;
  cursors_.clear();
  statements_.reset();
  schemaSeen_ = -1;
  schemaChangedInTransaction_ = false;
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
  path_.clear();
}

HRESULT ProjectDatabaseServer::Open(const std::string& path, short, short, std::string& status) {
  clearPending();
  switch (openFile(path, false, true)) {
    case OpenResult::Open:
      status = "OPEN";
      break;
    case OpenResult::Damaged:
      status = "*REPAIR*";
      break;
    case OpenResult::Failed:
      status.clear();
      break;
  }
  return S_OK;
}

HRESULT ProjectDatabaseServer::OpenOther(const std::string& path, short& readOnly, long& done) {
  clearPending();
  // A file without write permission bits is read-only even for a user the
  // system would let write it.
  struct stat info {};
  const bool writable = ::access(path.c_str(), W_OK) == 0 && ::stat(path.c_str(), &info) == 0 &&
                        (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  readOnly = writable ? 0 : kTrue;
  done = openFile(path, !writable, false) == OpenResult::Open ? kDone : 0;
  return S_OK;
}

HRESULT ProjectDatabaseServer::IsOpen(long& open) {
  open = db_ != nullptr ? kDone : 0;
  return S_OK;
}

HRESULT ProjectDatabaseServer::DatabasePath(std::string& path) {
  path = path_;
  return S_OK;
}

HRESULT ProjectDatabaseServer::ReleaseCache(long& result) {
  // The records that used the tables are gone: drop what was kept for them.
  selections_.clear();
  cursor_ = nullptr;
  cursors_.clear();
  if (statements_) statements_->clear();
  result = 0;
  return S_OK;
}

HRESULT ProjectDatabaseServer::Close(long& result) {
  clearPending();
  result = db_ != nullptr ? kDone : 0;
  closeFile();
  return S_OK;
}

HRESULT ProjectDatabaseServer::Create(const std::string& path, long& done) {
  clearPending();
  done = 0;
  closeFile();
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    fail(kAlreadyExists, "The database '" + path + "' already exists.");
    return S_OK;
  }
  sqlite3* db = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | kConnectionThreading, nullptr);
  if (rc != SQLITE_OK) {
    DbError e = errorFromSqlite(rc, db);
    sqlite3_close_v2(db);
    fail(e.number, e.description);
    return S_OK;
  }
  sqlite3_busy_timeout(db, busyTimeoutMs_);
  sqlite3_extended_result_codes(db, 1);
  watchConnection(db, path);
  db_ = db;
  path_ = path;
  statements_ = std::make_unique<StatementCache>(db_);
  schemaSeen_ = schemaVersion();
  done = kDone;
  return S_OK;
}

HRESULT ProjectDatabaseServer::Repair(const std::string& path, std::string& report, long& done) {
  clearPending();
  done = 0;
  mayWrite();
  if (db_ != nullptr && path == path_) closeFile();
  DbError error;
  if (repairDatabase(path, report, error)) {
    done = kDone;
  } else {
    fail(error.number, error.description);
  }
  return S_OK;
}

// --- the rows commands change ---------------------------------------------------------

HRESULT ProjectDatabaseServer::BeginChanges() {
  clearPending();
  beginNotingChanges();
  return S_OK;
}

HRESULT ProjectDatabaseServer::EndChanges(com::Variant& changes) {
  clearPending();
  changes = endNotingChanges();
  return S_OK;
}

HRESULT ProjectDatabaseServer::RestoreChanges(const com::Variant& changes, com::Variant& replaced, long& done) {
  clearPending();
  mayWrite();
  DbError error;
  done = restoreChanges(changes, replaced, busyTimeoutMs_, error) ? kDone : 0;
  if (done == 0) fail(error.number, error.description);
  return S_OK;
}

// --- tables and rows ------------------------------------------------------------------

std::shared_ptr<const TableInfo> ProjectDatabaseServer::tableInfo(const std::string& name, int& rc) {
  rc = SQLITE_OK;
  const std::string key = upperCase(name);
  if (auto found = tables_.find(key); found != tables_.end()) return found->second;
  std::shared_ptr<const TableInfo> info = describeTable(db_, name, rc);
  if (info) tables_[key] = info;
  return info;
}

void ProjectDatabaseServer::forgetTables() {
  selections_.clear();
  tables_.clear();
}

std::int64_t ProjectDatabaseServer::schemaVersion() {
  int rc = SQLITE_OK;
  Statement stmt = statements_->get("PRAGMA schema_version", rc);
  if (!stmt || sqlite3_step(stmt.get()) != SQLITE_ROW) return -1;
  return sqlite3_column_int64(stmt.get(), 0);
}

void ProjectDatabaseServer::afterCallerStatements(bool wrote) {
  const bool inTransaction = sqlite3_get_autocommit(db_) == 0;
  bool forget = false;
  // Only a writing statement changes the schema. The version is not read
  // after the others: after a BEGIN that would start the read transaction
  // the caller deferred.
  if (wrote) {
    const std::int64_t version = schemaVersion();
    if (version < 0 || version != schemaSeen_) {
      forget = true;
      if (inTransaction) schemaChangedInTransaction_ = true;
    }
    schemaSeen_ = version;
  }
  // A rollback (of the transaction or to a savepoint) may take such a
  // change back.
  if (schemaChangedInTransaction_) {
    forget = true;
    if (!inTransaction) {
      schemaChangedInTransaction_ = false;
      schemaSeen_ = schemaVersion();
    }
  }
  if (forget) forgetTables();
}

HRESULT ProjectDatabaseServer::SetTable(const std::string& table, const std::string& indexField, long& done) {
  clearPending();
  done = 0;
  if (!requireOpen()) return S_OK;
  const Selection* selection = nullptr;
  if (auto byTable = selections_.find(table); byTable != selections_.end()) {
    if (auto byIndex = byTable->second.find(indexField); byIndex != byTable->second.end()) {
      selection = &byIndex->second;
    }
  }
  if (selection == nullptr) {
    int rc = SQLITE_OK;
    std::shared_ptr<const TableInfo> info = tableInfo(table, rc);
    if (!info) {
      if (rc != SQLITE_OK) {
        failSqlite(rc);
      } else {
        fail(kTableNotFound, "The table '" + table + "' does not exist.");
      }
      return S_OK;
    }
    // The index is named as the database names it, or after its table
    // ("tblGlobal_sKey" for "sKey"), or is a field of the table.
    std::vector<std::string> columns;
    if (!indexField.empty()) {
      auto index = info->indexes.find(upperCase(indexField));
      if (index == info->indexes.end()) index = info->indexes.find(upperCase(info->name + "_" + indexField));
      if (index != info->indexes.end()) {
        columns = index->second;
      } else if (const int c = info->column(indexField); c >= 0) {
        columns.push_back(info->columns[static_cast<std::size_t>(c)].name);
      } else {
        fail(kIndexNotFound, "'" + indexField + "' is not an index of the table '" + info->name + "'.");
        return S_OK;
      }
    }
    std::unique_ptr<TableCursor>& cursor = cursors_[upperCase(info->name)];
    if (!cursor) cursor = std::make_unique<TableCursor>(db_, *statements_);
    selection = &(selections_[table][indexField] = Selection{std::move(info), std::move(columns), cursor.get()});
  }
  cursor_ = selection->cursor;
  if (const int rc = cursor_->select(selection->table, selection->columns); rc != SQLITE_OK) {
    failSqlite(rc);
    return S_OK;
  }
  done = kDone;
  return S_OK;
}

HRESULT ProjectDatabaseServer::moveAndRead(long count, bool fromFirst, Variant& row, short& found) {
  clearPending();
  found = 0;
  row = Variant();
  if (!requireTable()) return S_OK;
  if (!fromFirst && ((count > 0 && cursor_->afterEnd()) || (count < 0 && cursor_->beforeStart()))) {
    fail(kNoCurrentRow, "No current record.");
    return S_OK;
  }
  bool moved = false;
  int rc = fromFirst ? cursor_->first(moved) : cursor_->move(count, moved);
  if (rc == SQLITE_OK && moved) {
    bool read = false;
    rc = cursor_->readRow(row, read);
    moved = read;
  }
  if (rc != SQLITE_OK) {
    failSqlite(rc);
    return S_OK;
  }
  found = moved ? kTrue : 0;
  return S_OK;
}

HRESULT ProjectDatabaseServer::MoveFirst(Variant& row, short& found) { return moveAndRead(0, true, row, found); }

HRESULT ProjectDatabaseServer::MoveFirstRow(Variant& row, short& found) { return moveAndRead(0, true, row, found); }

HRESULT ProjectDatabaseServer::Move(long count, Variant& row, short& found) {
  return moveAndRead(count, false, row, found);
}

HRESULT ProjectDatabaseServer::AtEnd(short& atEnd) {
  clearPending();
  atEnd = kTrue;
  if (!requireTable()) return S_OK;
  bool result = true;
  if (const int rc = cursor_->atEnd(result); rc != SQLITE_OK) failSqlite(rc);
  atEnd = result ? kTrue : 0;
  return S_OK;
}

HRESULT ProjectDatabaseServer::AtStart(short& atStart) {
  clearPending();
  atStart = kTrue;
  if (!requireTable()) return S_OK;
  bool result = true;
  if (const int rc = cursor_->atStart(result); rc != SQLITE_OK) failSqlite(rc);
  atStart = result ? kTrue : 0;
  return S_OK;
}

HRESULT ProjectDatabaseServer::seekKeys(const std::vector<Variant>& keys, Variant& row, short& found) {
  clearPending();
  found = 0;
  row = Variant();
  if (!requireTable()) return S_OK;
  const std::vector<std::string>& index = cursor_->indexColumns();
  if (index.size() < keys.size()) {
    fail(kNotSupported, index.empty() ? "Seek needs an index: the table is in its natural order."
                                      : "The current index has fewer fields than the seek has keys.");
    return S_OK;
  }
  bool hit = false;
  if (const int rc = cursor_->seek(keys, writes_, row, hit); rc != SQLITE_OK) {
    failSqlite(rc);
    return S_OK;
  }
  found = hit ? kTrue : 0;
  return S_OK;
}

HRESULT ProjectDatabaseServer::Seek(const Variant& key, Variant& row, short& found) {
  return seekKeys({key}, row, found);
}

HRESULT ProjectDatabaseServer::Seek2(const Variant& key1, const Variant& key2, Variant& row, short& found) {
  return seekKeys({key1, key2}, row, found);
}

bool ProjectDatabaseServer::fieldsOf(const Variant& nameValues, std::vector<std::pair<int, Variant>>& fields) {
  const com::SafeArray& items = nameValues.items();
  for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
    const std::string& name = items[i].text();
    const int column = cursor_->table()->column(name);
    if (items[i].type() != com::VT_BSTR || column < 0) {
      fail(kFieldNotFound, "Item '" + name + "' not found in this collection.");
      return false;
    }
    fields.emplace_back(column, items[i + 1]);
  }
  return true;
}

HRESULT ProjectDatabaseServer::AddRow(const Variant& nameValues, short, Variant& row, long& done) {
  clearPending();
  done = 0;
  row = Variant();
  if (!nameValues.isArray()) return com::E_INVALIDARG;
  if (!requireTable()) return S_OK;
  mayWrite();
  std::vector<std::pair<int, Variant>> fields;
  if (!fieldsOf(nameValues, fields)) return S_OK;
  const TableInfo& table = *cursor_->table();
  std::string sql = "INSERT INTO " + quoteName(table.name);
  if (fields.empty()) {
    sql += " DEFAULT VALUES";
  } else {
    std::string names;
    std::string values;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      names += (i ? ", " : "") + quoteName(table.columns[static_cast<std::size_t>(fields[i].first)].name);
      values += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    sql += " (" + names + ") VALUES (" + values + ")";
  }
  // The stored row comes back from the statement itself.
  sql += " RETURNING rowid, *";
  int rc = SQLITE_OK;
  Statement stmt = statements_->get(sql, rc);
  if (!stmt) {
    failSqlite(rc);
    return S_OK;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!bindVariant(stmt.get(), static_cast<int>(i + 1), fields[i].second)) return com::E_INVALIDARG;
  }
  rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW) {
    cursor_->imageOf(stmt.get(), row);
    cursor_->setCurrent(sqlite3_column_int64(stmt.get(), 0));
    rc = sqlite3_step(stmt.get());
  }
  if (rc != SQLITE_DONE) {
    row = Variant();
    failSqlite(rc);
    return S_OK;
  }
  done = kDone;
  return S_OK;
}

HRESULT ProjectDatabaseServer::UpdateRow(const Variant& nameValues, Variant& row, short& done) {
  clearPending();
  done = 0;
  row = Variant();
  if (!nameValues.isArray()) return com::E_INVALIDARG;
  if (!requireRow()) return S_OK;
  const bool rowKnown = cursor_->knowsCurrentRow(writes_);
  mayWrite();
  std::vector<std::pair<int, Variant>> fields;
  if (!fieldsOf(nameValues, fields)) return S_OK;
  int rc = SQLITE_OK;
  bool found = false;
  if (fields.empty()) {
    rc = cursor_->rowImage(cursor_->rowid(), row, found);
  } else {
    std::vector<int> columns;
    columns.reserve(fields.size());
    for (const auto& field : fields) columns.push_back(field.first);
    bool keyChanges = false;
    const std::string& sql = cursor_->updateSql(columns, keyChanges);
    std::int64_t rowid = cursor_->rowid();
    {
      Statement stmt = statements_->get(sql, rc);
      if (!stmt) {
        failSqlite(rc);
        return S_OK;
      }
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!bindVariant(stmt.get(), static_cast<int>(i + 1), fields[i].second)) return com::E_INVALIDARG;
      }
      sqlite3_bind_int64(stmt.get(), static_cast<int>(fields.size() + 1), rowid);
      rc = sqlite3_step(stmt.get());
      if (rc == SQLITE_ROW) {
        rowid = sqlite3_column_int64(stmt.get(), 0);
        found = true;
        rc = sqlite3_step(stmt.get());
      } else if (rc == SQLITE_DONE) {
        found = sqlite3_changes64(db_) > 0;
      }
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    // The caller gets the row as stored, with what the columns' types made
    // of the values: the row known from before with the values written when
    // nothing can have converted them, else the row read back (which is
    // cheaper than having the update return it: that buffers the row first).
    if (rc == SQLITE_OK && found) {
      if (rowid != cursor_->rowid()) {
        cursor_->setCurrent(rowid);
        rc = cursor_->rowImage(rowid, row, found);
      } else if (!rowKnown || !cursor_->imageAfterUpdate(fields, row)) {
        rc = cursor_->rowImage(rowid, row, found);
      }
    }
  }
  if (rc != SQLITE_OK) {
    row = Variant();
    failSqlite(rc);
  } else if (!found) {
    fail(kNoCurrentRow, "No current record.");
  } else {
    done = kTrue;
  }
  return S_OK;
}

HRESULT ProjectDatabaseServer::DeleteRow(long& result) {
  clearPending();
  result = 0;
  if (!requireRow()) return S_OK;
  mayWrite();
  int rc = cursor_->locate();
  if (rc == SQLITE_OK) {
    Statement stmt = statements_->get("DELETE FROM " + quoteName(cursor_->table()->name) + " WHERE rowid = ?1", rc);
    if (stmt) {
      sqlite3_bind_int64(stmt.get(), 1, cursor_->rowid());
      rc = sqlite3_step(stmt.get());
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
  }
  if (rc != SQLITE_OK) {
    failSqlite(rc);
  } else if (sqlite3_changes(db_) == 0) {
    fail(kNoCurrentRow, "No current record.");
  } else {
    result = kDone;
  }
  return S_OK;
}

HRESULT ProjectDatabaseServer::FieldValue(const std::string& field, Variant& value, long& found) {
  clearPending();
  found = 0;
  value = Variant();
  if (!requireTable()) return S_OK;
  const int column = cursor_->table()->column(field);
  if (column < 0) {
    fail(kFieldNotFound, "Item '" + field + "' not found in this collection.");
    return S_OK;
  }
  if (!requireRow()) return S_OK;
  bool hit = false;
  if (const int rc = cursor_->readField(column, value, hit); rc != SQLITE_OK) {
    failSqlite(rc);
  } else if (!hit) {
    fail(kNoCurrentRow, "No current record.");
  } else {
    found = kDone;
  }
  return S_OK;
}

// --- statements -----------------------------------------------------------------------------

int ProjectDatabaseServer::collectRows(sqlite3_stmt* stmt, Variant& rows, bool& any) {
  const int columns = sqlite3_column_count(stmt);
  std::vector<std::string> names;
  std::vector<ColumnKind> kinds;
  for (int i = 0; i < columns; ++i) {
    const char* name = sqlite3_column_name(stmt, i);
    const char* declared = sqlite3_column_decltype(stmt, i);
    names.emplace_back(name != nullptr ? name : "");
    kinds.push_back(declared != nullptr ? columnKind(declared, names.back()) : ColumnKind::Any);
  }
  com::SafeArray items;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    items.push_back(Variant::string("*NewRecord*"));
    for (int i = 0; i < columns; ++i) {
      items.push_back(Variant::string(names[static_cast<std::size_t>(i)]));
      items.push_back(readColumn(stmt, i, kinds[static_cast<std::size_t>(i)]));
    }
  }
  if (rc != SQLITE_DONE) return rc;
  any = !items.empty();
  rows = Variant::array(std::move(items));
  return SQLITE_OK;
}

HRESULT ProjectDatabaseServer::Select(const std::string& sql, Variant& rows, short& any) {
  return SelectWith(sql, Variant(), rows, any);
}

HRESULT ProjectDatabaseServer::SelectWith(const std::string& sql, const Variant& params, Variant& rows, short& any) {
  clearPending();
  any = 0;
  rows = Variant::array({});
  if (!requireOpen()) return S_OK;
  // The text may be any statement, not only a select.
  mayWrite();
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
  Statement stmt(raw, true);
  if (rc != SQLITE_OK) {
    failSqlite(rc);
    return S_OK;
  }
  if (raw == nullptr) return S_OK;  // only blanks or comments
  const com::SafeArray none;
  const com::SafeArray& values = params.isArray() ? params.items() : none;
  if (static_cast<std::size_t>(sqlite3_bind_parameter_count(raw)) != values.size()) {
    fail(kSqliteErrorBase + SQLITE_RANGE, "The statement has " + std::to_string(sqlite3_bind_parameter_count(raw)) +
                                              " parameters; " + std::to_string(values.size()) + " values were given.");
    return S_OK;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!bindVariant(raw, static_cast<int>(i + 1), values[i])) return com::E_INVALIDARG;
  }
  bool found = false;
  rc = collectRows(raw, rows, found);
  const bool wrote = sqlite3_stmt_readonly(raw) == 0;
  if (rc != SQLITE_OK) {
    rows = Variant::array({});
    failSqlite(rc);
    afterCallerStatements(wrote);
    return S_OK;
  }
  afterCallerStatements(wrote);
  any = found ? kTrue : 0;
  return S_OK;
}

HRESULT ProjectDatabaseServer::Execute(const std::string& sql, long& done) {
  clearPending();
  done = 0;
  if (!requireOpen()) return S_OK;
  mayWrite();
  // Every statement of the text runs, in order; the first failure stops.
  bool wrote = false;
  const char* next = sql.c_str();
  while (next != nullptr && *next != '\0') {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, next, -1, &raw, &tail);
    Statement stmt(raw, true);
    if (rc == SQLITE_OK && raw != nullptr) {
      wrote = wrote || sqlite3_stmt_readonly(raw) == 0;
      while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
      }
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) {
      failSqlite(rc);
      afterCallerStatements(wrote);
      return S_OK;
    }
    next = tail;
  }
  afterCallerStatements(wrote);
  done = kDone;
  return S_OK;
}

HRESULT ProjectDatabaseServer::ExecuteWith(const std::string& sql, const Variant& params, long& changes,
                                           long& lastKey) {
  clearPending();
  changes = 0;
  lastKey = 0;
  if (!requireOpen()) return S_OK;
  mayWrite();
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &raw, &tail);
  Statement stmt(raw, true);
  if (rc != SQLITE_OK) {
    failSqlite(rc);
    return S_OK;
  }
  if (raw == nullptr) return S_OK;
  for (const char* c = tail; c != nullptr && *c != '\0'; ++c) {
    if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r' && *c != ';') {
      fail(kSqliteErrorBase + SQLITE_MISUSE, "Only one statement can run with bound values.");
      return S_OK;
    }
  }
  const com::SafeArray none;
  const com::SafeArray& values = params.isArray() ? params.items() : none;
  if (static_cast<std::size_t>(sqlite3_bind_parameter_count(raw)) != values.size()) {
    fail(kSqliteErrorBase + SQLITE_RANGE, "The statement has " + std::to_string(sqlite3_bind_parameter_count(raw)) +
                                              " parameters; " + std::to_string(values.size()) + " values were given.");
    return S_OK;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!bindVariant(raw, static_cast<int>(i + 1), values[i])) return com::E_INVALIDARG;
  }
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
  }
  const bool wrote = sqlite3_stmt_readonly(raw) == 0;
  if (rc != SQLITE_DONE) {
    failSqlite(rc);
    afterCallerStatements(wrote);
    return S_OK;
  }
  changes = sqlite3_changes(db_);
  lastKey = static_cast<long>(sqlite3_last_insert_rowid(db_));
  afterCallerStatements(wrote);
  return S_OK;
}

}  // namespace qs::dbserver
