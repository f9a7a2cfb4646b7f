// System variables: named values the host, LISP (getvar/setvar) and plug-ins
// (acedGetVar/acedSetVar) share. A variable either stores its value here or
// is backed by accessors (for values that live in the active drawing).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "lisp/value.h"

namespace qs {

class SysVars {
 public:
  using Getter = std::function<lisp::Value()>;
  // Returns an empty string on success, else why the value was refused.
  using Setter = std::function<std::string(const lisp::Value&)>;

  // A variable that keeps its value here; setvar must keep its kind
  // (integer, real, string or point) and read-only ones refuse it.
  void define(std::string_view name, lisp::Value initial, bool readOnly = false);
  // A variable whose value lives elsewhere.
  void defineAccessor(std::string_view name, Getter get, Setter set = nullptr);

  bool has(std::string_view name) const;
  // Nil when there is no such variable.
  lisp::Value get(std::string_view name) const;
  // Empty on success, else the reason ("unknown variable", "read-only", ...).
  std::string set(std::string_view name, const lisp::Value& value);
  // Sets a stored variable even when it is read-only (the host's own updates).
  void assign(std::string_view name, lisp::Value value);

 private:
  struct Var {
    lisp::Value value;
    bool readOnly = false;
    Getter get;
    Setter set;
  };
  static std::string key(std::string_view name);
  std::map<std::string, Var> vars_;
};

}  // namespace qs
