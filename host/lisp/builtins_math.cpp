// Arithmetic, bitwise, comparison and type-predicate builtins. Integers are
// 32-bit and wrap in two's complement on overflow; a real anywhere in an
// arithmetic call makes the rest of the computation real.
#include <climits>
#include <cmath>
#include <cstring>

#include "lisp/builtins_common.h"

namespace qs::lisp::detail {

namespace {

std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// A running result that stays an integer until a real joins in.
struct Number {
  bool real = false;
  std::int32_t i = 0;
  double d = 0;
  double value() const { return real ? d : i; }
  Value make() const { return real ? makeReal(d) : makeInt(i); }
};

Number numberArg(const Call& c, std::size_t i) {
  const Value& v = c.args[i];
  if (is(v, Kind::Int)) return {false, as<Int>(v).value, 0};
  if (is(v, Kind::Real)) return {true, 0, as<Real>(v).value};
  badType("numberp", v);
}

using IntOp = std::int32_t (*)(std::int32_t, std::int32_t);
using RealOp = double (*)(double, double);

Value fold(Call& c, Number empty, IntOp iop, RealOp rop) {
  if (c.args.empty()) return empty.make();
  Number acc = numberArg(c, 0);
  for (std::size_t k = 1; k < c.args.size(); ++k) {
    Number n = numberArg(c, k);
    if (!acc.real && !n.real) {
      acc.i = iop(acc.i, n.i);
    } else {
      acc.d = rop(acc.value(), n.value());
      acc.real = true;
    }
  }
  return acc.make();
}

[[noreturn]] void undefinedFor(const Value& v) { throw LispError("function undefined for argument: " + toPrin1(v)); }

// -1, 0 or 1; numbers compare numerically, strings by their bytes.
int compare(const Value& a, const Value& b) {
  if (isNumber(a) && isNumber(b)) {
    double x = toDouble(a), y = toDouble(b);
    if (is(a, Kind::Int) && is(b, Kind::Int)) {
      std::int32_t i = as<Int>(a).value, j = as<Int>(b).value;
      return i < j ? -1 : i > j;
    }
    return x < y ? -1 : x > y;
  }
  if (is(a, Kind::String) && is(b, Kind::String)) {
    int r = as<String>(a).value.compare(as<String>(b).value);
    return r < 0 ? -1 : r > 0;
  }
  if (isNumber(a)) badType("numberp", b);
  if (is(a, Kind::String)) badType("stringp", b);
  badType("numberp", a);
}

template <class Pred>
void defineComparison(Runtime& rt, const char* name, Pred pred) {
  rt.defineBuiltin(name, [pred](Call& c) {
    checkArity(c, 1);
    for (std::size_t k = 1; k < c.args.size(); ++k)
      if (!pred(compare(c.args[k - 1], c.args[k]))) return Value();
    return c.runtime.t();
  });
}

bool sameForEquality(const Value& a, const Value& b) {
  bool comparable = (isNumber(a) && isNumber(b)) || (is(a, Kind::String) && is(b, Kind::String));
  return comparable ? compare(a, b) == 0 : eqValues(a, b);
}

std::int32_t boole(std::int32_t op, std::int32_t a, std::int32_t b) {
  // Bit k of op says what a bit pair gives: 8 for 0/0, 4 for 0/1, 2 for 1/0, 1 for 1/1.
  auto ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b);
  std::uint32_t r = 0;
  if (op & 1) r |= ua & ub;
  if (op & 2) r |= ua & ~ub;
  if (op & 4) r |= ~ua & ub;
  if (op & 8) r |= ~ua & ~ub;
  return static_cast<std::int32_t>(r);
}

const char* typeName(const Value& v) {
  switch (v->kind) {
    case Kind::Int: return "INT";
    case Kind::Real: return "REAL";
    case Kind::String: return "STR";
    case Kind::Symbol: return "SYM";
    case Kind::Cons: return isCatchAllError(v) ? "VL-CATCH-ALL-APPLY-ERROR" : "LIST";
    case Kind::Ename: return "ENAME";
    case Kind::PickSet: return "PICKSET";
    case Kind::File: return "FILE";
    case Kind::Builtin: return "SUBR";
    case Kind::Lambda: return "USUBR";
    case Kind::External: return "EXRXSUBR";
  }
  return "SYM";
}

void defineUnaryReal(Runtime& rt, const char* name, double (*fn)(double)) {
  rt.defineBuiltin(name, [fn](Call& c) {
    checkArity(c, 1, 1);
    return makeReal(fn(argNum(c, 0)));
  });
}

}  // namespace

void installArithmetic(Runtime& rt) {
  rt.defineBuiltin("+", [](Call& c) { return fold(c, {}, wrapAdd, [](double a, double b) { return a + b; }); });
  rt.defineBuiltin("-", [](Call& c) {
    if (c.args.size() == 1) {
      Number n = numberArg(c, 0);
      return n.real ? makeReal(-n.d) : makeInt(wrapSub(0, n.i));
    }
    return fold(c, {}, wrapSub, [](double a, double b) { return a - b; });
  });
  rt.defineBuiltin("*", [](Call& c) { return fold(c, {}, wrapMul, [](double a, double b) { return a * b; }); });
  rt.defineBuiltin("/", [](Call& c) {
    return fold(
        c, {},
        [](std::int32_t a, std::int32_t b) {
          if (b == 0) throw LispError("divide by zero");
          return (a == INT32_MIN && b == -1) ? a : a / b;
        },
        [](double a, double b) {
          if (b == 0) throw LispError("divide by zero");
          return a / b;
        });
  });
  rt.defineBuiltin("rem", [](Call& c) {
    return fold(
        c, {},
        [](std::int32_t a, std::int32_t b) {
          if (b == 0) throw LispError("divide by zero");
          return b == -1 ? 0 : a % b;
        },
        [](double a, double b) {
          if (b == 0) throw LispError("divide by zero");
          return std::fmod(a, b);
        });
  });
  rt.defineBuiltin("1+", [](Call& c) {
    checkArity(c, 1, 1);
    Number n = numberArg(c, 0);
    return n.real ? makeReal(n.d + 1) : makeInt(wrapAdd(n.i, 1));
  });
  rt.defineBuiltin("1-", [](Call& c) {
    checkArity(c, 1, 1);
    Number n = numberArg(c, 0);
    return n.real ? makeReal(n.d - 1) : makeInt(wrapSub(n.i, 1));
  });
  rt.defineBuiltin("abs", [](Call& c) {
    checkArity(c, 1, 1);
    Number n = numberArg(c, 0);
    return n.real ? makeReal(std::fabs(n.d)) : makeInt(n.i < 0 ? wrapSub(0, n.i) : n.i);
  });
  auto extreme = [](bool wantMax) {
    return [wantMax](Call& c) {
      if (c.args.empty()) return makeInt(0);
      Number best = numberArg(c, 0);
      bool anyReal = best.real;
      for (std::size_t k = 1; k < c.args.size(); ++k) {
        Number n = numberArg(c, k);
        anyReal = anyReal || n.real;
        if (wantMax ? n.value() > best.value() : n.value() < best.value()) best = n;
      }
      return anyReal ? makeReal(best.value()) : best.make();
    };
  };
  rt.defineBuiltin("max", extreme(true));
  rt.defineBuiltin("min", extreme(false));
  rt.defineBuiltin("gcd", [](Call& c) {
    checkArity(c, 2, 2);
    std::int64_t a = std::llabs(argInt(c, 0)), b = std::llabs(argInt(c, 1));
    while (b) {
      std::int64_t t = a % b;
      a = b;
      b = t;
    }
    return makeInt(static_cast<std::int32_t>(a));
  });
  rt.defineBuiltin("fix", [](Call& c) {
    checkArity(c, 1, 1);
    Number n = numberArg(c, 0);
    if (!n.real) return n.make();
    double t = std::trunc(n.d);
    // Beyond the integer range the truncated value stays a real.
    if (t >= -2147483648.0 && t <= 2147483647.0) return makeInt(static_cast<std::int32_t>(t));
    return makeReal(t);
  });
  rt.defineBuiltin("float", [](Call& c) {
    checkArity(c, 1, 1);
    return makeReal(argNum(c, 0));
  });
  rt.defineBuiltin("sqrt", [](Call& c) {
    checkArity(c, 1, 1);
    double x = argNum(c, 0);
    if (x < 0) undefinedFor(c.args[0]);
    return makeReal(std::sqrt(x));
  });
  rt.defineBuiltin("log", [](Call& c) {
    checkArity(c, 1, 1);
    double x = argNum(c, 0);
    if (x <= 0) undefinedFor(c.args[0]);
    return makeReal(std::log(x));
  });
  defineUnaryReal(rt, "exp", [](double x) { return std::exp(x); });
  defineUnaryReal(rt, "sin", [](double x) { return std::sin(x); });
  defineUnaryReal(rt, "cos", [](double x) { return std::cos(x); });
  rt.defineBuiltin("atan", [](Call& c) {
    checkArity(c, 1, 2);
    double y = argNum(c, 0);
    return makeReal(c.args.size() == 2 ? std::atan2(y, argNum(c, 1)) : std::atan(y));
  });
  rt.defineBuiltin("expt", [](Call& c) {
    checkArity(c, 2, 2);
    Number base = numberArg(c, 0), power = numberArg(c, 1);
    if (!base.real && !power.real) {
      std::int32_t b = base.i, p = power.i;
      if (p < 0) {
        if (b == 0) throw LispError("divide by zero");
        return makeInt(b == 1 ? 1 : b == -1 ? (p % 2 ? -1 : 1) : 0);
      }
      std::int32_t r = 1;
      while (p) {
        if (p & 1) r = wrapMul(r, b);
        b = wrapMul(b, b);
        p >>= 1;
      }
      return makeInt(r);
    }
    double r = std::pow(base.value(), power.value());
    if (std::isnan(r)) undefinedFor(c.args[0]);
    return makeReal(r);
  });

  rt.defineBuiltin("~", [](Call& c) {
    checkArity(c, 1, 1);
    return makeInt(~argInt(c, 0));
  });
  auto bitwise = [](std::int32_t (*op)(std::int32_t, std::int32_t)) {
    return [op](Call& c) {
      if (c.args.empty()) return makeInt(0);
      std::int32_t r = argInt(c, 0);
      for (std::size_t k = 1; k < c.args.size(); ++k) r = op(r, argInt(c, k));
      return makeInt(r);
    };
  };
  rt.defineBuiltin("logand", bitwise([](std::int32_t a, std::int32_t b) { return a & b; }));
  rt.defineBuiltin("logior", bitwise([](std::int32_t a, std::int32_t b) { return a | b; }));
  rt.defineBuiltin("lsh", [](Call& c) {
    checkArity(c, 0, 2);
    if (c.args.empty()) return makeInt(0);
    auto v = static_cast<std::uint32_t>(argInt(c, 0));
    std::int32_t n = c.args.size() > 1 ? argInt(c, 1) : 0;
    if (n >= 32 || n <= -32) return makeInt(0);
    v = n >= 0 ? v << n : v >> -n;
    return makeInt(static_cast<std::int32_t>(v));
  });
  rt.defineBuiltin("boole", [](Call& c) {
    checkArity(c, 2);
    std::int32_t op = argInt(c, 0);
    std::int32_t r = argInt(c, 1);
    for (std::size_t k = 2; k < c.args.size(); ++k) r = boole(op, r, argInt(c, k));
    return makeInt(r);
  });

  defineComparison(rt, "<", [](int r) { return r < 0; });
  defineComparison(rt, ">", [](int r) { return r > 0; });
  defineComparison(rt, "<=", [](int r) { return r <= 0; });
  defineComparison(rt, ">=", [](int r) { return r >= 0; });
  rt.defineBuiltin("=", [](Call& c) {
    checkArity(c, 1);
    for (std::size_t k = 1; k < c.args.size(); ++k)
      if (!sameForEquality(c.args[k - 1], c.args[k])) return Value();
    return c.runtime.t();
  });
  rt.defineBuiltin("/=", [](Call& c) {
    checkArity(c, 1);
    for (std::size_t k = 1; k < c.args.size(); ++k)
      if (sameForEquality(c.args[k - 1], c.args[k])) return Value();
    return c.runtime.t();
  });

  rt.defineBuiltin("eq", [](Call& c) {
    checkArity(c, 2, 2);
    return truth(c, eqValues(c.args[0], c.args[1]));
  });
  rt.defineBuiltin("equal", [](Call& c) {
    checkArity(c, 2, 3);
    return truth(c, equalValues(c.args[0], c.args[1], c.args.size() > 2 ? argNum(c, 2) : 0.0));
  });
  auto isNil = [](Call& c) {
    checkArity(c, 1, 1);
    return truth(c, !c.args[0]);
  };
  rt.defineBuiltin("not", isNil);
  rt.defineBuiltin("null", isNil);
  rt.defineBuiltin("atom", [](Call& c) {
    checkArity(c, 1, 1);
    return truth(c, !is(c.args[0], Kind::Cons));
  });
  rt.defineBuiltin("listp", [](Call& c) {
    checkArity(c, 1, 1);
    return truth(c, !c.args[0] || is(c.args[0], Kind::Cons));
  });
  rt.defineBuiltin("numberp", [](Call& c) {
    checkArity(c, 1, 1);
    return truth(c, isNumber(c.args[0]));
  });
  rt.defineBuiltin("minusp", [](Call& c) {
    checkArity(c, 1, 1);
    return truth(c, argNum(c, 0) < 0);
  });
  rt.defineBuiltin("zerop", [](Call& c) {
    checkArity(c, 1, 1);
    return truth(c, argNum(c, 0) == 0);
  });
  rt.defineBuiltin("boundp", [](Call& c) {
    checkArity(c, 1, 1);
    if (!c.args[0]) return Value();
    return truth(c, c.args[0] == c.runtime.t() || c.ns.get(argSym(c, 0)) != nullptr);
  });
  rt.defineBuiltin("type", [](Call& c) {
    checkArity(c, 1, 1);
    return c.args[0] ? c.runtime.intern(typeName(c.args[0])) : Value();
  });
}

}  // namespace qs::lisp::detail
