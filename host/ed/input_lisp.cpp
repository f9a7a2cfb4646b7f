// LISP builtins of user input: initget and the get... functions, entsel,
// alert, and the answer queue (input-push, input-clear, input-pending).
#include <string>
#include <vector>

#include "lisp/builtin_args.h"
#include "ed/input.h"
#include "ed/selection.h"
#include "ed/ucs.h"
#include "lisp/value.h"

namespace qs {

namespace {

using ed::InputResult;
using lisp::Call;
using lisp::Kind;
using lisp::LispError;
using lisp::Value;



bool isPointValue(const Value& v) {
  if (!lisp::is(v, Kind::Cons)) return false;
  const std::vector<Value> items = lisp::vectorFromList(v);
  if (items.size() != 2 && items.size() != 3) return false;
  for (const Value& x : items) {
    if (!lisp::isNumber(x)) return false;
  }
  return true;
}

AcGePoint3d pointOf(const Value& v) {
  if (!isPointValue(v)) throw LispError("bad argument type: point " + lisp::toPrin1(v));
  const std::vector<Value> items = lisp::vectorFromList(v);
  return {lisp::toDouble(items[0]), lisp::toDouble(items[1]), items.size() == 3 ? lisp::toDouble(items[2]) : 0.0};
}

Value pointValue(const AcGePoint3d& p) {
  return lisp::list({lisp::makeReal(p.x), lisp::makeReal(p.y), lisp::makeReal(p.z)});
}

// The optional [pt] [msg] arguments of getpoint, getdist and getangle.
struct PointPrompt {
  bool hasBase = false;
  AcGePoint3d base;
  std::string prompt;
};

PointPrompt pointPrompt(const Call& c) {
  lisp::checkArity(c, 0, 2);
  PointPrompt pp;
  auto base = [&](const Value& v) {
    pp.hasBase = true;
    pp.base = pointOf(v);
  };
  if (c.args.size() == 2) {
    if (!lisp::isNil(c.args[0])) base(c.args[0]);
    if (!lisp::isNil(c.args[1])) pp.prompt = lisp::argStr(c, 1);
  } else if (c.args.size() == 1 && !lisp::isNil(c.args[0])) {
    if (lisp::is(c.args[0], Kind::String)) {
      pp.prompt = lisp::argStr(c, 0);
    } else {
      base(c.args[0]);
    }
  }
  return pp;
}

std::string promptArg(const Call& c) {
  lisp::checkArity(c, 0, 1);
  return c.args.empty() || lisp::isNil(c.args[0]) ? std::string() : lisp::argStr(c, 0);
}

// The LISP face of an input status.
Value resultValue(const InputResult& r, const Value& onNormal) {
  switch (r.status) {
    case RTNORM: return onNormal;
    case RTKWORD: return lisp::makeString(r.text);
    case RTCAN: throw LispError("Function cancelled");
    default: return nullptr;
  }
}

}  // namespace

void installInputBuiltins(lisp::Runtime& rt) {
  // (initget [bits] [keywords])
  rt.defineBuiltin("initget", [](Call& c) -> Value {
    lisp::checkArity(c, 0, 2);
    int flags = 0;
    std::string keywords;
    for (size_t i = 0; i < c.args.size(); ++i) {
      if (lisp::is(c.args[i], Kind::Int) && i == 0) {
        flags = lisp::as<lisp::Int>(c.args[i]).value;
      } else if (lisp::is(c.args[i], Kind::String)) {
        keywords = lisp::as<lisp::String>(c.args[i]).value;
      } else if (!lisp::isNil(c.args[i])) {
        throw LispError("bad argument type: " + lisp::toPrin1(c.args[i]));
      }
    }
    ed::initGet(flags, keywords.c_str());
    return nullptr;
  });
  rt.defineBuiltin("getpoint", [](Call& c) -> Value {
    const PointPrompt pp = pointPrompt(c);
    const InputResult r = ed::getPoint(pp.hasBase ? &pp.base : nullptr, pp.prompt);
    return resultValue(r, pointValue(r.point));
  });
  rt.defineBuiltin("getcorner", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 2);
    const AcGePoint3d base = pointOf(c.args[0]);
    const std::string prompt = c.args.size() == 2 && !lisp::isNil(c.args[1]) ? lisp::argStr(c, 1) : std::string();
    const InputResult r = ed::getCorner(base, prompt);
    return resultValue(r, pointValue(r.point));
  });
  auto getdist = [](Call& c) -> Value {
    const PointPrompt pp = pointPrompt(c);
    const InputResult r = ed::getDist(pp.hasBase ? &pp.base : nullptr, pp.prompt);
    return resultValue(r, lisp::makeReal(r.real));
  };
  rt.defineBuiltin("getdist", getdist);
  // With ANGBASE 0 and counterclockwise angles, orientation and angle agree.
  auto getangle = [](Call& c) -> Value {
    const PointPrompt pp = pointPrompt(c);
    const InputResult r = ed::getAngle(pp.hasBase ? &pp.base : nullptr, pp.prompt);
    return resultValue(r, lisp::makeReal(r.real));
  };
  rt.defineBuiltin("getangle", getangle);
  rt.defineBuiltin("getorient", getangle);
  rt.defineBuiltin("getkword", [](Call& c) -> Value {
    const InputResult r = ed::getKword(promptArg(c));
    return resultValue(r, lisp::makeString(r.text));
  });
  // (getstring [cr] [msg]): with cr non-nil the answer may hold spaces.
  rt.defineBuiltin("getstring", [](Call& c) -> Value {
    lisp::checkArity(c, 0, 2);
    bool spaces = false;
    std::string prompt;
    if (c.args.size() == 2) {
      spaces = !lisp::isNil(c.args[0]);
      if (!lisp::isNil(c.args[1])) prompt = lisp::argStr(c, 1);
    } else if (c.args.size() == 1 && !lisp::isNil(c.args[0])) {
      if (lisp::is(c.args[0], Kind::String)) {
        prompt = lisp::argStr(c, 0);
      } else {
        spaces = true;
      }
    }
    const InputResult r = ed::getString(spaces, prompt);
    return resultValue(r, lisp::makeString(r.text));
  });
  rt.defineBuiltin("getreal", [](Call& c) -> Value {
    const InputResult r = ed::getReal(promptArg(c));
    return resultValue(r, lisp::makeReal(r.real));
  });
  rt.defineBuiltin("getint", [](Call& c) -> Value {
    const InputResult r = ed::getInt(promptArg(c));
    return resultValue(r, lisp::makeInt(r.integer));
  });
  // (entsel [msg]) -> (ename pick-point) or nil.
  rt.defineBuiltin("entsel", [](Call& c) -> Value {
    const InputResult r = ed::entSel(promptArg(c));
    if (r.status == RTNORM) return lisp::list({lisp::makeEname(r.entity[0], r.entity[1]), pointValue(r.point)});
    return resultValue(r, nullptr);
  });
  rt.defineBuiltin("alert", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 1);
    ed::alert(lisp::argStr(c, 0));
    return nullptr;
  });

  // The answer queue. (input-push "answer") or (input-push '("a" "b" ...))
  // appends answers; returns how many are waiting.
  rt.defineBuiltin("input-push", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 1);
    std::vector<std::string> answers;
    if (lisp::is(c.args[0], Kind::String)) {
      answers.push_back(lisp::argStr(c, 0));
    } else if (lisp::is(c.args[0], Kind::Cons)) {
      for (const Value& v : lisp::vectorFromList(c.args[0])) {
        if (!lisp::is(v, Kind::String)) throw LispError("bad argument type: stringp " + lisp::toPrin1(v));
        answers.push_back(lisp::as<lisp::String>(v).value);
      }
    } else if (!lisp::isNil(c.args[0])) {
      throw LispError("bad argument type: stringp " + lisp::toPrin1(c.args[0]));
    }
    for (std::string& a : answers) ed::inputSource().push(std::move(a));
    return lisp::makeInt(static_cast<std::int32_t>(ed::inputSource().pending()));
  });
  rt.defineBuiltin("input-clear", [](Call& c) -> Value {
    lisp::checkArity(c, 0, 0);
    ed::inputSource().clear();
    return nullptr;
  });
  rt.defineBuiltin("input-pending", [](Call& c) -> Value {
    lisp::checkArity(c, 0, 0);
    return lisp::makeInt(static_cast<std::int32_t>(ed::inputSource().pending()));
  });

  ed::installSelectionBuiltins(rt);
  ed::installUcsBuiltins(rt);
}

}  // namespace qs
