// LISP builtins for dialogs: scripting the user's side of dialogs, message
// boxes, the file and colour dialogs, and the per-user settings.
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "lisp/builtin_args.h"
#include "ed/host_app.h"
#include "ui/common_dialogs.h"
#include "ui/driver.h"
#include "ui/settings.h"

namespace qs {

namespace {

using lisp::Call;
using lisp::Kind;
using lisp::LispError;
using lisp::Value;




std::string lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// One element of an action list: ("press" "IDOK"), ("cell" "grid" "rating" 3 "20") ...
ui::DialogAction parseAction(const Value& form) {
  using ui::DialogAction;
  const std::string shown = lisp::toPrin1(form);
  auto bad = [&](const std::string& why) { return LispError("bad dialog action " + shown + ": " + why); };
  if (!lisp::is(form, Kind::Cons)) throw bad("expected a list such as (\"press\" \"IDOK\")");
  const std::vector<Value> parts = lisp::vectorFromList(form);
  if (!lisp::is(parts[0], Kind::String)) throw bad("the first element names the action");
  const std::string verb = lower(lisp::as<lisp::String>(parts[0]).value);
  auto need = [&](size_t n, const char* form) {
    if (parts.size() != n + 1) throw bad(std::string("expected ") + form);
  };
  auto str = [&](size_t i) -> std::string {
    if (!lisp::is(parts[i], Kind::String)) throw bad("element " + std::to_string(i + 1) + " must be a string");
    return lisp::as<lisp::String>(parts[i]).value;
  };
  auto num = [&](size_t i) -> int {
    if (!lisp::is(parts[i], Kind::Int)) throw bad("element " + std::to_string(i + 1) + " must be an integer");
    return lisp::as<lisp::Int>(parts[i]).value;
  };
  auto ctl = [&](size_t i) -> ui::ControlRef {
    if (lisp::is(parts[i], Kind::Int)) return num(i);
    return str(i);
  };
  if (verb == "set") {
    need(2, "(\"set\" control \"text\")");
    return DialogAction::setText(ctl(1), str(2));
  }
  if (verb == "choose") {
    need(2, "(\"choose\" control \"item\") or (\"choose\" control index)");
    if (lisp::is(parts[2], Kind::Int)) return DialogAction::chooseIndex(ctl(1), num(2));
    return DialogAction::choose(ctl(1), str(2));
  }
  if (verb == "check" || verb == "uncheck") {
    need(1, "(\"check\" control) or (\"uncheck\" control)");
    return DialogAction::check(ctl(1), verb == "check");
  }
  if (verb == "press") {
    need(1, "(\"press\" button)");
    return DialogAction::press(ctl(1));
  }
  if (verb == "cell") {
    need(4, "(\"cell\" grid \"field\" row \"text\")");
    return DialogAction::setCell(ctl(1), str(2), num(3), str(4));
  }
  if (verb == "press-cell") {
    need(3, "(\"press-cell\" grid \"field\" row)");
    return DialogAction::pressCell(ctl(1), str(2), num(3));
  }
  if (verb == "select") {
    if (parts.size() == 3) return DialogAction::selectCell(ctl(1), "", num(2));
    need(3, "(\"select\" grid row) or (\"select\" grid \"field\" row)");
    return DialogAction::selectCell(ctl(1), str(2), num(3));
  }
  if (verb == "picture") {
    need(1, "(\"picture\" \"file.png\")");
    return DialogAction::picture(str(1));
  }
  if (verb == "expand-all") {
    need(1, "(\"expand-all\" grid)");
    return DialogAction::expandAll(ctl(1));
  }
  if (verb == "rows") {
    need(2, "(\"rows\" grid \"file.txt\")");
    return DialogAction::writeRows(ctl(1), str(2));
  }
  if (verb == "double-click") {
    need(2, "(\"double-click\" grid row)");
    return DialogAction::doubleClickRow(ctl(1), num(2));
  }
  if (verb == "answer") {
    need(1, "(\"answer\" \"Yes\")");
    const std::string button = str(1);
    if (ui::answerCode(button) < 0) throw bad("answers are OK, Cancel, Yes, No or Retry");
    return DialogAction::answer(button);
  }
  if (verb == "file") {
    need(1, "(\"file\" \"path\") or (\"file\" \"Cancel\")");
    return DialogAction::pickFile(str(1));
  }
  if (verb == "color") {
    need(1, "(\"color\" index), (\"color\" \"BYLAYER\"), (\"color\" \"BYBLOCK\") or (\"color\" \"Cancel\")");
    const std::string color = lisp::is(parts[1], Kind::Int) ? std::to_string(num(1)) : str(1);
    if (ui::colorFromText(color) < 0 && lower(color) != "cancel") throw bad("not a colour");
    return DialogAction::pickColor(color);
  }
  if (verb == "move") {
    need(4, "(\"move\" x y width height)");
    return DialogAction::move({num(1), num(2), num(3), num(4)});
  }
  throw bad("unknown action \"" + verb + "\"");
}

std::vector<std::string> stringList(Call& c, size_t i, bool allowInts) {
  std::vector<std::string> out;
  for (const Value& v : lisp::vectorFromList(c.args[i])) {
    if (lisp::is(v, Kind::String)) {
      out.push_back(lisp::as<lisp::String>(v).value);
    } else if (allowInts && lisp::is(v, Kind::Int)) {
      out.push_back(std::to_string(lisp::as<lisp::Int>(v).value));
    } else {
      throw LispError("bad answer " + lisp::toPrin1(v) + " in " + lisp::toPrin1(c.args[i]));
    }
  }
  return out;
}

}  // namespace

void installDialogBuiltins(lisp::Runtime& rt) {
  // (dialog-actions "dialogName" '(("set" "name" "Panel A") ("press" "IDOK")))
  // queues what the user does the next time that dialog opens; returns how
  // many actions are now waiting for it.
  rt.defineBuiltin("dialog-actions", [](Call& c) -> Value {
    lisp::checkArity(c, 2, 2);
    const std::string& name = lisp::argStr(c, 0);
    std::vector<ui::DialogAction> actions;
    for (const Value& form : lisp::vectorFromList(c.args[1])) actions.push_back(parseAction(form));
    ui::headlessDriver().queueActions(name, std::move(actions));
    return lisp::makeInt(static_cast<std::int32_t>(ui::headlessDriver().pendingActions(name)));
  });
  rt.defineBuiltin("messagebox-answers", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 1);
    std::vector<std::string> answers = stringList(c, 0, false);
    for (const std::string& a : answers) {
      if (ui::answerCode(a) < 0) throw LispError("bad message box answer \"" + a + "\": OK, Cancel, Yes, No or Retry");
    }
    ui::headlessDriver().queueMessageBoxAnswers(std::move(answers));
    return c.runtime.t();
  });
  rt.defineBuiltin("filedialog-answers", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 1);
    ui::headlessDriver().queueFileAnswers(stringList(c, 0, false));
    return c.runtime.t();
  });
  rt.defineBuiltin("colordialog-answers", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 1);
    std::vector<std::string> answers = stringList(c, 0, true);
    for (const std::string& a : answers) {
      if (ui::colorFromText(a) < 0 && lower(a) != "cancel") throw LispError("bad colour answer \"" + a + "\"");
    }
    ui::headlessDriver().queueColorAnswers(std::move(answers));
    return c.runtime.t();
  });
  rt.defineBuiltin("dialog-reset", [](Call& c) -> Value {
    lisp::checkArity(c, 0, 0);
    ui::headlessDriver().clear();
    return c.runtime.t();
  });

  // (acad_colordlg colorIndex [allowByLayerByBlock]): the chosen colour
  // number (0 BYBLOCK, 256 BYLAYER) or nil when cancelled.
  rt.defineBuiltin("acad_colordlg", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 2);
    int index = lisp::argInt(c, 0);
    if (index < 0 || index > 256) throw LispError("bad argument value: " + std::to_string(index));
    const bool allowByLayer = c.args.size() < 2 || !lisp::isNil(c.args[1]);
    if (!ui::chooseColor(index, allowByLayer)) return nullptr;
    return lisp::makeInt(index);
  });

  // (getfiled title default ext flags): flags 1 asks for a new file (with a
  // question before replacing one, unless 32 is set too), 4 allows any
  // extension, 16 says the default is a folder; the full path or nil when
  // cancelled.
  rt.defineBuiltin("getfiled", [](Call& c) -> Value {
    lisp::checkArity(c, 4, 4);
    const int flags = lisp::argInt(c, 3);
    ui::FileDialogRequest request;
    request.title = lisp::argStr(c, 0);
    request.defaultName = lisp::argStr(c, 1);
    // 16: the default names a folder, the one answers are taken in.
    if ((flags & 16) != 0 && !request.defaultName.empty() && request.defaultName.back() != '/') request.defaultName += '/';
    request.filter = lisp::argStr(c, 2).empty() ? "*" : lisp::argStr(c, 2);
    request.mode = (flags & 1) != 0 ? ui::FileDialogMode::Save : ui::FileDialogMode::Open;
    request.anyExtension = (flags & 4) != 0;
    request.confirmOverwrite = (flags & 32) == 0;
    std::string path;
    if (!ui::chooseFile(request, path)) return nullptr;
    return lisp::makeString(path);
  });

  // Per-user settings kept between sessions.
  rt.defineBuiltin("setting-write", [](Call& c) -> Value {
    lisp::checkArity(c, 3, 3);
    const std::string& section = lisp::argStr(c, 0);
    const std::string& key = lisp::argStr(c, 1);
    ui::Settings& s = ui::Settings::user();
    bool ok = false;
    if (lisp::is(c.args[2], Kind::String)) {
      ok = s.setString(section, key, lisp::as<lisp::String>(c.args[2]).value);
    } else if (lisp::is(c.args[2], Kind::Int)) {
      ok = s.setInt(section, key, lisp::as<lisp::Int>(c.args[2]).value);
    } else if (lisp::is(c.args[2], Kind::Real)) {
      ok = s.setDouble(section, key, lisp::as<lisp::Real>(c.args[2]).value);
    } else {
      throw LispError("bad argument type: a setting is a string or a number: " + lisp::toPrin1(c.args[2]));
    }
    if (!ok) throw LispError("setting not saved: " + s.lastError());
    return c.args[2];
  });
  // (setting-read "section" "key" [default]): the stored text, or a number
  // when the default is one; the default when there is no such setting.
  rt.defineBuiltin("setting-read", [](Call& c) -> Value {
    lisp::checkArity(c, 2, 3);
    const std::string& section = lisp::argStr(c, 0);
    const std::string& key = lisp::argStr(c, 1);
    const Value fallback = c.args.size() > 2 ? c.args[2] : nullptr;
    ui::Settings& s = ui::Settings::user();
    if (!s.value(section, key)) return fallback;
    if (lisp::is(fallback, Kind::Int)) {
      return lisp::makeInt(s.getInt(section, key, lisp::as<lisp::Int>(fallback).value));
    }
    if (lisp::is(fallback, Kind::Real)) {
      return lisp::makeReal(s.getDouble(section, key, lisp::as<lisp::Real>(fallback).value));
    }
    return lisp::makeString(*s.value(section, key));
  });
}

}  // namespace qs
