// The current table of the component and the position in it: rows in the
// order of the current index (the key's order when there is none), a current
// row, or a place before the first or after the last row.
//
// Moving works on a list of the table's row ids in index order, read when a
// move needs it and read again once anything in the file changed (by this
// connection or another one), so a move never holds a lock between calls and
// always sees committed rows. A current row that someone deleted leaves the
// cursor between its neighbours: the next move forward reaches the row that
// followed it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sqlite_support.h"

namespace qs::dbserver {

class TableCursor {
 public:
  TableCursor(sqlite3* db, StatementCache& statements) : db_(db), statements_(statements) {}

  // Orders the table by the index columns (none: key order), which seeks
  // compare. A fresh cursor starts on the first row; a new order keeps the
  // current row. Returns an SQLite result code.
  int select(const std::shared_ptr<const TableInfo>& table, const std::vector<std::string>& indexColumns);
  const TableInfo* table() const { return table_.get(); }
  const std::vector<std::string>& indexColumns() const { return index_; }

  int first(bool& found);
  int move(long count, bool& found);
  // Seeks the first row (in index order) whose leading index columns equal
  // the keys; image is the row found. writes numbers the caller's calls that
  // may have changed the file: while it, the keys and the file stay the
  // same, the answer of the last seek still holds and is given again
  // without reading the row.
  int seek(const std::vector<com::Variant>& keys, std::uint64_t writes, com::Variant& image, bool& found);
  int atEnd(bool& result);
  int atStart(bool& result);

  bool onRow() const { return where_ == Where::OnRow; }
  bool afterEnd() const { return where_ == Where::AfterEnd; }
  bool beforeStart() const { return where_ == Where::BeforeStart; }
  std::int64_t rowid() const { return rowid_; }
  // A row this connection added becomes the current one.
  void setCurrent(std::int64_t rowid);
  // Finds the current row among the ordered rows, so that once it is
  // deleted the next move knows the gap it left.
  int locate() { return refresh(); }

  // The current row as a name/value image; found false when it no longer
  // exists.
  int readRow(com::Variant& image, bool& found);
  int readField(int column, com::Variant& value, bool& found);
  // The image of a row by id (for callers that just wrote it).
  int rowImage(std::int64_t rowid, com::Variant& image, bool& found);
  // Whether the last seek's image is the current row as it is stored now
  // (writes as for seek): asked before a write of the current row.
  bool knowsCurrentRow(std::uint64_t writes) const;
  // The current row after an update of these fields (column position and
  // value), when it can be told without reading the row: the row was known
  // before the update, the update changed nothing else, and each value is
  // stored as it was given. False when the row must be read.
  bool imageAfterUpdate(const std::vector<std::pair<int, com::Variant>>& fields, com::Variant& image);
  // The statement that writes these columns (positions in the table) into
  // the row whose id is bound last; keyChanges when one of them is the
  // row id itself, and the statement then returns the new id.
  const std::string& updateSql(const std::vector<int>& columns, bool& keyChanges);
  // The image of the row a statement stands on: its columns are the row id,
  // then the table's columns in order.
  void imageOf(sqlite3_stmt* stmt, com::Variant& image);

 private:
  enum class Where { BeforeStart, OnRow, Between, AfterEnd };

  // The last seek that found a row, and what it depended on.
  struct SeekAnswer {
    bool valid = false;
    std::vector<com::Variant> keys;
    std::int64_t rowid = 0;
    std::uint64_t writes = 0;
    std::int64_t changes = 0;
    // Another connection's commit changes the data version; none can
    // commit while this connection holds its write transaction.
    bool inWriteTransaction = false;
    bool dataVersionKnown = false;
    std::int64_t dataVersion = 0;
    com::Variant image;
  };

  std::string orderBy() const;
  // Fills buffer with the image of the row stmt stands on, reusing its
  // array when nobody else holds it.
  void fill(sqlite3_stmt* stmt, com::Variant& buffer) const;
  int dataVersion(std::int64_t& version);
  int seekStillHolds(const std::vector<com::Variant>& keys, std::uint64_t writes, bool& holds);
  void forgetImages();
  // Reads the ordered row ids again when the file changed, and finds the
  // current row (or the gap of a vanished one) in them.
  int refresh();
  int isEmpty(bool& empty);

  sqlite3* db_;
  StatementCache& statements_;
  std::shared_ptr<const TableInfo> table_;
  std::vector<std::string> index_;
  std::vector<std::string> order_;  // index_, or nothing for key order
  std::string seekSql_[2];          // by number of keys, made when first used
  std::string rowSql_;              // made when first used
  struct UpdateSql {
    std::string sql;
    bool keyChanges;
  };
  std::map<std::vector<int>, UpdateSql> updateSql_;
  Where where_ = Where::BeforeStart;
  std::int64_t rowid_ = 0;
  // Between: the row that follows the gap is rows_[next_].
  std::size_t next_ = 0;
  // The ordered row ids and the change stamp they were read at.
  std::vector<std::int64_t> rows_;
  bool rowsRead_ = false;
  std::int64_t rowsChanges_ = 0;
  std::int64_t rowsVersion_ = 0;
  // Position of rowid_ in rows_, when known.
  bool positionKnown_ = false;
  std::size_t position_ = 0;
  // The array the last row image was built in (other than a seek's).
  com::Variant image_;
  SeekAnswer lastSeek_;
};

}  // namespace qs::dbserver
