#include <algorithm>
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

namespace {

// Everything equal compares but the inside of lists.
bool equalAtoms(const Value& a, const Value& b, double fuzz) {
  if (eqValues(a, b)) return true;
  if (isNumber(a) && isNumber(b)) {
    double x = toDouble(a), y = toDouble(b);
    // A difference equal to the fuzz counts as equal; allow for the rounding
    // of the subtraction itself so that 1.123457 - 1.123456 is within 1e-6.
    double slack = 4 * DBL_EPSILON * std::fmax(std::fabs(x), std::fabs(y));
    return std::fabs(x - y) <= fuzz + slack && (fuzz > 0 || x == y);
  }
  if (!a || !b || a->kind != b->kind) return false;
  if (a->kind == Kind::String) return as<String>(a).value == as<String>(b).value;
  return false;
}

}  // namespace

bool equalValues(const Value& a, const Value& b, double fuzz) {
  // Pairs still to compare, kept on the heap: lists nested as deep as memory
  // allows compare without recursion.
  std::vector<std::pair<const Object*, const Object*>> pending;
  auto compare = [&](const Value& x, const Value& y) {
    if (x == y) return true;
    if (is(x, Kind::Cons) && is(y, Kind::Cons)) {
      pending.emplace_back(x.get(), y.get());
      return true;
    }
    return equalAtoms(x, y, fuzz);
  };
  if (!compare(a, b)) return false;
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    const auto& cx = static_cast<const Cons&>(*x);
    const auto& cy = static_cast<const Cons&>(*y);
    // The cdr first, so the car (pushed last) is compared next: the order
    // a recursive walk would take.
    if (!compare(cx.cdr, cy.cdr) || !compare(cx.car, cy.car)) return false;
  }
  return true;
}

std::string formatDouble(double v, std::chars_format format, int precision) {
  std::array<char, 512> buf;
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v, format, precision);
  if (ec != std::errc()) return "";
  return std::string(buf.data(), end);
}

double leadingDouble(std::string_view text, bool* overflow) {
  if (overflow != nullptr) *overflow = false;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // Out of range either way: a huge exponent or mantissa overflows, a tiny
    // one underflows to zero. The digits before the exponent tell which.
    std::string_view number(text.data(), static_cast<std::size_t>(end - text.data()));
    std::size_t e = number.find_first_of("eE");
    std::string_view mantissa = number.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
      std::string_view digits = number.substr(e + 1);
      bool negativeExp = !digits.empty() && digits.front() == '-';
      if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
      for (char ch : digits) {
        exponent = std::min<long long>(exponent * 10 + (ch - '0'), 1'000'000'000);
      }
      if (negativeExp) exponent = -exponent;
    }
    // Digits before the point (leading zeros aside) add to the magnitude,
    // zeros right after the point take from it.
    std::size_t point = mantissa.find('.');
    std::string_view whole = mantissa.substr(0, point);
    whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
    long long magnitude = exponent + static_cast<long long>(whole.size());
    if (whole.empty() && point != std::string_view::npos) {
      std::string_view fraction = mantissa.substr(point + 1);
      magnitude -= static_cast<long long>(std::min(fraction.find_first_not_of('0'), fraction.size()));
    }
    if (magnitude > 0) {
      if (overflow != nullptr) *overflow = true;
    }
    return 0.0;
  }
  if (ec != std::errc()) return 0.0;
  return negative ? -v : v;
}

void realOverflow(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string shown(text.substr(0, kShown));
  if (text.size() > kShown) shown += "...";
  throw LispError("floating-point overflow: " + shown);
}

namespace {
const Value& catchAllTag() {
  static const Value tag = std::make_shared<Symbol>("%CATCH-ALL-APPLY-ERROR%", Symbol::kUninterned);
  return tag;
}
}  // namespace

Value makeCatchAllError(std::string message) { return cons(catchAllTag(), makeString(std::move(message))); }

bool isCatchAllError(const Value& v) {
  return is(v, Kind::Cons) && as<Cons>(v).car == catchAllTag() && is(as<Cons>(v).cdr, Kind::String);
}

const std::string& catchAllMessage(const Value& v) { return as<String>(as<Cons>(v).cdr).value; }

}  // namespace qs::lisp::detail
