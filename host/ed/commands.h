// Commands: the registry of named commands and how one runs.
//
// A command is a handler that takes its operands through the user-input
// calls of lisp/ads.h (acedGetPoint, acedSSGet, acedGetKword ...). Those read
// the host's one input source; while a command started by (command ...) or
// acedCmdS runs, the given arguments are answered first — strings as text or
// keywords, numbers as numbers, lists of 2 or 3 numbers as points, entity
// names as picks, selection sets as a selection, "" as Enter — and the input
// source after them.
//
// Around each command the editor reactors hear commandWillStart and then
// commandEnded or commandCancelled; CMDNAMES names the running commands
// (nested ones joined by "'"), and every change the command makes is
// recorded for UNDO as one group.
//
// Adding a command:
//
//   qs::ed::CommandRegistry::instance().add("HELLO", [] {
//     ads_point p;
//     if (acedGetPoint(nullptr, "\nSpecify a point: ", p) != RTNORM) return qs::ed::CommandStatus::Cancelled;
//     acutPrintf("\n%g,%g", p[0], p[1]);
//     return qs::ed::CommandStatus::Done;
//   });
//
// The helpers below cover what most editing commands share: asking for the
// objects, opening them for write with the usual locked-layer message, and
// printing coordinates.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "db/db_entity.h"
#include "ed/input.h"
#include "lisp/ads.h"
#include "lisp/runtime.h"

class AcApDocument;

namespace qs::ed {

enum class CommandStatus { Done, Cancelled };
using CommandHandler = std::function<CommandStatus()>;

// Command flags.
enum : unsigned {
  kCmdNoUndo = 1,       // the command's changes are not an UNDO group (UNDO itself)
  kCmdTransparent = 2,  // may run while another command is waiting for input
};

// How a run ended.
enum class RunResult { Ended, Cancelled, Unknown, NoDocument };

class CommandRegistry {
 public:
  static CommandRegistry& instance();

  // Adds a command, or replaces the one of the same name. Names are global
  // names without prefixes, compared without regard to case.
  void add(std::string_view name, CommandHandler handler, unsigned flags = 0);
  bool remove(std::string_view name);
  bool has(std::string_view name) const;
  std::vector<std::string> names() const;
  // The commands a drawing's LISP functions make (C:NAME gives NAME), sorted.
  static std::vector<std::string> lispCommands(AcApDocument& doc);

  // Runs a command in the current document. The typed name may carry the
  // "_" (global name) and "." (built-in definition) prefixes. answers come
  // first, then the input source. A command typed at the command line
  // (fromLisp false) has its name there already; one started from LISP
  // prints "Command: NAME" and shows its prompts only when CMDECHO is 1. An
  // unknown name prints `Unknown command "NAME".`.
  RunResult run(std::string_view typed, const std::vector<lisp::Value>& answers = {}, bool fromLisp = false);

  // The running commands, outermost first.
  const std::vector<std::string>& running() const { return running_; }
  // The CMDNAMES value: running commands joined by "'", empty when none.
  std::string cmdnames() const;
  // False while the innermost running command was started from LISP with
  // CMDECHO 0: its prompts and the answers given to them are not shown.
  // What prints prompts asks this.
  bool promptsShown() const { return quiet_.empty() || !quiet_.back(); }

  // The user pressed Esc at a prompt: the running command is cancelled and,
  // when the outermost command ends, everything it did is taken back.
  void noteEscape() {
    if (!running_.empty()) escaped_ = true;
  }

  // Runs the commands of a (command ...) argument list: a command name,
  // then its answers; when the command ends with answers left, the next
  // string names the next command. When a command runs out of answers its
  // prompts go on to the input source, or with cancelWhenEmpty are
  // cancelled ((command-s ...), acedCmdS). False when a command was
  // cancelled or unknown. Throws LispError for an argument that cannot be an
  // answer.
  bool runArguments(const std::vector<lisp::Value>& args, bool cancelWhenEmpty);

 private:
  struct Entry {
    std::string name;
    CommandHandler handler;
    unsigned flags = 0;
  };
  const Entry* find(std::string_view key) const;
  // run() with answers already made; used receives how many were taken.
  RunResult runFed(std::string_view typed, std::vector<Answer> answers, bool fromLisp, bool cancelWhenEmpty,
                   size_t* used);
  std::map<std::string, Entry> commands_;
  std::vector<std::string> running_;
  std::vector<bool> quiet_;  // per running command: started from LISP with CMDECHO 0
  bool escaped_ = false;     // Esc was pressed during the outermost running command
};

// The answers LISP values give to prompts; sources receives the index of
// the value each answer came from (nil gives none).
std::vector<Answer> toAnswers(const std::vector<lisp::Value>& args, std::vector<size_t>& sources);

// The registry key of a typed command name: "_" and "." prefixes dropped,
// upper case.
std::string commandKey(std::string_view typed);

// --- helpers for writing commands -----------------------------------------------

// Asks for objects ("Select objects:") and returns their ids; false when the
// user cancelled or selected nothing.
bool selectObjects(AcDbObjectIdArray& ids);
// The ids in a selection set (freeing it).
AcDbObjectIdArray takeSelection(const ads_name ss);

// Opens every entity for write and calls fn on it, then closes it. Entities
// on locked layers are skipped and counted in the usual message
// ("1 was on a locked layer."). Returns the number of entities handled.
int forEachForWrite(const AcDbObjectIdArray& ids, const std::function<void(AcDbEntity*)>& fn);

// The locked-layer message for n skipped entities (nothing for 0).
void reportLocked(int n);

// "x,y,z" with trailing zeros trimmed, as the command line shows points.
std::string formatPoint(const AcGePoint3d& p);

inline AcGePoint3d asPoint(const ads_point p) { return {p[0], p[1], p[2]}; }

// Forgets the set OOPS would restore in a drawing (the drawing closes).
void forgetErasedSet(const AcDbDatabase* db);

// Installs the commands of the host (editing, grips, UNDO) into the registry.
void installEditCommands(CommandRegistry& registry);
void installDrawingCommands(CommandRegistry& registry);
void installGripCommands(CommandRegistry& registry);
void installUndoCommands(CommandRegistry& registry);
void installAuditCommand(CommandRegistry& registry);
// A digest of what saving the drawing would write.
std::size_t drawingDigest(AcDbDatabase& db);
// QUIT, EXIT, ZOOM, PAN and the CLAYER system variable.
void installSessionCommands(CommandRegistry& registry);
void installPlotCommand(CommandRegistry& registry);

// Registers CMDNAMES and the reactor that drops a closed drawing's history.
void connectCommandsToHost();

}  // namespace qs::ed

namespace qs {
// Installs (command ...), (command-s ...), (vl-cmdf ...), the system variable
// CMDNAMES and the host's commands; the host record calls it beside its other
// LISP builtins.
void installCommandBuiltins(lisp::Runtime& rt);
}  // namespace qs
