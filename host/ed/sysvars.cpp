#include "ed/sysvars.h"

#include <cctype>

namespace qs {

std::string SysVars::key(std::string_view name) {
  std::string k(name);
  for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return k;
}

void SysVars::define(std::string_view name, lisp::Value initial, bool readOnly) {
  Var& v = vars_[key(name)];
  v.value = std::move(initial);
  v.readOnly = readOnly;
  v.get = nullptr;
  v.set = nullptr;
}

void SysVars::defineAccessor(std::string_view name, Getter get, Setter set) {
  Var& v = vars_[key(name)];
  v.value = nullptr;
  v.readOnly = set == nullptr;
  v.get = std::move(get);
  v.set = std::move(set);
}

bool SysVars::has(std::string_view name) const { return vars_.count(key(name)) != 0; }

lisp::Value SysVars::get(std::string_view name) const {
  auto it = vars_.find(key(name));
  if (it == vars_.end()) return nullptr;
  return it->second.get ? it->second.get() : it->second.value;
}

std::string SysVars::set(std::string_view name, const lisp::Value& value) {
  auto it = vars_.find(key(name));
  if (it == vars_.end()) return "unknown variable name";
  Var& v = it->second;
  if (v.readOnly) return "variable is read-only";
  if (v.set) return v.set(value);
  const lisp::Value& cur = v.value;
  if (cur && value) {
    const bool bothNumbers = lisp::isNumber(cur) && lisp::isNumber(value);
    if (cur->kind != value->kind && !bothNumbers) return "bad value type";
    if (bothNumbers && cur->kind == lisp::Kind::Int) {
      if (!lisp::is(value, lisp::Kind::Int)) return "bad value type";
    }
    if (bothNumbers && cur->kind == lisp::Kind::Real && lisp::is(value, lisp::Kind::Int)) {
      v.value = lisp::makeReal(lisp::as<lisp::Int>(value).value);
      return {};
    }
  } else if (!value) {
    return "bad value type";
  }
  v.value = value;
  return {};
}

void SysVars::assign(std::string_view name, lisp::Value value) {
  Var& v = vars_[key(name)];
  v.value = std::move(value);
}

}  // namespace qs
