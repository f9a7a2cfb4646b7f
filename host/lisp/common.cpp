#include <array>
#include <cctype>
#include <cfloat>
#include <cmath>

#include "lisp/builtins_common.h"

namespace qs::lisp {

void badType(std::string_view predicate, const Value& v) {
  std::string msg = "bad argument type: ";
  msg += predicate;
  msg += (predicate == "numberp" || predicate == "fixnump") ? ": " : " ";
  throw LispError(msg + toPrin1(v));
}

void badValue(const Value& v) { throw LispError("bad argument value: " + toPrin1(v)); }

namespace {
// An argument a builtin needs but the call left out.
const Value& argAt(const Call& c, std::size_t i) {
  if (i >= c.args.size()) throw LispError("too few arguments");
  return c.args[i];
}
}  // namespace

void checkArity(const Call& c, std::size_t min, std::size_t max) {
  if (c.args.size() < min) throw LispError("too few arguments");
  if (c.args.size() > max) throw LispError("too many arguments");
}

std::int32_t argInt(const Call& c, std::size_t i) {
  const Value& v = argAt(c, i);
  if (!is(v, Kind::Int)) badType("fixnump", v);
  return as<Int>(v).value;
}

double argNum(const Call& c, std::size_t i) {
  const Value& v = argAt(c, i);
  if (!isNumber(v)) badType("numberp", v);
  return toDouble(v);
}

const std::string& argStr(const Call& c, std::size_t i) {
  const Value& v = argAt(c, i);
  if (!is(v, Kind::String)) badType("stringp", v);
  return as<String>(v).value;
}

const Symbol* argSym(const Call& c, std::size_t i) {
  const Value& v = argAt(c, i);
  if (!is(v, Kind::Symbol)) badType("symbolp", v);
  return &as<Symbol>(v);
}

const Value& argList(const Call& c, std::size_t i) {
  const Value& v = argAt(c, i);
  if (v && v->kind != Kind::Cons) badType("listp", v);
  return v;
}

}  // namespace qs::lisp

namespace qs::lisp::detail {

bool isCallable(const Value& v) {
  if (!v) return false;
  switch (v->kind) {
    case Kind::Builtin:
    case Kind::Lambda:
    case Kind::External:
    case Kind::Symbol:
    case Kind::Cons: return true;
    default: return false;
  }
}

bool eqValues(const Value& a, const Value& b) {
  if (a == b) return true;
  if (!a || !b || a->kind != b->kind) return false;
  switch (a->kind) {
    case Kind::Int: return as<Int>(a).value == as<Int>(b).value;
    case Kind::Ename:
      return as<Ename>(a).words[0] == as<Ename>(b).words[0] && as<Ename>(a).words[1] == as<Ename>(b).words[1];
    case Kind::PickSet: return as<PickSet>(a).id == as<PickSet>(b).id;
    default: return false;
  }
}

bool equalValues(const Value& a, const Value& b, double fuzz) {
  if (eqValues(a, b)) return true;
  if (isNumber(a) && isNumber(b)) {
    double x = toDouble(a), y = toDouble(b);
    // A difference equal to the fuzz counts as equal; allow for the rounding
    // of the subtraction itself so that 1.123457 - 1.123456 is within 1e-6.
    double slack = 4 * DBL_EPSILON * std::fmax(std::fabs(x), std::fabs(y));
    return std::fabs(x - y) <= fuzz + slack && (fuzz > 0 || x == y);
  }
  if (!a || !b || a->kind != b->kind) return false;
  switch (a->kind) {
    case Kind::String: return as<String>(a).value == as<String>(b).value;
    case Kind::Cons: {
      Value p = a, q = b;
      while (is(p, Kind::Cons) && is(q, Kind::Cons)) {
        if (!equalValues(as<Cons>(p).car, as<Cons>(q).car, fuzz)) return false;
        p = as<Cons>(p).cdr;
        q = as<Cons>(q).cdr;
      }
      return equalValues(p, q, fuzz);
    }
    default: return false;
  }
}

std::string formatDouble(double v, std::chars_format format, int precision) {
  std::array<char, 512> buf;
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v, format, precision);
  if (ec != std::errc()) return "";
  return std::string(buf.data(), end);
}

double leadingDouble(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc()) return 0.0;
  return negative ? -v : v;
}

namespace {
const Value& catchAllTag() {
  static const Value tag = std::make_shared<Symbol>("%CATCH-ALL-APPLY-ERROR%");
  return tag;
}
}  // namespace

Value makeCatchAllError(std::string message) { return cons(catchAllTag(), makeString(std::move(message))); }

bool isCatchAllError(const Value& v) {
  return is(v, Kind::Cons) && as<Cons>(v).car == catchAllTag() && is(as<Cons>(v).cdr, Kind::String);
}

const std::string& catchAllMessage(const Value& v) { return as<String>(as<Cons>(v).cdr).value; }

}  // namespace qs::lisp::detail
