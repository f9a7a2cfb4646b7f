// The LISP runtime: one Runtime per host process (symbols, builtins, output),
// one Namespace per open drawing (the values of its symbols).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lisp/value.h"

namespace qs::lisp {

class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Interned symbol for a name (case-insensitive; stored upper case).
  Value intern(std::string_view name);
  const Symbol* symbol(std::string_view name);
  const Value& t() const { return t_; }

  // Builtins are shared by every namespace; a namespace may shadow one by
  // setting the symbol.
  void defineBuiltin(std::string_view name, BuiltinFn fn);
  void defineSpecial(std::string_view name, SpecialFn fn);
  // Nil when none.
  Value builtin(const Symbol* sym) const { return sym->id < builtins_.size() ? builtins_[sym->id] : nullptr; }

  // Where (princ), (print), (prompt) and acutPrintf text goes.
  std::function<void(std::string_view)> print;

  // Runs a function registered by a plug-in (set by the host's ADS layer).
  // Returns the result or throws LispError when the function reports failure.
  std::function<Value(Namespace&, const External&, const std::vector<Value>& args)> callExternal;

  // Reads a system variable for builtins whose defaults depend on one
  // (rtos and LUNITS/LUPREC, angtos and AUNITS/AUPREC, DIMZIN, UNITMODE).
  // Nil when the host has no such variable.
  std::function<Value(std::string_view name)> getvar;

  // Resolves a file name for (load) and (findfile): the found path, or empty.
  std::function<std::string(std::string_view name)> findFile;

  // Depth guard: evaluation deeper than this raises a LISP error instead of
  // overflowing the C++ stack.
  int maxDepth = 2000;

  // An optional budget of evaluation steps (0: none). A host running code it
  // does not trust sets it, so an endless loop ends with the LISP error
  // "step limit reached" instead of hanging. Every form evaluated and every
  // turn of a loop counts one step.
  std::uint64_t stepLimit = 0;
  std::uint64_t steps = 0;
  void countStep() {
    if (stepLimit != 0 && ++steps > stepLimit) throw LispError("step limit reached");
  }

 private:
  std::unordered_map<std::string, Value> symbols_;
  // By symbol id; nil where the symbol names no builtin.
  std::vector<Value> builtins_;
  std::uint32_t symbolCount_ = 0;
  Value t_;
};

class Namespace {
 public:
  explicit Namespace(Runtime& rt);
  ~Namespace();
  Namespace(const Namespace&) = delete;
  Namespace& operator=(const Namespace&) = delete;

  Runtime& runtime() const { return rt_; }

  // The value of a symbol: its binding here, else the builtin, else nil.
  Value get(const Symbol* sym) const {
    if (sym->id < cells_.size() && cells_[sym->id].sym != nullptr) return cells_[sym->id].value;
    return rt_.builtin(sym);
  }
  void set(const Symbol* sym, Value v);
  bool isBound(const Symbol* sym) const { return sym->id < cells_.size() && cells_[sym->id].sym != nullptr; }
  void unbind(const Symbol* sym) {
    if (sym->id >= cells_.size()) return;
    cells_[sym->id].value = nullptr;
    cells_[sym->id].sym = nullptr;
  }

  // Dynamic binding for the extent of a call: bind moves the symbol's
  // binding into saved and binds v as set would; restore puts saved back.
  // Neither copies a value, so neither touches a reference count.
  struct SavedBinding {
    const Symbol* sym = nullptr;
    bool wasBound = false;
    Value old;
  };
  void bind(const Symbol* sym, Value v, SavedBinding& saved) {
    Cell* c = cell(sym);
    saved.sym = sym;
    saved.wasBound = c->sym != nullptr;
    saved.old = std::move(c->value);
    // Nil is kept as a binding only where it has to hide a builtin of the same name.
    c->sym = v || rt_.builtin(sym) ? sym : nullptr;
    c->value = std::move(v);
  }
  void restore(SavedBinding& saved) {
    Cell& c = cells_[saved.sym->id];
    c.sym = saved.wasBound ? saved.sym : nullptr;
    c.value = std::move(saved.old);
  }

  // Convenience by name.
  Value get(std::string_view name);
  // The names bound in this namespace (not the builtins), in no order.
  std::vector<std::string> boundNames() const;
  void set(std::string_view name, Value v);

  // Reads and evaluates every form of the source in order; returns the value
  // of the last one. Throws LispError (with the origin in the message for a
  // syntax error) on the first failure.
  Value evalString(std::string_view source, std::string_view origin = "");
  Value evalFile(const std::string& path);
  Value eval(const Value& form);
  Value apply(const Value& fn, std::vector<Value> args);
  // Calls the function bound to a symbol; LispError "no function definition: NAME" when unbound.
  Value callByName(std::string_view name, std::vector<Value> args);

  // Evaluates one top-level form the way the command line does: a LISP error
  // is reported as "; error: MESSAGE" (or through a user *error* function)
  // and the evaluation is abandoned, never the process. Returns false on error.
  bool evalTopLevel(std::string_view source, std::string_view origin, Value* result = nullptr);

  int depth = 0;

 private:
  // A symbol's binding in this namespace, by symbol id. Calls bind and
  // unbind their parameters on every call, so this is a plain array rather
  // than a map.
  struct Cell {
    Value value;
    const Symbol* sym = nullptr;  // set while bound
  };
  Cell* cell(const Symbol* sym) {
    if (sym->id == Symbol::kUninterned) throw LispError("attempt to set an uninterned symbol: " + sym->name);
    if (sym->id >= cells_.size()) cells_.resize(sym->id + 64);
    return &cells_[sym->id];
  }
  Runtime& rt_;
  std::vector<Cell> cells_;
  std::vector<std::vector<Value>> argPool_;
};

// Reads every form of a source text. Throws LispError on a syntax error,
// naming the origin and line.
std::vector<Value> readAll(Runtime& rt, std::string_view source, std::string_view origin = "");

// Printed forms: prin1 (strings quoted and escaped) and princ (as is).
std::string toPrin1(const Value& v);
std::string toPrinc(const Value& v);

// Registers every standard builtin in a runtime (called by the constructor).
void installStandardBuiltins(Runtime& rt);

}  // namespace qs::lisp
