/*
 * Runs the cursor's moves, seeks and row reads as SQL on row ids, so no statement stays open
 * between calls. Moves use rows_, the ordered id list that refresh reads again when this
 * connection's change count or the file's data version moved. seek keeps its answer in lastSeek_
 * and gives it again while the keys, the caller's write count and the file stay the same;
 * knowsCurrentRow and imageAfterUpdate build on that answer. Seek, row and update SQL name the
 * table's columns, so it is kept per table and cleared by select. select must come before any
 * other call, since all of them read table_.
 */
#include "table_cursor.h"

#include <unordered_map>

namespace qs::dbserver {

using com::Variant;

// rowid always comes last, so rows with equal index values keep a stable order: order_ {"Name"}
// gives ` ORDER BY "Name", rowid`, and an empty order_ gives ` ORDER BY rowid`.
std::string TableCursor::orderBy() const {
  std::string out = " ORDER BY ";
  for (const std::string& c : order_) out += quoteName(c) + ", ";
  return out + "rowid";
}

// fresh means no table was selected before. Tables are compared by pointer, so a newly read
// description of the same table also drops the images and cached SQL.
int TableCursor::select(const std::shared_ptr<const TableInfo>& table, const std::vector<std::string>& indexColumns) {
  const bool fresh = table_ == nullptr;
  if (table != table_) {
    table_ = table;
    forgetImages();
  }
  // Rows in key order need no ORDER BY beyond the row id.
  const bool keyOrder = indexColumns.size() == 1 && !table_->rowidKey.empty() &&
                        sqlite3_stricmp(indexColumns[0].c_str(), table_->rowidKey.c_str()) == 0;
  // The seek SQL names the index columns, so a new index makes it again and drops the last seek's
  // answer.
  if (indexColumns != index_) {
    seekSql_[0].clear();
    seekSql_[1].clear();
    lastSeek_.valid = false;
    index_ = indexColumns;
  }
  // order_ is stored normalised: with rowidKey "id", the index {"ID"} stores an empty order_, so
  // choosing {"ID"} again counts as the same order.
  const bool sameOrder = keyOrder ? order_.empty() : order_ == indexColumns;
  if (!fresh && sameOrder) return SQLITE_OK;
  order_ = keyOrder ? std::vector<std::string>() : indexColumns;
  // A new order makes the old row list and position useless.
  rowsRead_ = false;
  positionKnown_ = false;
  // A new order keeps a current row. Before the start, in a gap or after the end, the cursor moves
  // to the first row in the new order.
  if (!fresh && where_ == Where::OnRow) return SQLITE_OK;
  bool found = false;
  return first(found);
}

// Reads only the first id. rows_ is left for refresh to read on the next move, so position_ is
// unknown.
int TableCursor::first(bool& found) {
  found = false;
  int rc = SQLITE_OK;
  Statement stmt = statements_.get("SELECT rowid FROM " + quoteName(table_->name) + orderBy() + " LIMIT 1", rc);
  if (!stmt) return rc;
  rc = sqlite3_step(stmt.get());
  positionKnown_ = false;
  if (rc == SQLITE_ROW) {
    where_ = Where::OnRow;
    rowid_ = sqlite3_column_int64(stmt.get(), 0);
    found = true;
    return SQLITE_OK;
  }
  if (rc != SQLITE_DONE) return rc;
  where_ = Where::AfterEnd;
  return SQLITE_OK;
}

// data_version changes when another connection commits, not for this connection's own writes, so
// refresh also compares sqlite3_total_changes64.
int TableCursor::dataVersion(std::int64_t& version) {
  int rc = SQLITE_OK;
  Statement stmt = statements_.get("PRAGMA data_version", rc);
  if (!stmt) return rc;
  rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_ROW) return rc;
  version = sqlite3_column_int64(stmt.get(), 0);
  return SQLITE_OK;
}

int TableCursor::refresh() {
  std::int64_t version = 0;
  if (const int rc = dataVersion(version); rc != SQLITE_OK) return rc;
  const std::int64_t changes = sqlite3_total_changes64(db_);
  // The list is stale when it was never read, when this connection changed anything, or when
  // another connection committed.
  const bool stale = !rowsRead_ || changes != rowsChanges_ || version != rowsVersion_;
  // A current list is still reread here when the cursor is on a row whose place in it is unknown,
  // as after first, seek or setCurrent.
  if (!stale && (positionKnown_ || where_ != Where::OnRow)) return SQLITE_OK;

  std::vector<std::int64_t> fresh;
  int rc = SQLITE_OK;
  if (stale) {
    Statement stmt = statements_.get("SELECT rowid FROM " + quoteName(table_->name) + orderBy(), rc);
    if (!stmt) return rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) fresh.push_back(sqlite3_column_int64(stmt.get(), 0));
    if (rc != SQLITE_DONE) return rc;
  } else {
    // The list is current and only the row's position is needed, so rows_ is reused.
    fresh = rows_;
  }
  std::unordered_map<std::int64_t, std::size_t> at;
  at.reserve(fresh.size());
  for (std::size_t i = 0; i < fresh.size(); ++i) at.emplace(fresh[i], i);

  // The first row at or after old index from that is still there.
  auto survivorFrom = [&](std::size_t from) -> std::size_t {
    // Example: old rows_ {5,7,9} with the cursor on 7 at position 1, and 7 deleted: the search
    // starts at old index 2, finds 9 at new index 1, and next_ becomes 1. If no later row
    // survived, next_ is fresh.size(), a gap at the end.
    for (std::size_t i = from; i < rows_.size(); ++i) {
      if (auto f = at.find(rows_[i]); f != at.end()) return f->second;
    }
    return fresh.size();
  };
  if (where_ == Where::OnRow) {
    if (auto f = at.find(rowid_); f != at.end()) {
      position_ = f->second;
    } else if (rowsRead_ && positionKnown_) {
      where_ = Where::Between;
      next_ = survivorFrom(position_ + 1);
    } else {
      where_ = Where::AfterEnd;
    }
  } else if (where_ == Where::Between) {
    // Without an old list the gap cannot be placed, so it is put at the end.
    next_ = rowsRead_ ? survivorFrom(next_) : fresh.size();
  }
  positionKnown_ = true;
  rows_ = std::move(fresh);
  rowsRead_ = true;
  rowsChanges_ = changes;
  rowsVersion_ = version;
  return SQLITE_OK;
}

int TableCursor::move(long count, bool& found) {
  found = false;
  const int rc = refresh();
  if (rc != SQLITE_OK) return rc;
  const auto size = static_cast<long long>(rows_.size());
  long long target = 0;
  // In a gap, next_ is the row after it. With next_ 3, count 1 reaches index 3 and count -1
  // reaches 2. Before the start, count 1 reaches 0; after the end, count -1 reaches size-1.
  switch (where_) {
    case Where::BeforeStart:
      target = count - 1;
      break;
    case Where::OnRow:
      target = static_cast<long long>(position_) + count;
      break;
    case Where::Between:
      target = static_cast<long long>(next_) + (count > 0 ? count - 1 : count);
      break;
    case Where::AfterEnd:
      target = size + count;
      break;
  }
  // A target out of range leaves the cursor before the start or after the end, with found false.
  if (target < 0) {
    where_ = Where::BeforeStart;
  } else if (target >= size) {
    where_ = Where::AfterEnd;
  } else {
    where_ = Where::OnRow;
    position_ = static_cast<std::size_t>(target);
    rowid_ = rows_[position_];
    found = true;
  }
  return SQLITE_OK;
}

int TableCursor::seekStillHolds(const std::vector<Variant>& keys, std::uint64_t writes, bool& holds) {
  holds = false;
  const SeekAnswer& last = lastSeek_;
  // The answer is dropped when the caller wrote, this connection changed anything, or the keys
  // differ.
  if (!last.valid || last.writes != writes || last.changes != sqlite3_total_changes64(db_) || last.keys != keys) {
    return SQLITE_OK;
  }
  // While this connection holds the write transaction no other connection can commit. The answer
  // then holds only if it was also taken inside a write transaction.
  if (sqlite3_txn_state(db_, "main") == SQLITE_TXN_WRITE) {
    holds = last.inWriteTransaction;
    return SQLITE_OK;
  }
  if (!last.dataVersionKnown) return SQLITE_OK;
  std::int64_t version = 0;
  const int rc = dataVersion(version);
  holds = rc == SQLITE_OK && version == last.dataVersion;
  return rc;
}

int TableCursor::seek(const std::vector<Variant>& keys, std::uint64_t writes, Variant& image, bool& found) {
  found = false;
  bool holds = false;
  if (const int rc = seekStillHolds(keys, writes, holds); rc != SQLITE_OK) return rc;
  if (holds) {
    where_ = Where::OnRow;
    rowid_ = lastSeek_.rowid;
    positionKnown_ = false;
    image = lastSeek_.image;
    found = true;
    return SQLITE_OK;
  }
  // The answer is dropped first, so a failed or empty seek never leaves a stale one.
  lastSeek_.valid = false;
  // keys must hold one or two values, no more than index_ has. Two keys on index {"A","B"} give
  // `... WHERE "A" IS ?1 AND "B" IS ?2 ORDER BY ... LIMIT 1`.
  std::string& sql = seekSql_[keys.size() - 1];
  if (sql.empty()) {
    sql = "SELECT rowid, * FROM " + quoteName(table_->name) + " WHERE ";
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (i > 0) sql += " AND ";
      // IS matches a null key (a layer key outside any layer system) as = cannot.
      sql += quoteName(index_[i]) + " IS ?" + std::to_string(i + 1);
    }
    sql += orderBy() + " LIMIT 1";
  }
  // Read before the statement steps, so it describes the transaction the row is read in.
  const bool inWriteTransaction = sqlite3_txn_state(db_, "main") == SQLITE_TXN_WRITE;
  bool dataVersionKnown = false;
  std::int64_t version = 0;
  int rc = SQLITE_OK;
  {
    Statement stmt = statements_.get(sql, rc);
    if (!stmt) return rc;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // bindVariant refuses arrays, which are returned as SQLITE_MISMATCH.
      if (!bindVariant(stmt.get(), static_cast<int>(i + 1), keys[i])) return SQLITE_MISMATCH;
    }
    rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_DONE) {
      // No match leaves no current row.
      where_ = Where::AfterEnd;
      return SQLITE_OK;
    }
    if (rc != SQLITE_ROW) return rc;
    where_ = Where::OnRow;
    rowid_ = sqlite3_column_int64(stmt.get(), 0);
    positionKnown_ = false;
    // The image is built into the cached answer itself, so a repeated seek hands back the same
    // image.
    fill(stmt.get(), lastSeek_.image);
    // Outside a write transaction another connection may commit at any
    // time: note the data version while the statement still holds the read
    // transaction the row came from, so that it belongs to that row.
    if (!inWriteTransaction) dataVersionKnown = dataVersion(version) == SQLITE_OK;
  }
  image = lastSeek_.image;
  found = true;
  lastSeek_.valid = true;
  lastSeek_.keys = keys;
  lastSeek_.rowid = rowid_;
  lastSeek_.writes = writes;
  lastSeek_.changes = sqlite3_total_changes64(db_);
  lastSeek_.inWriteTransaction = inWriteTransaction;
  lastSeek_.dataVersionKnown = dataVersionKnown;
  lastSeek_.dataVersion = version;
  return SQLITE_OK;
}

int TableCursor::isEmpty(bool& empty) {
  int rc = SQLITE_OK;
  Statement stmt = statements_.get("SELECT 1 FROM " + quoteName(table_->name) + " LIMIT 1", rc);
  if (!stmt) return rc;
  rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rc;
  // The check reads the table itself, whatever the cursor's position.
  empty = rc == SQLITE_DONE;
  return SQLITE_OK;
}

int TableCursor::atEnd(bool& result) {
  bool empty = false;
  const int rc = isEmpty(empty);
  // An empty table counts as at the end even while the cursor still holds a row id.
  result = empty || where_ == Where::AfterEnd;
  return rc;
}

int TableCursor::atStart(bool& result) {
  bool empty = false;
  const int rc = isEmpty(empty);
  result = empty || where_ == Where::BeforeStart;
  return rc;
}

void TableCursor::setCurrent(std::int64_t rowid) {
  where_ = Where::OnRow;
  rowid_ = rowid;
  positionKnown_ = false;
}

// The image is [name0, value0, name1, value1, ...], 2n items. Statement column 0 is the rowid, so
// table column i is read from statement column i+1.
void TableCursor::fill(sqlite3_stmt* stmt, Variant& buffer) const {
  const std::size_t n = table_->columns.size();
  com::SafeArray* items = buffer.itemsToOverwrite();
  // A new array is built when the buffer's array cannot be overwritten or has the wrong size.
  if (items == nullptr || items->size() != 2 * n) {
    com::SafeArray fresh;
    fresh.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
      fresh.push_back(Variant::string(table_->columns[i].name));
      fresh.emplace_back();
    }
    buffer = Variant::array(std::move(fresh));
    items = buffer.itemsToOverwrite();
  }
  // The names stay in place from the last row of the same table.
  for (std::size_t i = 0; i < n; ++i) {
    (*items)[2 * i + 1] = readColumn(stmt, static_cast<int>(i + 1), table_->columns[i].kind);
  }
}

void TableCursor::imageOf(sqlite3_stmt* stmt, Variant& image) {
  fill(stmt, image_);
  image = image_;
}

bool TableCursor::knowsCurrentRow(std::uint64_t writes) const {
  // Only a write transaction keeps other connections out between the
  // seek and the write.
  return lastSeek_.valid && where_ == Where::OnRow && lastSeek_.rowid == rowid_ && lastSeek_.writes == writes &&
         lastSeek_.changes == sqlite3_total_changes64(db_) && lastSeek_.inWriteTransaction &&
         sqlite3_txn_state(db_, "main") == SQLITE_TXN_WRITE;
}

// The image before the update comes from the last seek. This method does not itself check that the
// seek found the current row; the caller asks knowsCurrentRow before writing.
bool TableCursor::imageAfterUpdate(const std::vector<std::pair<int, Variant>>& fields, Variant& image) {
  if (!table_->plainRows || sqlite3_txn_state(db_, "main") != SQLITE_TXN_WRITE) return false;
  const com::SafeArray& before = lastSeek_.image.items();
  const std::size_t n = table_->columns.size();
  if (before.size() != 2 * n) return false;
  std::vector<Variant> stored(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int column = fields[i].first;
    // A value that the column would convert on storing makes the answer uncertain, so the row must
    // be read.
    if (!storedValue(fields[i].second, table_->columns[static_cast<std::size_t>(column)].kind, stored[i])) {
      return false;
    }
  }
  {
    // The description the answer rests on must be of the schema the update
    // ran with.
    int rc = SQLITE_OK;
    // A failed step or a schema version that differs from the description's (-1 never matches)
    // refuses the answer.
    Statement stmt = statements_.get("PRAGMA schema_version", rc);
    if (!stmt || sqlite3_step(stmt.get()) != SQLITE_ROW ||
        sqlite3_column_int64(stmt.get(), 0) != table_->schemaVersion) {
      return false;
    }
  }
  com::SafeArray* items = image_.itemsToOverwrite();
  // image_ is reused when possible: its names are already in place, so only the values are copied
  // from the seek's image.
  if (items == nullptr || items->size() != 2 * n) {
    image_ = Variant::array(before);
    items = image_.itemsToOverwrite();
  } else {
    for (std::size_t i = 0; i < n; ++i) (*items)[2 * i + 1] = before[2 * i + 1];
  }
  // Example: field (2, 5) writes the stored value into items[5], the value slot of column 2.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    (*items)[2 * static_cast<std::size_t>(fields[i].first) + 1] = std::move(stored[i]);
  }
  image = image_;
  return true;
}

const std::string& TableCursor::updateSql(const std::vector<int>& columns, bool& keyChanges) {
  // The statement text is cached by the exact list of column positions, in its order.
  auto found = updateSql_.find(columns);
  if (found == updateSql_.end()) {
    UpdateSql made{"UPDATE " + quoteName(table_->name) + " SET ", false};
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::string& name = table_->columns[static_cast<std::size_t>(columns[i])].name;
      // Columns {1,3} named "A" and "C" give `UPDATE "T" SET "A" = ?1, "C" = ?2 WHERE rowid = ?3`.
      made.sql += (i ? ", " : "") + quoteName(name) + " = ?" + std::to_string(i + 1);
      made.keyChanges = made.keyChanges ||
                        (!table_->rowidKey.empty() && sqlite3_stricmp(name.c_str(), table_->rowidKey.c_str()) == 0);
    }
    made.sql += " WHERE rowid = ?" + std::to_string(columns.size() + 1);
    // A new key moves the row, and only the statement knows where to.
    if (made.keyChanges) made.sql += " RETURNING rowid";
    found = updateSql_.emplace(columns, std::move(made)).first;
  }
  keyChanges = found->second.keyChanges;
  return found->second.sql;
}

// Images, the seek answer and the SQL all depend on the table's columns, so they are dropped
// together.
void TableCursor::forgetImages() {
  image_ = Variant();
  lastSeek_ = SeekAnswer();
  rowSql_.clear();
  updateSql_.clear();
}

int TableCursor::rowImage(std::int64_t rowid, Variant& image, bool& found) {
  found = false;
  int rc = SQLITE_OK;
  if (rowSql_.empty()) rowSql_ = "SELECT rowid, * FROM " + quoteName(table_->name) + " WHERE rowid = ?1";
  Statement stmt = statements_.get(rowSql_, rc);
  if (!stmt) return rc;
  sqlite3_bind_int64(stmt.get(), 1, rowid);
  rc = sqlite3_step(stmt.get());
  // A row that no longer exists is not an error: found stays false.
  if (rc == SQLITE_DONE) return SQLITE_OK;
  if (rc != SQLITE_ROW) return rc;
  imageOf(stmt.get(), image);
  found = true;
  return SQLITE_OK;
}

int TableCursor::readRow(Variant& image, bool& found) {
  found = false;
  if (where_ != Where::OnRow) return SQLITE_OK;
  return rowImage(rowid_, image, found);
}

// column must be a position in table_->columns. The SQL text is made on each call; the statement
// cache keeps one prepared statement for each text.
int TableCursor::readField(int column, Variant& value, bool& found) {
  found = false;
  if (where_ != Where::OnRow) return SQLITE_OK;
  int rc = SQLITE_OK;
  const TableInfo::Column& c = table_->columns[static_cast<std::size_t>(column)];
  Statement stmt = statements_.get("SELECT " + quoteName(c.name) + " FROM " + quoteName(table_->name) +
                                       " WHERE rowid = ?1",
                                   rc);
  if (!stmt) return rc;
  sqlite3_bind_int64(stmt.get(), 1, rowid_);
  rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_DONE) return SQLITE_OK;
  if (rc != SQLITE_ROW) return rc;
  value = readColumn(stmt.get(), 0, c.kind);
  found = true;
  return SQLITE_OK;
}

}  // namespace qs::dbserver
