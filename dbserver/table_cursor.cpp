#include "table_cursor.h"

#include <unordered_map>

namespace qs::dbserver {

using com::Variant;

std::string TableCursor::orderBy() const {
  std::string out = " ORDER BY ";
  for (const std::string& c : order_) out += quoteName(c) + ", ";
  return out + "rowid";
}

int TableCursor::select(std::shared_ptr<const TableInfo> table, std::vector<std::string> indexColumns) {
  const bool fresh = table_ == nullptr;
  table_ = std::move(table);
  std::vector<std::string> order = indexColumns;
  if (order.size() == 1 && !table_->rowidKey.empty() && sqlite3_stricmp(order[0].c_str(), table_->rowidKey.c_str()) == 0) {
    order.clear();
  }
  if (indexColumns != index_) {
    seekSql_[0].clear();
    seekSql_[1].clear();
  }
  index_ = std::move(indexColumns);
  if (!fresh && order == order_) return SQLITE_OK;
  order_ = std::move(order);
  rowsRead_ = false;
  positionKnown_ = false;
  if (!fresh && where_ == Where::OnRow) return SQLITE_OK;
  bool found = false;
  return first(found);
}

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

int TableCursor::refresh() {
  int rc = SQLITE_OK;
  std::int64_t version = 0;
  {
    Statement stmt = statements_.get("PRAGMA data_version", rc);
    if (!stmt) return rc;
    rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) return rc;
    version = sqlite3_column_int64(stmt.get(), 0);
  }
  const std::int64_t changes = sqlite3_total_changes64(db_);
  const bool stale = !rowsRead_ || changes != rowsChanges_ || version != rowsVersion_;
  if (!stale && (positionKnown_ || where_ != Where::OnRow)) return SQLITE_OK;

  std::vector<std::int64_t> fresh;
  if (stale) {
    Statement stmt = statements_.get("SELECT rowid FROM " + quoteName(table_->name) + orderBy(), rc);
    if (!stmt) return rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) fresh.push_back(sqlite3_column_int64(stmt.get(), 0));
    if (rc != SQLITE_DONE) return rc;
  } else {
    fresh = rows_;
  }
  std::unordered_map<std::int64_t, std::size_t> at;
  at.reserve(fresh.size());
  for (std::size_t i = 0; i < fresh.size(); ++i) at.emplace(fresh[i], i);

  // The first row at or after old index from that is still there.
  auto survivorFrom = [&](std::size_t from) -> std::size_t {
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

int TableCursor::seek(const std::vector<Variant>& keys, Variant& image, bool& found) {
  found = false;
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
  int rc = SQLITE_OK;
  Statement stmt = statements_.get(sql, rc);
  if (!stmt) return rc;
  for (std::size_t i = 0; i < keys.size(); ++i) {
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
  imageOf(stmt.get(), image);
  found = true;
  return SQLITE_OK;
}

int TableCursor::isEmpty(bool& empty) {
  int rc = SQLITE_OK;
  Statement stmt = statements_.get("SELECT 1 FROM " + quoteName(table_->name) + " LIMIT 1", rc);
  if (!stmt) return rc;
  rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rc;
  empty = rc == SQLITE_DONE;
  return SQLITE_OK;
}

int TableCursor::atEnd(bool& result) {
  bool empty = false;
  const int rc = isEmpty(empty);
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

void TableCursor::imageOf(sqlite3_stmt* stmt, Variant& image) const {
  com::SafeArray items;
  items.reserve(table_->columns.size() * 2);
  for (std::size_t i = 0; i < table_->columns.size(); ++i) {
    items.push_back(Variant::string(table_->columns[i].name));
    items.push_back(readColumn(stmt, static_cast<int>(i + 1), table_->columns[i].kind));
  }
  image = Variant::array(std::move(items));
}

int TableCursor::rowImage(std::int64_t rowid, Variant& image, bool& found) {
  found = false;
  int rc = SQLITE_OK;
  Statement stmt = statements_.get("SELECT rowid, * FROM " + quoteName(table_->name) + " WHERE rowid = ?1", rc);
  if (!stmt) return rc;
  sqlite3_bind_int64(stmt.get(), 1, rowid);
  rc = sqlite3_step(stmt.get());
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
