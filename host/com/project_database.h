// The interface of the project database component: the calls the module's
// connection and table records make, one method per call position of the
// component's contract (the comments give the positions). Rows and field
// lists travel as one-dimensional arrays of Variants holding alternately a
// field name and its value. Every method returns an HRESULT; a failing one
// is raised by the caller as a ComError.
#pragma once

#include <string>

#include "com/component.h"
#include "com/variant.h"

namespace qs::com {

// Class id of the component and id of this interface.
inline constexpr const char* kProjectDatabaseClassId = "{4D6FDF05-A48B-43B0-B640-64B299548BC4}";
inline constexpr const char* kProjectDatabaseInterfaceId = "{2C4ED17D-80E4-4416-BF2B-2C8D9F117E44}";

class IProjectDatabase : public IUnknown {
 public:
  // 1: opens a database file. status: "" (the open may have failed: ask for
  // a pending error), "*REPAIR*" (repair before use) or anything else (open).
  virtual HRESULT Open(const std::string& path, short reserved1, short reserved2, std::string& status) = 0;
  // 2: makes a table current for the row calls; indexField is what seeks
  // compare ("" = natural order). done non-zero on success.
  virtual HRESULT SetTable(const std::string& table, const std::string& indexField, long& done) = 0;
  // 3: first row of the current table.
  virtual HRESULT MoveFirst(Variant& row, short& found) = 0;
  // 7: moves forward by count rows.
  virtual HRESULT Move(long count, Variant& row, short& found) = 0;
  // 10: non-zero while a database is open.
  virtual HRESULT IsOpen(long& open) = 0;
  // 11: the open database's file path.
  virtual HRESULT DatabasePath(std::string& path) = 0;
  // 14: adds a row with the given name/value pairs; returns the stored row
  // with its new key.
  virtual HRESULT AddRow(const Variant& nameValues, short reserved, Variant& row, long& done) = 0;
  // 15: a second first-row call of the same form as 3.
  virtual HRESULT MoveFirstRow(Variant& row, short& found) = 0;
  // 17: called after the cached records are released; result unused.
  virtual HRESULT ReleaseCache(long& result) = 0;
  // 18: closes the database.
  virtual HRESULT Close(long& result) = 0;
  // 20: deletes the current row.
  virtual HRESULT DeleteRow(long& result) = 0;
  // 21: the last error.
  virtual HRESULT LastError(long& number, std::string& description) = 0;
  // 23: non-zero when an error is pending.
  virtual HRESULT ErrorPending(long& pending) = 0;
  // 31: updates the current row; returns the stored row.
  virtual HRESULT UpdateRow(const Variant& nameValues, Variant& row, short& done) = 0;
  // 32: seeks the row whose index field equals key.
  virtual HRESULT Seek(const Variant& key, Variant& row, short& found) = 0;
  // 33: seeks on a two-field index.
  virtual HRESULT Seek2(const Variant& key1, const Variant& key2, Variant& row, short& found) = 0;
  // 41: runs a select; rows is one array: for each row "*NewRecord*", then
  // for each selected column its name and value.
  virtual HRESULT Select(const std::string& sql, Variant& rows, short& any) = 0;
  // 42: runs an action statement (update, delete, insert).
  virtual HRESULT Execute(const std::string& sql, long& done) = 0;
  // 50: opens another database (a standards database); readOnly is -1 for
  // a read-only file.
  virtual HRESULT OpenOther(const std::string& path, short& readOnly, long& done) = 0;
  // 51: -1 when the current table is positioned after its last row.
  virtual HRESULT AtEnd(short& atEnd) = 0;
  // 52: -1 when the current table is positioned before its first row.
  virtual HRESULT AtStart(short& atStart) = 0;
  // 55: a named field of the current row.
  virtual HRESULT FieldValue(const std::string& field, Variant& value, long& found) = 0;
};

}  // namespace qs::com
