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
//
// The rows a command changes in project databases belong to its group too:
// while the outermost command runs, the project database component notes
// each row's state before the command first changed it, and undoing the
// group writes those states back, so that the drawing and its project
// database never disagree about what the command made. When the rows cannot
// be written (another program holds the file locked), neither is undone.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "com/project_database_journal.h"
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
  // With rollBack (the command was cancelled) the group's changes to the
  // drawing and its rows are taken back at once and not kept.
  void endGroup(AcDbDatabase* db, bool rollBack = false);
  bool recording(const AcDbDatabase* db) const;

  // Undoes the last count groups of the database, newest first. Returns the
  // names of the commands undone, in that order; problems receives why rows
  // could not be put back.
  std::vector<std::string> undo(AcDbDatabase* db, int count, std::vector<std::string>* problems = nullptr);
  // Redoes the last count groups undone (newest undo first), as long as no
  // command with changes ran since; returns their names.
  std::vector<std::string> redo(AcDbDatabase* db, int count, std::vector<std::string>* problems = nullptr);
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
    // The objects in changes, while the group is open: a command that
    // changes every object of a large drawing asks once per object.
    std::unordered_set<const void*> recorded;
    com::Variant rows;  // as the journal interface hands them out
    bool hasRows() const { return rows.isArray() && !rows.items().empty(); }
  };
  struct History {
    std::vector<Group> groups;
    std::vector<Group> undone;  // what undo replaced, newest last
    std::unique_ptr<Group> open;
    int nesting = 0;
  };
  void recordChange(AcDbDatabase* db, AcDbObject* obj);
  void recordCreated(AcDbDatabase* db, AcDbObject* obj);
  static bool alreadyRecorded(const Group& g, const AcDbObjectId& id);
  // Takes back a group's changes; false with the reason, and nothing taken
  // back, when its rows could not be put back. inverse (when given) receives
  // what taking back replaced: taking it back in turn redoes the group.
  bool takeBack(AcDbDatabase* db, Group& g, std::string& problem, Group* inverse = nullptr);
  // The component's journal, made on first use; null when the component is
  // not there (a host without project databases).
  com::IProjectDatabaseJournal* journal();
  std::map<const AcDbDatabase*, History> histories_;
  com::ComPtr<com::IProjectDatabaseJournal> journal_;
  bool journalTried_ = false;
  // The drawing whose outermost command the journal notes rows for.
  const AcDbDatabase* notingFor_ = nullptr;
};

// The undo-filer record of an object (its dwgOutFields through
// qs::db::RecordFiler); the object must be readable (open, or nobody has it
// open). Empty when the object cannot be written.
std::string undoRecordOf(AcDbObject* obj);

}  // namespace qs::ed
