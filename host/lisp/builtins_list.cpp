// List builtins. Lists are immutable, so every function that "changes" a list
// builds a new one and shares the untouched tail where it can.
#include <algorithm>
#include <cctype>

#include "lisp/builtins_common.h"

namespace qs::lisp::detail {

namespace {

const Value& carOf(const Value& v) {
  if (!v) return v;
  if (!is(v, Kind::Cons)) badType("consp", v);
  return as<Cons>(v).car;
}

const Value& cdrOf(const Value& v) {
  if (!v) return v;
  if (!is(v, Kind::Cons)) badType("consp", v);
  return as<Cons>(v).cdr;
}

// car, cdr and every c[ad]{2,4}r: the letters apply from right to left.
void defineAccessor(Runtime& rt, const std::string& ops) {
  rt.defineBuiltin("c" + ops + "r", [ops](Call& c) {
    checkArity(c, 1, 1);
    Value v = c.args[0];
    for (auto it = ops.rbegin(); it != ops.rend(); ++it) v = *it == 'a' ? carOf(v) : cdrOf(v);
    return v;
  });
}

void defineAccessors(Runtime& rt, const std::string& prefix, int depth) {
  if (!prefix.empty()) defineAccessor(rt, prefix);
  if (depth == 0) return;
  defineAccessors(rt, prefix + "a", depth - 1);
  defineAccessors(rt, prefix + "d", depth - 1);
}

std::vector<Value> listArg(const Call& c, std::size_t i) { return vectorFromList(argList(c, i)); }

// The lists of a mapcar-style call, advanced together until one runs out.
struct ParallelLists {
  std::vector<Value> heads;
  explicit ParallelLists(const Call& c, std::size_t first) {
    for (std::size_t k = first; k < c.args.size(); ++k) heads.push_back(argList(c, k));
  }
  bool next(std::vector<Value>& items) {
    items.clear();
    for (auto& h : heads) {
      if (!is(h, Kind::Cons)) return false;
      items.push_back(as<Cons>(h).car);
    }
    for (auto& h : heads) h = as<Cons>(h).cdr;
    return !heads.empty();
  }
};

Value substitute(const Value& newItem, const Value& oldItem, const Value& tree) {
  // Lists being rebuilt are kept on the heap, not the C++ stack, so a tree
  // nested as deep as memory allows is substituted without recursion.
  struct Open {
    std::vector<Value> items;  // the new elements so far
    Value rest;                // the elements still to visit
  };
  std::vector<Open> open;
  // The replacement of one subtree, or nothing when it is a list still to walk.
  auto visit = [&](const Value& x, Value& done) {
    if (equalValues(x, oldItem)) {
      done = newItem;
      return true;
    }
    if (!is(x, Kind::Cons)) {
      done = x;
      return true;
    }
    open.push_back(Open{{}, x});
    return false;
  };
  Value done;
  if (visit(tree, done)) return done;
  while (true) {
    Open& top = open.back();
    if (is(top.rest, Kind::Cons)) {
      Value item = as<Cons>(top.rest).car;
      top.rest = as<Cons>(top.rest).cdr;
      if (visit(item, done)) top.items.push_back(std::move(done));  // else a new list is open
      continue;
    }
    done = listFromVector(top.items, std::move(top.rest));
    open.pop_back();
    if (open.empty()) return done;
    open.back().items.push_back(std::move(done));
  }
}

// A merge sort driven by a LISP predicate. It never assumes the predicate is a
// consistent ordering (a careless '<= must not break the sort). Elements the
// predicate does not separate keep their original order, or the reverse of it
// with laterFirst (the order vl-sort-i is documented to give).
std::vector<std::size_t> sortedIndexes(Namespace& ns, const Value& pred, const std::vector<Value>& items,
                                       bool laterFirst) {
  std::vector<std::size_t> idx(items.size()), tmp(items.size());
  for (std::size_t k = 0; k < idx.size(); ++k) idx[k] = k;
  for (std::size_t width = 1; width < idx.size(); width *= 2) {
    for (std::size_t lo = 0; lo < idx.size(); lo += 2 * width) {
      std::size_t mid = std::min(lo + width, idx.size()), hi = std::min(lo + 2 * width, idx.size());
      std::size_t i = lo, j = mid, out = lo;
      while (i < mid && j < hi) {
        bool takeRight = laterFirst ? ns.apply(pred, {items[idx[i]], items[idx[j]]}) == nullptr
                                    : ns.apply(pred, {items[idx[j]], items[idx[i]]}) != nullptr;
        tmp[out++] = takeRight ? idx[j++] : idx[i++];
      }
      while (i < mid) tmp[out++] = idx[i++];
      while (j < hi) tmp[out++] = idx[j++];
    }
    idx.swap(tmp);
  }
  return idx;
}

bool sameSortKey(const Value& a, const Value& b) {
  // Sorting drops repeated integers and strings but keeps every real.
  if (is(a, Kind::String) && is(b, Kind::String)) return as<String>(a).value == as<String>(b).value;
  return !is(a, Kind::Real) && eqValues(a, b);
}

bool lessIgnoringCase(const std::string& a, const std::string& b) {
  for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
    int x = std::tolower(static_cast<unsigned char>(a[k])), y = std::tolower(static_cast<unsigned char>(b[k]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

void installLists(Runtime& rt) {
  defineAccessors(rt, "", 4);

  rt.defineBuiltin("cons", [](Call& c) {
    checkArity(c, 2, 2);
    return cons(c.args[0], c.args[1]);
  });
  rt.defineBuiltin("list", [](Call& c) { return listFromVector(c.args); });
  rt.defineBuiltin("append", [](Call& c) {
    if (c.args.empty()) return Value();
    std::vector<Value> items;
    for (std::size_t k = 0; k + 1 < c.args.size(); ++k) {
      auto part = listArg(c, k);
      items.insert(items.end(), part.begin(), part.end());
    }
    return listFromVector(items, argList(c, c.args.size() - 1));
  });
  rt.defineBuiltin("length", [](Call& c) {
    checkArity(c, 1, 1);
    return makeInt(static_cast<std::int32_t>(listArg(c, 0).size()));
  });
  rt.defineBuiltin("reverse", [](Call& c) {
    checkArity(c, 1, 1);
    Value out;
    for (auto& v : listArg(c, 0)) out = cons(v, out);
    return out;
  });
  rt.defineBuiltin("nth", [](Call& c) {
    checkArity(c, 2, 2);
    std::int32_t n = argInt(c, 0);
    Value p = argList(c, 1);
    if (n < 0) return Value();
    for (; n > 0 && is(p, Kind::Cons); --n) p = as<Cons>(p).cdr;
    return is(p, Kind::Cons) ? as<Cons>(p).car : Value();
  });
  rt.defineBuiltin("last", [](Call& c) {
    checkArity(c, 1, 1);
    Value p = argList(c, 0);
    if (!p) return p;
    while (is(as<Cons>(p).cdr, Kind::Cons)) p = as<Cons>(p).cdr;
    return as<Cons>(p).car;
  });
  rt.defineBuiltin("member", [](Call& c) {
    checkArity(c, 2, 2);
    for (Value p = argList(c, 1); is(p, Kind::Cons); p = as<Cons>(p).cdr)
      if (equalValues(as<Cons>(p).car, c.args[0])) return p;
    return Value();
  });
  rt.defineBuiltin("assoc", [](Call& c) {
    checkArity(c, 2, 2);
    for (Value p = argList(c, 1); is(p, Kind::Cons); p = as<Cons>(p).cdr) {
      const Value& item = as<Cons>(p).car;
      if (is(item, Kind::Cons) && equalValues(as<Cons>(item).car, c.args[0])) return item;
    }
    return Value();
  });
  rt.defineBuiltin("subst", [](Call& c) {
    checkArity(c, 3, 3);
    return substitute(c.args[0], c.args[1], argList(c, 2));
  });
  rt.defineBuiltin("mapcar", [](Call& c) {
    checkArity(c, 2);
    ParallelLists lists(c, 1);
    std::vector<Value> items, out;
    while (lists.next(items)) out.push_back(c.ns.apply(c.args[0], items));
    return listFromVector(out);
  });
  rt.defineBuiltin("vl-some", [](Call& c) {
    checkArity(c, 2);
    ParallelLists lists(c, 1);
    std::vector<Value> items;
    while (lists.next(items))
      if (Value r = c.ns.apply(c.args[0], items)) return r;
    return Value();
  });
  rt.defineBuiltin("vl-every", [](Call& c) {
    checkArity(c, 2);
    ParallelLists lists(c, 1);
    std::vector<Value> items;
    while (lists.next(items))
      if (!c.ns.apply(c.args[0], items)) return Value();
    return c.runtime.t();
  });
  rt.defineBuiltin("vl-member-if", [](Call& c) {
    checkArity(c, 2, 2);
    for (Value p = argList(c, 1); is(p, Kind::Cons); p = as<Cons>(p).cdr)
      if (c.ns.apply(c.args[0], {as<Cons>(p).car})) return p;
    return Value();
  });
  rt.defineBuiltin("vl-remove", [](Call& c) {
    checkArity(c, 2, 2);
    std::vector<Value> out;
    for (auto& v : listArg(c, 1))
      if (!equalValues(v, c.args[0])) out.push_back(v);
    return listFromVector(out);
  });
  auto removeIf = [](bool keepMatches) {
    return [keepMatches](Call& c) {
      checkArity(c, 2, 2);
      std::vector<Value> out;
      for (auto& v : listArg(c, 1))
        if ((c.ns.apply(c.args[0], {v}) != nullptr) == keepMatches) out.push_back(v);
      return listFromVector(out);
    };
  };
  rt.defineBuiltin("vl-remove-if", removeIf(false));
  rt.defineBuiltin("vl-remove-if-not", removeIf(true));
  rt.defineBuiltin("vl-position", [](Call& c) {
    checkArity(c, 2, 2);
    std::int32_t i = 0;
    for (Value p = argList(c, 1); is(p, Kind::Cons); p = as<Cons>(p).cdr, ++i)
      if (equalValues(as<Cons>(p).car, c.args[0])) return makeInt(i);
    return Value();
  });
  rt.defineBuiltin("vl-sort", [](Call& c) {
    checkArity(c, 2, 2);
    auto items = listArg(c, 0);
    std::vector<Value> out;
    for (std::size_t k : sortedIndexes(c.ns, c.args[1], items, false))
      if (out.empty() || !sameSortKey(out.back(), items[k])) out.push_back(items[k]);
    return listFromVector(out);
  });
  rt.defineBuiltin("vl-sort-i", [](Call& c) {
    checkArity(c, 2, 2);
    std::vector<Value> out;
    for (std::size_t k : sortedIndexes(c.ns, c.args[1], listArg(c, 0), true))
      out.push_back(makeInt(static_cast<std::int32_t>(k)));
    return listFromVector(out);
  });
  rt.defineBuiltin("acad_strlsort", [](Call& c) {
    checkArity(c, 1, 1);
    auto items = listArg(c, 0);
    for (auto& v : items)
      if (!is(v, Kind::String)) badType("stringp", v);
    std::stable_sort(items.begin(), items.end(), [](const Value& a, const Value& b) {
      return lessIgnoringCase(as<String>(a).value, as<String>(b).value);
    });
    return listFromVector(items);
  });
}

}  // namespace qs::lisp::detail
