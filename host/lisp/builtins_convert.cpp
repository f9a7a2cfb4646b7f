// rtos, distof, angtos and angtof: unit formatting driven by the drawing's
// system variables, read through Runtime::getvar.
#include "lisp/builtins_common.h"
#include "lisp/units.h"

namespace qs::lisp::detail {

namespace {

int sysvar(Runtime& rt, std::string_view name, int fallback) {
  if (!rt.getvar) return fallback;
  Value v = rt.getvar(name);
  return is(v, Kind::Int) ? as<Int>(v).value : fallback;
}

UnitStyle styleOf(Runtime& rt) { return {sysvar(rt, "DIMZIN", 0), (sysvar(rt, "UNITMODE", 0) & 1) != 0}; }

// An optional integer argument in [lo, hi]; nil or absent takes the system variable.
int modeArg(Call& c, std::size_t i, std::string_view var, int fallback, int lo, int hi) {
  if (!hasArg(c, i) || !c.args[i]) return sysvar(c.runtime, var, fallback);
  int v = argInt(c, i);
  if (v < lo || v > hi) badValue(c.args[i]);
  return v;
}

}  // namespace

void installConversions(Runtime& rt) {
  rt.defineBuiltin("rtos", [](Call& c) {
    checkArity(c, 1, 3);
    double v = argNum(c, 0);
    int mode = modeArg(c, 1, "LUNITS", 2, 1, 5);
    int precision = modeArg(c, 2, "LUPREC", 4, 0, 8);
    auto text = formatDistance(v, mode, precision, styleOf(c.runtime));
    if (!text) badValue(c.args[0]);
    return makeString(std::move(*text));
  });
  rt.defineBuiltin("distof", [](Call& c) {
    checkArity(c, 1, 2);
    const std::string& text = argStr(c, 0);
    int mode = modeArg(c, 1, "LUNITS", 2, 1, 5);
    auto v = parseDistance(text, mode);
    return v ? makeReal(*v) : Value();
  });
  rt.defineBuiltin("angtos", [](Call& c) {
    checkArity(c, 1, 3);
    double v = argNum(c, 0);
    int mode = modeArg(c, 1, "AUNITS", 0, 0, 4);
    int precision = modeArg(c, 2, "AUPREC", 0, 0, 8);
    auto text = formatAngle(v, mode, precision, styleOf(c.runtime));
    if (!text) badValue(c.args[0]);
    return makeString(std::move(*text));
  });
  rt.defineBuiltin("angtof", [](Call& c) {
    checkArity(c, 1, 2);
    const std::string& text = argStr(c, 0);
    int mode = modeArg(c, 1, "AUNITS", 0, 0, 4);
    auto v = parseAngle(text, mode);
    return v ? makeReal(*v) : Value();
  });
}

}  // namespace qs::lisp::detail
