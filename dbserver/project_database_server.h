// dbserver: the project database component. A shared library that the
// host's component factory loads by class id; it keeps a project's data in
// an SQLite file and answers every call of the project database interface
// (com/project_database.h) and of its tools interface
// (com/project_database_tools.h).
//
// Failures of a call are pending errors (ErrorPending / LastError) with the
// numbers of sqlite_support.h, never failing HRESULTs: a failing HRESULT is
// kept for arguments no caller should pass (a row that is not an array).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "com/project_database.h"
#include "com/project_database_journal.h"
#include "com/project_database_tools.h"
#include "sqlite_support.h"
#include "table_cursor.h"

namespace qs::dbserver {

class ProjectDatabaseServer final : public com::IProjectDatabase,
                                    public com::IProjectDatabaseTools,
                                    public com::IProjectDatabaseJournal {
 public:
  ProjectDatabaseServer();

  long AddRef() override;
  long Release() override;
  com::HRESULT QueryInterface(const std::string& interfaceId, void** out) override;

  com::HRESULT Open(const std::string& path, short reserved1, short reserved2, std::string& status) override;
  com::HRESULT SetTable(const std::string& table, const std::string& indexField, long& done) override;
  com::HRESULT MoveFirst(com::Variant& row, short& found) override;
  com::HRESULT Move(long count, com::Variant& row, short& found) override;
  com::HRESULT IsOpen(long& open) override;
  com::HRESULT DatabasePath(std::string& path) override;
  com::HRESULT AddRow(const com::Variant& nameValues, short reserved, com::Variant& row, long& done) override;
  com::HRESULT MoveFirstRow(com::Variant& row, short& found) override;
  com::HRESULT ReleaseCache(long& result) override;
  com::HRESULT Close(long& result) override;
  com::HRESULT DeleteRow(long& result) override;
  com::HRESULT LastError(long& number, std::string& description) override;
  com::HRESULT ErrorPending(long& pending) override;
  com::HRESULT UpdateRow(const com::Variant& nameValues, com::Variant& row, short& done) override;
  com::HRESULT Seek(const com::Variant& key, com::Variant& row, short& found) override;
  com::HRESULT Seek2(const com::Variant& key1, const com::Variant& key2, com::Variant& row, short& found) override;
  com::HRESULT Select(const std::string& sql, com::Variant& rows, short& any) override;
  com::HRESULT Execute(const std::string& sql, long& done) override;
  com::HRESULT OpenOther(const std::string& path, short& readOnly, long& done) override;
  com::HRESULT AtEnd(short& atEnd) override;
  com::HRESULT AtStart(short& atStart) override;
  com::HRESULT FieldValue(const std::string& field, com::Variant& value, long& found) override;

  com::HRESULT Create(const std::string& path, long& done) override;
  com::HRESULT SelectWith(const std::string& sql, const com::Variant& params, com::Variant& rows,
                          short& any) override;
  com::HRESULT ExecuteWith(const std::string& sql, const com::Variant& params, long& changes,
                           long& lastKey) override;
  com::HRESULT Repair(const std::string& path, std::string& report, long& done) override;

  com::HRESULT BeginChanges() override;
  com::HRESULT EndChanges(com::Variant& changes) override;
  com::HRESULT RestoreChanges(const com::Variant& changes, com::Variant& replaced, long& done) override;

 private:
  ~ProjectDatabaseServer() override;

  enum class OpenResult { Open, Failed, Damaged };
  OpenResult openFile(const std::string& path, bool readOnly, bool check);
  void closeFile();

  void fail(long number, std::string description);
  void failSqlite(int rc);
  void clearPending() { pending_ = false; }
  bool requireOpen();
  bool requireTable();
  bool requireRow();

  com::HRESULT moveAndRead(long count, bool fromFirst, com::Variant& row, short& found);
  com::HRESULT seekKeys(const std::vector<com::Variant>& keys, com::Variant& row, short& found);
  // Runs a select whose statement is prepared; fills rows in the *NewRecord* layout.
  int collectRows(sqlite3_stmt* stmt, com::Variant& rows, bool& any);
  // The name/value pairs of a row image, checked against the current table.
  bool fieldsOf(const com::Variant& nameValues, std::vector<std::pair<int, com::Variant>>& fields);
  std::shared_ptr<const TableInfo> tableInfo(const std::string& name, int& rc);
  // Drops the table descriptions (and what SetTable resolved from them) when
  // statements of the caller's may have changed the schema.
  void afterCallerStatements(bool wrote);
  void forgetTables();
  std::int64_t schemaVersion();  // -1 when it cannot be read
  // Counts a call that may change rows, so that no earlier answer is reused.
  void mayWrite() { ++writes_; }

  std::atomic<long> refs_{1};
  sqlite3* db_ = nullptr;
  std::string path_;
  std::unique_ptr<StatementCache> statements_;
  std::map<std::string, std::shared_ptr<const TableInfo>> tables_;  // by upper-cased name
  std::int64_t schemaSeen_ = -1;  // the schema version last read, -1 when unknown
  bool schemaChangedInTransaction_ = false;
  // What SetTable made of a table and index as the caller spelled them:
  // records name the same few pairs over and over.
  struct Selection {
    std::shared_ptr<const TableInfo> table;
    std::vector<std::string> columns;
    TableCursor* cursor;
  };
  std::map<std::string, std::map<std::string, Selection, std::less<>>, std::less<>> selections_;
  // One cursor per table, so that a table made current again is where it was.
  std::map<std::string, std::unique_ptr<TableCursor>> cursors_;
  TableCursor* cursor_ = nullptr;
  int busyTimeoutMs_;
  std::uint64_t writes_ = 0;
  bool pending_ = false;
  DbError last_;
};

}  // namespace qs::dbserver
