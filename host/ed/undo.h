// UNDO: the state of every object a command changes, recorded before its
// first change (its undo-filer record and its erased flag), and the objects
// the command created. Undoing a command reads each record back into the
// same object, so the object's record afterwards equals the one before the
// command byte for byte, and erases the created objects.
//
// Each drawing database has its own history. A command's changes form one
// group; a command nested in another (a command started from a LISP reactor,
// a transparent command) adds to the outer group. Changes made outside any
// command are not recorded.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/db_database.h"

namespace qs::ed {

class UndoHistory {
 public:
  static UndoHistory& instance();

  // Opens (or, when one is open for the database, joins) the group of a
  // command; installs the recording hooks on the database.
  void beginGroup(AcDbDatabase* db, const std::string& command);
  // Closes the group when this ends the outermost command. Objects whose
  // state did not change are dropped; a group without changes is not kept.
  void endGroup(AcDbDatabase* db);
  bool recording(const AcDbDatabase* db) const;

  // Undoes the last count groups of the database, newest first. Returns the
  // names of the commands undone, in that order.
  std::vector<std::string> undo(AcDbDatabase* db, int count);
  // Number of groups that can be undone.
  int depth(const AcDbDatabase* db) const;
  // Forgets the history of a database that is going away.
  void forget(const AcDbDatabase* db);

 private:
  struct Change {
    AcDbObjectId id;
    bool created = false;
    bool erased = false;
    std::string record;
  };
  struct Group {
    std::string command;
    std::vector<Change> changes;
  };
  struct History {
    std::vector<Group> groups;
    std::unique_ptr<Group> open;
    int nesting = 0;
  };
  void recordChange(AcDbDatabase* db, AcDbObject* obj);
  void recordCreated(AcDbDatabase* db, AcDbObject* obj);
  static bool alreadyRecorded(const Group& g, const AcDbObjectId& id);
  std::map<const AcDbDatabase*, History> histories_;
};

// The undo-filer record of an object (its dwgOutFields through
// qs::db::RecordFiler); the object must be readable (open, or nobody has it
// open). Empty when the object cannot be written.
std::string undoRecordOf(AcDbObject* obj);

}  // namespace qs::ed
