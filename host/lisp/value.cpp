#include "lisp/value.h"

#include <vector>

#include "lisp/runtime.h"

namespace qs::lisp {

File::~File() {
  if (fp) std::fclose(fp);
}

Cons::~Cons() {
  // Cells created by this runtime are never const objects (they are made with
  // make_shared<Cons>), so emptying a cell that nothing else refers to is sound.
  std::vector<Value> pending;
  auto take = [&pending](Value& v) {
    if (v && v->kind == Kind::Cons && v.use_count() == 1) pending.push_back(std::move(v));
  };
  take(car);
  take(cdr);
  while (!pending.empty()) {
    Value cell = std::move(pending.back());
    pending.pop_back();
    auto& c = const_cast<Cons&>(static_cast<const Cons&>(*cell));
    take(c.car);
    take(c.cdr);
  }
}

Value makeInt(std::int32_t v) {
  // Integers are immutable, so the small ones that counters and indexes use
  // all the time are made once and shared.
  constexpr std::int32_t kLow = -128, kHigh = 1024;
  static const std::vector<Value> small = [] {
    std::vector<Value> table;
    table.reserve(kHigh - kLow);
    for (std::int32_t i = kLow; i < kHigh; ++i) table.push_back(std::make_shared<Int>(i));
    return table;
  }();
  if (v >= kLow && v < kHigh) return small[static_cast<std::size_t>(v - kLow)];
  return std::make_shared<Int>(v);
}
Value makeReal(double v) { return std::make_shared<Real>(v); }
Value makeString(std::string v) {
  if (v.size() > kMaxStringLength) throw LispError("string too long");
  return std::make_shared<String>(std::move(v));
}
Value cons(Value car, Value cdr) { return std::make_shared<Cons>(std::move(car), std::move(cdr)); }
Value makeEname(std::int64_t a, std::int64_t b) { return std::make_shared<Ename>(a, b); }

Value list(std::initializer_list<Value> items) { return listFromVector(std::vector<Value>(items)); }

Value listFromVector(const std::vector<Value>& items, Value tail) {
  Value result = std::move(tail);
  for (auto it = items.rbegin(); it != items.rend(); ++it) result = cons(*it, std::move(result));
  return result;
}

std::vector<Value> vectorFromList(const Value& l) {
  std::vector<Value> out;
  Value p = l;
  while (p) {
    if (p->kind != Kind::Cons) throw LispError("bad list: " + toPrin1(l));
    const auto& c = as<Cons>(p);
    out.push_back(c.car);
    p = c.cdr;
  }
  return out;
}

double toDouble(const Value& v) {
  if (is(v, Kind::Int)) return as<Int>(v).value;
  if (is(v, Kind::Real)) return as<Real>(v).value;
  throw LispError("bad argument type: numberp: " + toPrin1(v));
}

}  // namespace qs::lisp
