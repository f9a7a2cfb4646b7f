#include "ed/commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "db/db_database.h"
#include "ed/host_app.h"
#include "ed/selection.h"
#include "ed/undo.h"
#include "lisp/resbuf_bridge.h"

namespace qs::ed {

namespace {

using lisp::Kind;
using lisp::Value;

bool echoing(bool fromLisp) {
  if (!fromLisp) return false;
  const Value v = HostApp::instance().sysvars().get("CMDECHO");
  return !lisp::is(v, Kind::Int) || lisp::as<lisp::Int>(v).value != 0;
}

// Keeps CMDNAMES, the reactors and the undo group in step with a command's
// lifetime, even when its handler throws.
class RunningCommand {
 public:
  RunningCommand(std::vector<std::string>& running, std::vector<bool>& quiet, bool& escaped, std::string name,
                 bool hidePrompts, AcApDocument& doc, bool undoable)
      : running_(running), quiet_(quiet), escaped_(escaped), name_(std::move(name)), doc_(doc), busy_(doc),
        undoable_(undoable) {
    if (running_.empty()) escaped_ = false;
    running_.push_back(name_);
    quiet_.push_back(hidePrompts);
    if (undoable_) UndoHistory::instance().beginGroup(doc_.database(), name_);
    HostApp::instance().editor().notify([&](AcEditorReactor* r) { r->commandWillStart(name_.c_str()); });
  }
  ~RunningCommand() {
    // Esc at any prompt of a command (or of one it ran) cancels the whole
    // command: the drawing and the project database are left as they were.
    const bool outermost = running_.size() == 1;
    if (undoable_) UndoHistory::instance().endGroup(doc_.database(), outermost && escaped_);
    if (outermost) escaped_ = false;
    running_.pop_back();
    quiet_.pop_back();
    // A reactor that fails must not take the host down with it.
    try {
      HostApp::instance().editor().notify([&](AcEditorReactor* r) {
        if (ended_) {
          r->commandEnded(name_.c_str());
        } else {
          r->commandCancelled(name_.c_str());
        }
      });
    } catch (const std::exception& e) {
      HostApp::instance().print(std::string("\n; error: ") + e.what());
    }
  }
  RunningCommand(const RunningCommand&) = delete;
  RunningCommand& operator=(const RunningCommand&) = delete;
  void ended() { ended_ = true; }

 private:
  std::vector<std::string>& running_;
  std::vector<bool>& quiet_;
  bool& escaped_;
  std::string name_;
  AcApDocument& doc_;
  AcApDocument::BusyScope busy_;
  bool undoable_;
  bool ended_ = false;
};

// Forgets what the commands keep about a drawing when it closes.
class DrawingCloser : public AcApDocManagerReactor {
 public:
  void documentToBeDestroyed(AcApDocument* doc) override {
    UndoHistory::instance().forget(doc->database());
    forgetErasedSet(doc->database());
  }
};

// The CMDNAMES system variable and the document reactor; done when the
// commands are installed and again harmlessly when a command starts.
void connectToHost() {
  static bool connected = false;
  if (connected) return;
  connected = true;
  HostApp& host = HostApp::instance();
  host.sysvars().defineAccessor(
      "CMDNAMES", [] { return lisp::makeString(CommandRegistry::instance().cmdnames()); },
      [](const Value&) { return std::string("read-only"); });
  host.documents().addReactor(new DrawingCloser());  // lives as long as the host record
}

}  // namespace

void connectCommandsToHost() { connectToHost(); }

std::string commandKey(std::string_view typed) {
  size_t i = 0;
  while (i < typed.size() && (typed[i] == '_' || typed[i] == '.')) ++i;
  std::string key(typed.substr(i));
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

namespace {

// The command a drawing's LISP function C:NAME makes, or none. It runs the
// function with no arguments; a LISP error in it cancels the command.
CommandHandler lispCommandOf(AcApDocument& doc, const std::string& key) {
  lisp::Namespace& ns = doc.lispNamespace();
  const std::string name = "C:" + key;
  const lisp::Value fn = ns.get(name);
  if (!lisp::is(fn, lisp::Kind::Lambda) && !lisp::is(fn, lisp::Kind::External) && !lisp::is(fn, lisp::Kind::Builtin)) {
    return {};
  }
  return [&ns, name] {
    ns.callByName(name, {});
    return CommandStatus::Done;
  };
}

}  // namespace

std::vector<std::string> CommandRegistry::lispCommands(AcApDocument& doc) {
  std::vector<std::string> out;
  for (const std::string& name : doc.lispNamespace().boundNames()) {
    if (name.size() > 2 && name.compare(0, 2, "C:") == 0 && lispCommandOf(doc, name.substr(2))) {
      out.push_back(name.substr(2));
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

CommandRegistry& CommandRegistry::instance() {
  static CommandRegistry* registry = new CommandRegistry();  // lives until the process ends
  return *registry;
}

void CommandRegistry::add(std::string_view name, CommandHandler handler, unsigned flags) {
  const std::string key = commandKey(name);
  commands_[key] = Entry{key, std::move(handler), flags};
}

bool CommandRegistry::remove(std::string_view name) { return commands_.erase(commandKey(name)) > 0; }

bool CommandRegistry::has(std::string_view name) const { return find(commandKey(name)) != nullptr; }

std::vector<std::string> CommandRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& [key, entry] : commands_) out.push_back(key);
  return out;
}

const CommandRegistry::Entry* CommandRegistry::find(std::string_view key) const {
  auto it = commands_.find(std::string(key));
  return it == commands_.end() ? nullptr : &it->second;
}

std::string CommandRegistry::cmdnames() const {
  std::string out;
  for (const std::string& n : running_) {
    if (!out.empty()) out += '\'';
    out += n;
  }
  return out;
}

RunResult CommandRegistry::run(std::string_view typed, const std::vector<lisp::Value>& answers, bool fromLisp) {
  std::vector<size_t> sources;
  return runFed(typed, toAnswers(answers, sources), fromLisp, false, nullptr);
}

RunResult CommandRegistry::runFed(std::string_view typed, std::vector<Answer> answers, bool fromLisp,
                                  bool cancelWhenEmpty, size_t* used) {
  connectToHost();
  HostApp& host = HostApp::instance();
  const std::string key = commandKey(typed);
  const bool echo = echoing(fromLisp);
  if (echo) host.print("\nCommand: " + std::string(typed));
  if (used != nullptr) *used = 0;
  const Entry* entry = find(key);
  AcApDocument* doc = host.documents().curDocument();
  // A LISP function C:NAME of the drawing is the command NAME, as in any CAD
  // program; a built-in command of the same name comes first.
  CommandHandler lispCommand;
  if (entry == nullptr && !key.empty() && doc != nullptr) {
    lispCommand = lispCommandOf(*doc, key);
  }
  if (key.empty() || (entry == nullptr && !lispCommand)) {
    host.print("\nUnknown command \"" + key + "\".");
    return RunResult::Unknown;
  }
  if (doc == nullptr) {
    host.print("\nNo drawing is open.");
    return RunResult::NoDocument;
  }
  // The handler may be replaced while it runs (a command that redefines
  // commands); run a copy.
  const CommandHandler handler = entry != nullptr ? entry->handler : lispCommand;
  const bool undoable = entry == nullptr || (entry->flags & kCmdNoUndo) == 0;
  const size_t given = answers.size();
  InputSource::Feed feed(std::move(answers), cancelWhenEmpty);
  RunningCommand running(running_, quiet_, escaped_, key, fromLisp && !echo, *doc, undoable);
  CommandStatus status = CommandStatus::Cancelled;
  try {
    status = handler();
  } catch (const lisp::LispError& e) {
    host.print(std::string("\n; error: ") + e.what());
  } catch (const std::exception& e) {
    host.print("\n" + key + " failed: " + e.what());
  }
  if (used != nullptr) *used = given - feed.remaining();
  // The outermost command's end ends what its selections highlighted.
  if (running_.size() <= 1) clearSelectionHighlight();
  if (status == CommandStatus::Done) {
    running.ended();
    return RunResult::Ended;
  }
  return RunResult::Cancelled;
}

bool CommandRegistry::runArguments(const std::vector<lisp::Value>& args, bool cancelWhenEmpty) {
  std::vector<size_t> sources;
  std::vector<Answer> all = toAnswers(args, sources);
  size_t i = 0;
  while (i < all.size()) {
    const Answer& first = all[i];
    if (first.kind != Answer::Kind::Text) {
      throw lisp::LispError("bad argument type: command name: " + lisp::toPrin1(args[sources[i]]));
    }
    const std::string name = first.text;
    ++i;
    // Enter at the command prompt starts nothing.
    if (trimmed(name).empty()) continue;
    std::vector<Answer> answers(all.begin() + static_cast<std::ptrdiff_t>(i), all.end());
    size_t used = 0;
    if (runFed(name, std::move(answers), true, cancelWhenEmpty, &used) != RunResult::Ended) return false;
    i += used;
  }
  return true;
}

std::vector<Answer> toAnswers(const std::vector<lisp::Value>& args, std::vector<size_t>& sources) {
  std::vector<Answer> out;
  sources.clear();
  auto add = [&](Answer a, size_t i) {
    out.push_back(std::move(a));
    sources.push_back(i);
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const Value& v = args[i];
    if (v == nullptr) continue;  // nil answers nothing
    switch (v->kind) {
      case Kind::String: add(Answer::ofText(lisp::as<lisp::String>(v).value), i); break;
      case Kind::Int: add(Answer::ofText(std::to_string(lisp::as<lisp::Int>(v).value)), i); break;
      case Kind::Real: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", lisp::as<lisp::Real>(v).value);
        add(Answer::ofText(buf), i);
        break;
      }
      case Kind::Ename: add(Answer::ofEntity(lisp::as<lisp::Ename>(v).words, AcGePoint3d()), i); break;
      case Kind::PickSet: {
        const ads_name ss = {lisp::as<lisp::PickSet>(v).id, 0};
        add(Answer::ofSelection(ss), i);
        break;
      }
      case Kind::Cons: {
        const std::vector<Value> items = lisp::vectorFromList(v);
        const bool point = (items.size() == 2 || items.size() == 3) &&
                           std::all_of(items.begin(), items.end(), [](const Value& x) { return lisp::isNumber(x); });
        if (point) {
          add(Answer::ofPoint({lisp::toDouble(items[0]), lisp::toDouble(items[1]),
                               items.size() == 3 ? lisp::toDouble(items[2]) : 0.0}),
              i);
          break;
        }
        // An entity with its pick point, as entsel returns it.
        if (items.size() == 2 && lisp::is(items[0], Kind::Ename) && lisp::is(items[1], Kind::Cons)) {
          const std::vector<Value> p = lisp::vectorFromList(items[1]);
          if (p.size() >= 2 && lisp::isNumber(p[0]) && lisp::isNumber(p[1])) {
            add(Answer::ofEntity(lisp::as<lisp::Ename>(items[0]).words,
                                 {lisp::toDouble(p[0]), lisp::toDouble(p[1]), p.size() > 2 ? lisp::toDouble(p[2]) : 0.0}),
                i);
            break;
          }
        }
        throw lisp::LispError("bad argument type: command answer: " + lisp::toPrin1(v));
      }
      default: throw lisp::LispError("bad argument type: command answer: " + lisp::toPrin1(v));
    }
  }
  return out;
}

// --- helpers ------------------------------------------------------------------------

AcDbObjectIdArray takeSelection(const ads_name ss) {
  AcDbObjectIdArray ids;
  std::int32_t n = 0;
  if (acedSSLength(ss, &n) == RTNORM) {
    for (std::int32_t i = 0; i < n; ++i) {
      ads_name e;
      AcDbObjectId id;
      if (acedSSName(ss, i, e) == RTNORM && acdbGetObjectId(id, e) == Acad::eOk) ids.append(id);
    }
  }
  acedSSFree(ss);
  return ids;
}

bool selectObjects(AcDbObjectIdArray& ids) {
  ads_name ss = {0, 0};
  if (acedSSGet(nullptr, nullptr, nullptr, nullptr, ss) != RTNORM) return false;
  ids = takeSelection(ss);
  return !ids.isEmpty();
}

void reportLocked(int n) {
  if (n == 1) HostApp::instance().print("\n1 was on a locked layer.");
  if (n > 1) HostApp::instance().print("\n" + std::to_string(n) + " were on a locked layer.");
}

int forEachForWrite(const AcDbObjectIdArray& ids, const std::function<void(AcDbEntity*)>& fn) {
  int handled = 0;
  int locked = 0;
  for (const AcDbObjectId& id : ids) {
    AcDbEntity* ent = nullptr;
    const Acad::ErrorStatus es = acdbOpenAcDbEntity(ent, id, AcDb::kForWrite);
    if (es == Acad::eOnLockedLayer) {
      ++locked;
      continue;
    }
    if (es != Acad::eOk) continue;
    try {
      fn(ent);
    } catch (...) {
      ent->close();
      throw;
    }
    ent->close();
    ++handled;
  }
  reportLocked(locked);
  return handled;
}

std::string formatPoint(const AcGePoint3d& p) {
  auto num = [](double v) {
    if (v == 0.0) v = 0.0;  // no "-0"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    std::string s = buf;
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? std::string("0") : s;
  };
  return num(p.x) + "," + num(p.y) + "," + num(p.z);
}

}  // namespace qs::ed

namespace qs {

void installCommandBuiltins(lisp::Runtime& rt) {
  using lisp::Call;
  using lisp::Value;
  ed::CommandRegistry& registry = ed::CommandRegistry::instance();
  ed::installEditCommands(registry);
  ed::installDrawingCommands(registry);
  ed::installGripCommands(registry);
  ed::installUndoCommands(registry);
  ed::installAuditCommand(registry);
  ed::installSessionCommands(registry);
  ed::installPlotCommand(registry);
  ed::connectCommandsToHost();
  // (command-s ...) must complete the commands with its own answers: a
  // command that runs out of them is cancelled.
  rt.defineBuiltin("command", [](Call& c) -> Value {
    ed::CommandRegistry::instance().runArguments(c.args, false);
    return nullptr;
  });
  rt.defineBuiltin("command-s", [](Call& c) -> Value {
    ed::CommandRegistry::instance().runArguments(c.args, true);
    return nullptr;
  });
  // (vl-cmdf ...): T when the commands ran to their end, else nil.
  rt.defineBuiltin("vl-cmdf", [](Call& c) -> Value {
    return ed::CommandRegistry::instance().runArguments(c.args, false) ? c.runtime.t() : nullptr;
  });
}

}  // namespace qs

extern "C" int acedCmdS(const resbuf* args) {
  qs::HostApp& host = qs::HostApp::instance();
  try {
    const std::vector<qs::lisp::Value> values = qs::lisp::argsFromResbuf(host.lisp(), args);
    return qs::ed::CommandRegistry::instance().runArguments(values, true) ? RTNORM : RTCAN;
  } catch (const qs::lisp::LispError&) {
    return RTERROR;
  }
}
