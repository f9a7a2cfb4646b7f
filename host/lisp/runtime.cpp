// The evaluator: symbols, namespaces, function application with dynamic
// scoping, the special forms and the control builtins built on them.
#include "lisp/runtime.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <new>
#include <sstream>

#include "lisp/builtins_common.h"

namespace qs::lisp {

namespace {

std::string upper(std::string_view name) {
  std::string s(name);
  for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// Counts one level of evaluation; the limit turns runaway recursion into a
// LISP error long before the C++ stack runs out.
class DepthGuard {
 public:
  explicit DepthGuard(Namespace& ns) : ns_(ns) {
    if (ns_.depth >= ns_.runtime().maxDepth) throw LispError("stack overflow");
    ++ns_.depth;
  }
  ~DepthGuard() { --ns_.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  Namespace& ns_;
};

// Dynamic scoping: binds symbols for the extent of a call and puts the
// previous values (or their absence) back however the call ends.
class DynamicBindings {
 public:
  explicit DynamicBindings(Namespace& ns) : ns_(ns) {}
  ~DynamicBindings() {
    for (std::size_t i = count_; i-- > 0;) {
      Namespace::SavedBinding& saved = at(i);
      ns_.restore(saved);
      if (i < kInline) saved.~SavedBinding();
    }
  }
  DynamicBindings(const DynamicBindings&) = delete;
  DynamicBindings& operator=(const DynamicBindings&) = delete;

  void bind(const Symbol* sym, Value v) {
    Namespace::SavedBinding& saved =
        count_ < kInline ? *new (inline_ + count_ * sizeof(Namespace::SavedBinding)) Namespace::SavedBinding
                         : more_.emplace_back();
    try {
      ns_.bind(sym, std::move(v), saved);
    } catch (...) {
      if (count_ < kInline) saved.~SavedBinding();
      else more_.pop_back();
      throw;
    }
    ++count_;
  }

 private:
  Namespace::SavedBinding& at(std::size_t i) {
    return i < kInline ? *std::launder(reinterpret_cast<Namespace::SavedBinding*>(inline_ + i * sizeof(Namespace::SavedBinding)))
                       : more_[i - kInline];
  }
  // Most functions have a handful of parameters and locals: those are kept
  // in place, made only as they are bound, without a heap allocation or
  // clearing the whole room on every call.
  static constexpr std::size_t kInline = 6;
  Namespace& ns_;
  std::size_t count_ = 0;
  alignas(Namespace::SavedBinding) unsigned char inline_[kInline * sizeof(Namespace::SavedBinding)];
  std::vector<Namespace::SavedBinding> more_;
};

std::shared_ptr<const Lambda> makeLambda(std::string name, const Value& paramList, Value body) {
  std::vector<const Symbol*> params, locals;
  bool inLocals = false;
  Value p = paramList;
  while (p) {
    if (!is(p, Kind::Cons)) throw LispError("bad formal argument list: " + toPrin1(paramList));
    const Value& item = as<Cons>(p).car;
    if (!is(item, Kind::Symbol)) throw LispError("bad formal argument list: " + toPrin1(paramList));
    const auto* sym = &as<Symbol>(item);
    if (sym->name == "/" && !inLocals)
      inLocals = true;
    else
      (inLocals ? locals : params).push_back(sym);
    p = as<Cons>(p).cdr;
  }
  return std::make_shared<Lambda>(std::move(name), std::move(params), std::move(locals), std::move(body));
}

// The forms are walked in place, not copied link by link: whoever
// evaluates a body holds it (a called function is held for the call).
Value evalBody(Namespace& ns, const Value& body) {
  Value result;
  for (const Value* p = &body; is(*p, Kind::Cons); p = &as<Cons>(*p).cdr) result = ns.eval(as<Cons>(*p).car);
  return result;
}

Value applyLambda(Namespace& ns, const Lambda& fn, std::vector<Value>& args) {
  if (args.size() < fn.params.size()) throw LispError("too few arguments");
  if (args.size() > fn.params.size()) throw LispError("too many arguments");
  DynamicBindings bindings(ns);
  for (std::size_t i = 0; i < args.size(); ++i) bindings.bind(fn.params[i], std::move(args[i]));
  for (const Symbol* local : fn.locals) bindings.bind(local, nullptr);
  return evalBody(ns, fn.body);
}

// Applies an already evaluated function value.
Value applyFunction(Namespace& ns, const Value& fn, std::vector<Value>& args) {
  Runtime& rt = ns.runtime();
  if (!fn) throw LispError("bad function: nil");
  switch (fn->kind) {
    case Kind::Builtin: {
      const auto& b = as<Builtin>(fn);
      if (b.special) {
        // A special form reached through apply or mapcar: its arguments are
        // values already, so hand them over quoted.
        std::vector<Value> forms;
        forms.reserve(args.size());
        for (auto& a : args) forms.push_back(list({rt.intern("QUOTE"), a}));
        return b.special(ns, listFromVector(forms));
      }
      Call call{rt, ns, b.name, args};
      return b.fn(call);
    }
    case Kind::Lambda: return applyLambda(ns, as<Lambda>(fn), args);
    case Kind::External: {
      const auto& ext = as<External>(fn);
      if (!rt.callExternal) throw LispError("no function definition: " + ext.name);
      return rt.callExternal(ns, ext, args);
    }
    case Kind::Symbol: {
      const auto& sym = as<Symbol>(fn);
      Value target = ns.get(&sym);
      if (!target) throw LispError("no function definition: " + sym.name);
      return ns.apply(target, std::move(args));
    }
    case Kind::Cons: {
      // (lambda (args) body...) as data, or a defun-q function: ((args) body...).
      const auto& c = as<Cons>(fn);
      if (c.car == rt.intern("LAMBDA") && is(c.cdr, Kind::Cons)) {
        auto lambda = makeLambda("", as<Cons>(c.cdr).car, as<Cons>(c.cdr).cdr);
        return applyLambda(ns, *lambda, args);
      }
      if (!c.car || is(c.car, Kind::Cons)) {
        auto lambda = makeLambda("", c.car, c.cdr);
        return applyLambda(ns, *lambda, args);
      }
      break;
    }
    default: break;
  }
  throw LispError("bad function: " + toPrin1(fn));
}

void requireSymbolTarget(Runtime& rt, const Value& target) {
  if (!is(target, Kind::Symbol)) detail::badType("symbolp", target);
  if (target == rt.t()) throw LispError("attempt to set a constant: T");
}

}  // namespace

// --- Runtime --------------------------------------------------------------

Runtime::Runtime() {
  t_ = intern("T");
  print = [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); };
  installStandardBuiltins(*this);
}

Runtime::~Runtime() = default;

Value Runtime::intern(std::string_view name) {
  std::string key = upper(name);
  auto it = symbols_.find(key);
  if (it != symbols_.end()) return it->second;
  Value sym = std::make_shared<Symbol>(key, symbolCount_++);
  symbols_.emplace(std::move(key), sym);
  return sym;
}

const Symbol* Runtime::symbol(std::string_view name) { return &as<Symbol>(intern(name)); }

void Runtime::defineBuiltin(std::string_view name, BuiltinFn fn) {
  const Symbol* sym = symbol(name);
  if (sym->id >= builtins_.size()) builtins_.resize(sym->id + 1);
  builtins_[sym->id] = std::make_shared<Builtin>(sym->name, std::move(fn));
}

void Runtime::defineSpecial(std::string_view name, SpecialFn fn) {
  const Symbol* sym = symbol(name);
  if (sym->id >= builtins_.size()) builtins_.resize(sym->id + 1);
  builtins_[sym->id] = std::make_shared<Builtin>(sym->name, std::move(fn));
}

// --- Namespace ------------------------------------------------------------

Namespace::Namespace(Runtime& rt) : rt_(rt) { set(rt.symbol("PI"), makeReal(3.14159265358979323846)); }
Namespace::~Namespace() = default;

void Namespace::set(const Symbol* sym, Value v) {
  // Nil is kept as a binding only where it has to hide a builtin of the same name.
  if (!v && !rt_.builtin(sym)) {
    unbind(sym);
    return;
  }
  Cell* c = cell(sym);
  c->value = std::move(v);
  c->sym = sym;
}

Value Namespace::get(std::string_view name) { return get(rt_.symbol(name)); }

std::vector<std::string> Namespace::boundNames() const {
  std::vector<std::string> names;
  for (const Cell& c : cells_) {
    if (c.sym != nullptr && c.value) names.push_back(c.sym->name);
  }
  return names;
}
void Namespace::set(std::string_view name, Value v) { set(rt_.symbol(name), std::move(v)); }

Value Namespace::evalString(std::string_view source, std::string_view origin) {
  detail::FormReader reader(rt_, source, origin);
  Value form, result;
  while (reader.next(form)) result = eval(form);
  return result;
}

Value Namespace::evalFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw LispError("LOAD failed: \"" + path + "\"");
  std::ostringstream text;
  text << in.rdbuf();
  return evalString(text.str(), path);
}

Value Namespace::eval(const Value& form) {
  rt_.countStep();
  if (!form) return nullptr;
  if (form->kind == Kind::Symbol) return form == rt_.t() ? form : get(&as<Symbol>(form));
  if (form->kind != Kind::Cons) return form;

  DepthGuard guard(*this);
  const auto& call = as<Cons>(form);
  Value fn;
  if (is(call.car, Kind::Symbol)) {
    fn = get(&as<Symbol>(call.car));
    if (!fn) throw LispError("no function definition: " + as<Symbol>(call.car).name);
  } else {
    fn = eval(call.car);
  }
  if (is(fn, Kind::Builtin) && as<Builtin>(fn).special) return as<Builtin>(fn).special(*this, call.cdr);

  // Argument vectors are recycled: a call would otherwise allocate one.
  std::vector<Value> args;
  if (!argPool_.empty()) {
    args = std::move(argPool_.back());
    argPool_.pop_back();
  }
  struct Recycle {
    std::vector<std::vector<Value>>& pool;
    std::vector<Value>& args;
    ~Recycle() {
      args.clear();
      if (pool.size() < 256) pool.push_back(std::move(args));
    }
  } recycle{argPool_, args};
  for (const Value* p = &call.cdr; *p; p = &as<Cons>(*p).cdr) {
    if (!is(*p, Kind::Cons)) throw LispError("bad list: " + toPrin1(form));
    args.push_back(eval(as<Cons>(*p).car));
  }
  return applyFunction(*this, fn, args);
}

Value Namespace::apply(const Value& fn, std::vector<Value> args) {
  DepthGuard guard(*this);
  return applyFunction(*this, fn, args);
}

Value Namespace::callByName(std::string_view name, std::vector<Value> args) {
  const Symbol* sym = rt_.symbol(name);
  Value fn = get(sym);
  if (!fn || is(fn, Kind::Symbol) || !detail::isCallable(fn)) throw LispError("no function definition: " + sym->name);
  return apply(fn, std::move(args));
}

bool Namespace::evalTopLevel(std::string_view source, std::string_view origin, Value* result) {
  std::string message;
  try {
    Value value = evalString(source, origin);
    if (result) *result = std::move(value);
    return true;
  } catch (const LispError& e) {
    message = e.what();
  } catch (const std::exception& e) {
    message = e.what();
  }
  Value handler = get("*ERROR*");
  if (!detail::isCallable(handler)) {
    if (rt_.print) rt_.print("; error: " + message + "\n");
    return false;
  }
  try {
    apply(handler, {makeString(message)});
  } catch (const std::exception& e) {
    if (rt_.print) rt_.print("; error: " + std::string(e.what()) + "\n");
  }
  return false;
}

// --- special forms and control builtins -----------------------------------

namespace detail {

namespace {

std::size_t countForms(const Value& forms) {
  // Walked by address: copying each cell's handle would touch its count.
  std::size_t n = 0;
  for (const Value* p = &forms; *p; p = &as<Cons>(*p).cdr) {
    if (!is(*p, Kind::Cons)) throw LispError("bad list: " + toPrin1(forms));
    ++n;
  }
  return n;
}

const Value& nth(const Value& forms, std::size_t i) {
  const Value* p = &forms;
  while (i--) p = &as<Cons>(*p).cdr;
  return as<Cons>(*p).car;
}

std::size_t arity(const Value& forms, std::size_t min, std::size_t max) {
  std::size_t n = countForms(forms);
  if (n < min) throw LispError("too few arguments");
  if (n > max) throw LispError("too many arguments");
  return n;
}

}  // namespace

void installSpecialForms(Runtime& rt) {
  rt.defineSpecial("quote", [](Namespace&, const Value& forms) {
    arity(forms, 1, 1);
    return nth(forms, 0);
  });
  rt.defineSpecial("function", [](Namespace& ns, const Value& forms) {
    arity(forms, 1, 1);
    const Value& f = nth(forms, 0);
    if (is(f, Kind::Cons) && as<Cons>(f).car == ns.runtime().intern("LAMBDA")) return ns.eval(f);
    return f;
  });
  rt.defineSpecial("setq", [](Namespace& ns, const Value& forms) {
    std::size_t n = arity(forms, 2, kAny);
    if (n % 2) throw LispError("too few arguments");
    Value result;
    for (Value p = forms; p; p = as<Cons>(as<Cons>(p).cdr).cdr) {
      const Value& target = as<Cons>(p).car;
      requireSymbolTarget(ns.runtime(), target);
      result = ns.eval(as<Cons>(as<Cons>(p).cdr).car);
      ns.set(&as<Symbol>(target), result);
    }
    return result;
  });
  rt.defineSpecial("if", [](Namespace& ns, const Value& forms) -> Value {
    std::size_t n = arity(forms, 2, 3);
    if (ns.eval(nth(forms, 0))) return ns.eval(nth(forms, 1));
    return n == 3 ? ns.eval(nth(forms, 2)) : nullptr;
  });
  rt.defineSpecial("cond", [](Namespace& ns, const Value& forms) -> Value {
    countForms(forms);
    for (Value p = forms; p; p = as<Cons>(p).cdr) {
      const Value& clause = as<Cons>(p).car;
      if (!is(clause, Kind::Cons)) badType("listp", clause);
      countForms(clause);
      Value test = ns.eval(as<Cons>(clause).car);
      if (!test) continue;
      const Value& body = as<Cons>(clause).cdr;
      return body ? evalBody(ns, body) : test;
    }
    return nullptr;
  });
  rt.defineSpecial("while", [](Namespace& ns, const Value& forms) {
    arity(forms, 1, kAny);
    Value result;
    const Value& test = nth(forms, 0);
    const Value& body = as<Cons>(forms).cdr;
    while (ns.eval(test)) {
      ns.runtime().countStep();
      result = evalBody(ns, body);
    }
    return result;
  });
  rt.defineSpecial("repeat", [](Namespace& ns, const Value& forms) {
    arity(forms, 1, kAny);
    Value count = ns.eval(nth(forms, 0));
    if (!is(count, Kind::Int)) badType("fixnump", count);
    Value result;
    const Value& body = as<Cons>(forms).cdr;
    for (std::int32_t i = 0; i < as<Int>(count).value; ++i) {
      ns.runtime().countStep();
      result = evalBody(ns, body);
    }
    return result;
  });
  rt.defineSpecial("foreach", [](Namespace& ns, const Value& forms) {
    arity(forms, 2, kAny);
    const Value& var = nth(forms, 0);
    if (!is(var, Kind::Symbol)) badType("symbolp", var);
    Value items = ns.eval(nth(forms, 1));
    if (items && !is(items, Kind::Cons)) badType("listp", items);
    const Value& body = as<Cons>(as<Cons>(forms).cdr).cdr;
    DynamicBindings bindings(ns);
    bindings.bind(&as<Symbol>(var), nullptr);
    Value result;
    for (Value p = items; is(p, Kind::Cons); p = as<Cons>(p).cdr) {
      ns.runtime().countStep();
      ns.set(&as<Symbol>(var), as<Cons>(p).car);
      result = evalBody(ns, body);
    }
    return result;
  });
  rt.defineSpecial("progn", [](Namespace& ns, const Value& forms) {
    countForms(forms);
    return evalBody(ns, forms);
  });
  rt.defineSpecial("and", [](Namespace& ns, const Value& forms) -> Value {
    countForms(forms);
    for (Value p = forms; p; p = as<Cons>(p).cdr)
      if (!ns.eval(as<Cons>(p).car)) return nullptr;
    return ns.runtime().t();
  });
  rt.defineSpecial("or", [](Namespace& ns, const Value& forms) -> Value {
    countForms(forms);
    for (Value p = forms; p; p = as<Cons>(p).cdr)
      if (ns.eval(as<Cons>(p).car)) return ns.runtime().t();
    return nullptr;
  });
  rt.defineSpecial("lambda", [](Namespace&, const Value& forms) -> Value {
    arity(forms, 1, kAny);
    return makeLambda("", nth(forms, 0), as<Cons>(forms).cdr);
  });
  rt.defineSpecial("defun", [](Namespace& ns, const Value& forms) {
    arity(forms, 2, kAny);
    const Value& name = nth(forms, 0);
    requireSymbolTarget(ns.runtime(), name);
    const auto& rest = as<Cons>(as<Cons>(forms).cdr);
    ns.set(&as<Symbol>(name), makeLambda(as<Symbol>(name).name, rest.car, rest.cdr));
    return name;
  });
  rt.defineSpecial("defun-q", [](Namespace& ns, const Value& forms) {
    arity(forms, 2, kAny);
    const Value& name = nth(forms, 0);
    requireSymbolTarget(ns.runtime(), name);
    const Value& rest = as<Cons>(forms).cdr;
    makeLambda("", as<Cons>(rest).car, nullptr);  // rejects a bad argument list now rather than at the call
    ns.set(&as<Symbol>(name), rest);
    return name;
  });

  rt.defineBuiltin("eval", [](Call& c) {
    checkArity(c, 1, 1);
    return c.ns.eval(c.args[0]);
  });
  rt.defineBuiltin("apply", [](Call& c) {
    checkArity(c, 2, 2);
    return c.ns.apply(c.args[0], vectorFromList(argList(c, 1)));
  });
  rt.defineBuiltin("set", [](Call& c) {
    checkArity(c, 2, 2);
    requireSymbolTarget(c.runtime, c.args[0]);
    c.ns.set(&as<Symbol>(c.args[0]), c.args[1]);
    return c.args[1];
  });
  rt.defineBuiltin("vl-catch-all-apply", [](Call& c) {
    checkArity(c, 2, 2);
    std::vector<Value> args = vectorFromList(argList(c, 1));
    try {
      return c.ns.apply(c.args[0], std::move(args));
    } catch (const LispError& e) {
      return makeCatchAllError(e.what());
    }
  });
  rt.defineBuiltin("vl-catch-all-error-p", [](Call& c) {
    checkArity(c, 1, 1);
    return truth(c, isCatchAllError(c.args[0]));
  });
  rt.defineBuiltin("vl-catch-all-error-message", [](Call& c) {
    checkArity(c, 1, 1);
    if (!isCatchAllError(c.args[0])) badType("vl-catch-all-apply-error", c.args[0]);
    return makeString(catchAllMessage(c.args[0]));
  });
  auto quit = [](Call& c) -> Value {
    checkArity(c, 0, 0);
    throw LispError("quit / exit abort");
  };
  rt.defineBuiltin("exit", quit);
  rt.defineBuiltin("quit", quit);
  rt.defineBuiltin("vl-load-com", [](Call&) -> Value { return nullptr; });
}

}  // namespace detail

void installStandardBuiltins(Runtime& rt) {
  detail::installSpecialForms(rt);
  detail::installArithmetic(rt);
  detail::installLists(rt);
  detail::installStrings(rt);
  detail::installConversions(rt);
  detail::installGeometry(rt);
  detail::installIo(rt);
}

}  // namespace qs::lisp
