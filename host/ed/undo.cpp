#include "ed/undo.h"

#include <algorithm>

#include "com/project_database.h"
#include "db/db_slot.h"
#include "db/record_filer.h"
#include "ed/commands.h"
#include "ed/host_app.h"

namespace qs::ed {

namespace {

// Lets undo write into an object that nobody has open, as if it were open
// for write for the scope. Undo restores objects on locked layers too, so it
// does not go through the open calls (which refuse those).
class WriteAccess {
 public:
  explicit WriteAccess(db::Slot* slot)
      : slot_(slot != nullptr && slot->object != nullptr && !slot->writer && slot->readers == 0 ? slot : nullptr) {
    if (slot_ != nullptr) slot_->writer = true;
  }
  ~WriteAccess() {
    if (slot_ != nullptr) slot_->writer = false;
  }
  WriteAccess(const WriteAccess&) = delete;
  WriteAccess& operator=(const WriteAccess&) = delete;
  bool granted() const { return slot_ != nullptr; }

 private:
  db::Slot* slot_;
};

}  // namespace

std::string undoRecordOf(AcDbObject* obj) {
  if (obj == nullptr) return {};
  db::ReadAccess reading(obj->slot());
  db::RecordFiler out(obj->database(), AcDb::kUndoFiler);
  if (obj->dwgOutFields(&out) != Acad::eOk) return {};
  return out.bytes();
}

UndoHistory& UndoHistory::instance() {
  static UndoHistory* history = new UndoHistory();  // lives until the process ends
  return *history;
}

com::IProjectDatabaseJournal* UndoHistory::journal() {
  if (!journalTried_) {
    journalTried_ = true;
    if (com::IUnknown* unknown = com::createInstance(com::kProjectDatabaseClassId)) {
      void* out = nullptr;
      if (!com::failed(unknown->QueryInterface(com::kProjectDatabaseJournalInterfaceId, &out))) {
        journal_ = com::ComPtr<com::IProjectDatabaseJournal>(static_cast<com::IProjectDatabaseJournal*>(out));
      }
      unknown->Release();
    }
  }
  return journal_.get();
}

void UndoHistory::beginGroup(AcDbDatabase* db, const std::string& command) {
  if (db == nullptr) return;
  History& h = histories_[db];
  if (h.nesting++ > 0) return;
  h.open = std::make_unique<Group>();
  h.open->command = command;
  db->recordForUndo = [this, db](AcDbObject* obj) { recordChange(db, obj); };
  db->objectAppended = [this, db](AcDbObject* obj) { recordCreated(db, obj); };
  // A command of one drawing that runs a command of another notes its rows
  // with the outer command.
  if (notingFor_ == nullptr && journal() != nullptr) {
    notingFor_ = db;
    journal_->BeginChanges();
  }
}

void UndoHistory::endGroup(AcDbDatabase* db, bool rollBack) {
  auto it = histories_.find(db);
  if (it == histories_.end() || it->second.nesting == 0) return;
  History& h = it->second;
  if (--h.nesting > 0) return;
  std::unique_ptr<Group> group = std::move(h.open);
  if (notingFor_ == db) {
    notingFor_ = nullptr;
    journal_->EndChanges(group->rows);
  }
  if (rollBack) {
    std::string problem;
    if (takeBack(db, *group, problem)) return;
    // Nothing was taken back: the command's work stays, and UNDO can try
    // again later.
    HostApp::instance().print("\n" + problem + "\nThe command's work is kept.");
  }
  // An object opened for write but left as it was is no change.
  std::erase_if(group->changes, [](const Change& c) {
    if (c.created) return false;
    db::Slot* slot = c.id.slot();
    if (slot == nullptr || slot->object == nullptr) return false;
    return slot->erased == c.erased && undoRecordOf(slot->object.get()) == c.record;
  });
  group->recorded = {};  // only an open group is asked
  if (!group->changes.empty() || group->hasRows()) {
    h.groups.push_back(std::move(*group));
    h.undone.clear();  // a new change ends what REDO could bring back
  }
}

bool UndoHistory::recording(const AcDbDatabase* db) const {
  auto it = histories_.find(db);
  return it != histories_.end() && it->second.open != nullptr;
}

bool UndoHistory::alreadyRecorded(const Group& g, const AcDbObjectId& id) {
  return g.recorded.count(id.slot()) != 0;
}

void UndoHistory::recordChange(AcDbDatabase* db, AcDbObject* obj) {
  auto it = histories_.find(db);
  if (it == histories_.end() || it->second.open == nullptr || obj == nullptr) return;
  Group& g = *it->second.open;
  const AcDbObjectId id = obj->objectId();
  if (id.isNull() || alreadyRecorded(g, id)) return;
  // The object is open for write here (the open call asks before handing it
  // out), so its fields can be written.
  db::RecordFiler out(db, AcDb::kUndoFiler);
  if (obj->dwgOutFields(&out) != Acad::eOk) return;
  g.changes.push_back({id, false, obj->isErased(), out.bytes()});
  g.recorded.insert(id.slot());
}

void UndoHistory::recordCreated(AcDbDatabase* db, AcDbObject* obj) {
  auto it = histories_.find(db);
  if (it == histories_.end() || it->second.open == nullptr || obj == nullptr) return;
  Group& g = *it->second.open;
  const AcDbObjectId id = obj->objectId();
  if (!id.isNull() && !alreadyRecorded(g, id)) {
    g.changes.push_back({id, true, false, {}});
    g.recorded.insert(id.slot());
  }
}

bool UndoHistory::takeBack(AcDbDatabase* db, Group& g, std::string& problem, Group* inverse) {
  // The rows first: when they cannot be put back (the file is locked by
  // another program, say), the drawing is left alone too, so that the two
  // never disagree.
  if (g.hasRows() && journal() != nullptr) {
    long done = 0;
    com::Variant replaced;
    journal_->RestoreChanges(g.rows, replaced, done);
    if (done == 0) {
      // The reason is the component's pending error, read through its main
      // interface.
      long number = 0;
      void* out = nullptr;
      if (!com::failed(journal_->QueryInterface(com::kProjectDatabaseInterfaceId, &out))) {
        com::ComPtr<com::IProjectDatabase> component(static_cast<com::IProjectDatabase*>(out));
        component->LastError(number, problem);
      }
      problem = "Database Error (" + std::to_string(number) + ") " + problem;
      return false;
    }
    if (inverse != nullptr) inverse->rows = std::move(replaced);
  }
  if (inverse != nullptr) inverse->command = g.command;
  for (auto c = g.changes.rbegin(); c != g.changes.rend(); ++c) {
    db::Slot* slot = c->id.slot();
    if (slot == nullptr || slot->object == nullptr || slot->writer || slot->readers > 0) continue;
    // The object as it is now, so that redo can bring it back.
    if (inverse != nullptr) inverse->changes.push_back({c->id, false, slot->erased, undoRecordOf(slot->object.get())});
    WriteAccess writing(slot);
    db->noteChange();
    if (c->created) {
      slot->erased = true;
      continue;
    }
    db::RecordFiler in(db, c->record, AcDb::kUndoFiler);
    slot->object->dwgInFields(&in);
    slot->erased = c->erased;
  }
  // Taking the inverse back goes through it from its end, as this went
  // through the group.
  if (inverse != nullptr) std::reverse(inverse->changes.begin(), inverse->changes.end());
  return true;
}

std::vector<std::string> UndoHistory::undo(AcDbDatabase* db, int count, std::vector<std::string>* problems) {
  std::vector<std::string> undone;
  auto it = histories_.find(db);
  if (it == histories_.end()) return undone;
  History& h = it->second;
  while (count-- > 0 && !h.groups.empty()) {
    Group g = std::move(h.groups.back());
    h.groups.pop_back();
    std::string problem;
    Group inverse;
    if (!takeBack(db, g, problem, &inverse)) {
      if (problems != nullptr) problems->push_back(problem);
      h.groups.push_back(std::move(g));
      break;
    }
    h.undone.push_back(std::move(inverse));
    undone.push_back(g.command);
  }
  return undone;
}

std::vector<std::string> UndoHistory::redo(AcDbDatabase* db, int count, std::vector<std::string>* problems) {
  std::vector<std::string> redone;
  auto it = histories_.find(db);
  if (it == histories_.end()) return redone;
  History& h = it->second;
  while (count-- > 0 && !h.undone.empty()) {
    Group g = std::move(h.undone.back());
    h.undone.pop_back();
    std::string problem;
    Group again;
    if (!takeBack(db, g, problem, &again)) {
      if (problems != nullptr) problems->push_back(problem);
      h.undone.push_back(std::move(g));
      break;
    }
    h.groups.push_back(std::move(again));
    redone.push_back(g.command);
  }
  return redone;
}

int UndoHistory::depth(const AcDbDatabase* db) const {
  auto it = histories_.find(db);
  return it == histories_.end() ? 0 : static_cast<int>(it->second.groups.size());
}

void UndoHistory::forget(const AcDbDatabase* db) { histories_.erase(db); }

// --- the UNDO and U commands -----------------------------------------------------------

namespace {

void undoLast(int count) {
  HostApp& host = HostApp::instance();
  AcDbDatabase* db = host.documents().curDocument()->database();
  std::vector<std::string> problems;
  const std::vector<std::string> undone = UndoHistory::instance().undo(db, count, &problems);
  std::string names;
  for (const std::string& n : undone) names += (names.empty() ? "" : " ") + n;
  if (!undone.empty()) host.print("\nUndone: " + names);
  // The step that failed is kept whole, drawing and rows.
  for (const std::string& p : problems) host.print("\n" + p + "\nThe next step was not undone.");
  if (undone.empty() && problems.empty()) host.print("\nNothing to undo.");
}

CommandStatus undoCommand() {
  int count = 1;
  acedInitGet(2 | 4, nullptr);
  const int rc = acedGetInt("\nEnter the number of operations to undo <1>: ", &count);
  if (rc == RTNONE) {
    count = 1;
  } else if (rc != RTNORM) {
    return CommandStatus::Cancelled;
  }
  undoLast(count);
  return CommandStatus::Done;
}

CommandStatus uCommand() {
  undoLast(1);
  return CommandStatus::Done;
}

// REDO: brings back what the last UNDO or U took back.
CommandStatus redoCommand() {
  HostApp& host = HostApp::instance();
  AcDbDatabase* db = host.documents().curDocument()->database();
  std::vector<std::string> problems;
  const std::vector<std::string> redone = UndoHistory::instance().redo(db, 1, &problems);
  for (const std::string& p : problems) host.print("\n" + p + "\nNothing was redone.");
  if (!redone.empty()) host.print("\nRedone: " + redone.front());
  if (redone.empty() && problems.empty()) host.print("\nNothing to redo.");
  return CommandStatus::Done;
}

}  // namespace

void installUndoCommands(CommandRegistry& registry) {
  registry.add("UNDO", undoCommand, kCmdNoUndo);
  registry.add("U", uCommand, kCmdNoUndo);
  registry.add("REDO", redoCommand, kCmdNoUndo);
}

}  // namespace qs::ed
