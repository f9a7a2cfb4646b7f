// A third interface of the project database component: the rows a command
// changed, so that undoing the command puts them back. While changes are
// being noted, every connection the component has open in this process
// notes, for each row it inserts, updates or deletes, the row's state
// before the first change (absent for a row inserted). What was noted
// travels back to the caller, who keeps it with its undo step; the
// component keeps nothing once the noting ends.
//
// The noted changes are one array of Variants, one item per row:
//   [file, table, rowid, before]
// file is the database file's canonical path, rowid an I8, and before an
// array of the row's column values in column order (NULL, I8, R8, text,
// or an array of UI1 bytes for a blob), or NULL when the row did not
// exist. Rows rolled back or changed and changed back are noted too; putting
// them back is then harmless.
#pragma once

#include "com/component.h"
#include "com/variant.h"

namespace qs::com {

inline constexpr const char* kProjectDatabaseJournalInterfaceId = "{6E0B7C45-2F18-4A9D-B3E6-81C5D0A4F2B7}";

class IProjectDatabaseJournal : public IUnknown {
 public:
  // Starts noting row changes; what was noted since an earlier start that
  // was not ended is dropped.
  virtual HRESULT BeginChanges() = 0;
  // Stops noting and hands back what was noted (an empty array when no row
  // changed).
  virtual HRESULT EndChanges(Variant& changes) = 0;
  // Puts every row of changes back in its state before, each database file
  // in one transaction; replaced receives the states the rows had until
  // then, in the same form, so that restoring it undoes the restore. done
  // is 0 (with a pending error) when a file could not be written; its rows
  // are then left as they are (and are not in replaced).
  virtual HRESULT RestoreChanges(const Variant& changes, Variant& replaced, long& done) = 0;
};

}  // namespace qs::com
