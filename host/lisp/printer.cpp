// Printed representation of values, as prin1 and princ show them.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <vector>

#include "lisp/builtins_common.h"
#include "lisp/runtime.h"

namespace qs::lisp {

namespace detail {

std::string formatReal(double d) {
  if (std::isnan(d)) return "1.#QNAN";
  if (std::isinf(d)) return d > 0 ? "1.#INF" : "-1.#INF";
  // Six significant digits, and always a decimal point so that a real never
  // reads back as an integer.
  std::string s = formatDouble(d, std::chars_format::general, 6);
  auto e = s.find('e');
  std::string mantissa = e == std::string::npos ? s : s.substr(0, e);
  if (mantissa.find('.') == std::string::npos) mantissa += ".0";
  return e == std::string::npos ? mantissa : mantissa + s.substr(e);
}

}  // namespace detail

namespace {

void appendEscaped(std::string& out, const std::string& s) {
  out += '"';
  for (unsigned char ch : s) {
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 27: out += "\\e"; break;
      default:
        if (ch < 32 || ch == 127) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\%03o", ch);
          out += buf;
        } else {
          out += static_cast<char>(ch);
        }
    }
  }
  out += '"';
}

void appendFunction(std::string& out, const char* kind, const void* address, const std::string& name) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "#<%s @%p", kind, address);
  out += buf;
  if (!name.empty()) out += ' ' + name;
  out += '>';
}

// Prints everything but a list; false for a list, which the caller walks.
bool printAtom(std::string& out, const Value& v, bool escape) {
  if (!v) {
    out += "nil";
    return true;
  }
  switch (v->kind) {
    case Kind::Int: out += std::to_string(as<Int>(v).value); return true;
    case Kind::Real: out += detail::formatReal(as<Real>(v).value); return true;
    case Kind::String:
      if (escape)
        appendEscaped(out, as<String>(v).value);
      else
        out += as<String>(v).value;
      return true;
    case Kind::Symbol: out += as<Symbol>(v).name; return true;
    case Kind::Ename: {
      char buf[48];
      std::snprintf(buf, sizeof buf, "<Entity name: %" PRIx64 ">", static_cast<std::uint64_t>(as<Ename>(v).words[0]));
      out += buf;
      return true;
    }
    case Kind::PickSet: out += "<Selection set: " + std::to_string(as<PickSet>(v).id) + ">"; return true;
    case Kind::File: out += "#<file \"" + as<File>(v).path + "\">"; return true;
    case Kind::Builtin: appendFunction(out, "SUBR", v.get(), as<Builtin>(v).name); return true;
    case Kind::Lambda: appendFunction(out, "USUBR", v.get(), as<Lambda>(v).name); return true;
    case Kind::External: appendFunction(out, "EXRXSUBR", v.get(), as<External>(v).name); return true;
    case Kind::Cons: break;
  }
  if (detail::isCatchAllError(v)) {
    out += "#<%catch-all-apply-error%>";
    return true;
  }
  return false;
}

void print(std::string& out, const Value& v, bool escape) {
  // Open lists are kept on the heap, not the C++ stack, so a list nested as
  // deep as memory allows still prints. A list that shares its parts can
  // stand for a tree far larger than memory ((setq d (list d d)) forty
  // times): its text stops at the longest string, as any string does.
  // The stack points into the cells (the value printed holds them all), so
  // a step touches no reference count.
  struct Open {
    const Value* rest;  // what is left of the list: v or a cell's cdr
    bool first;
  };
  std::vector<Open> open;
  auto begin = [&](const Value& x) {
    if (printAtom(out, x, escape)) return;
    out += '(';
    open.push_back(Open{&x, true});
  };
  begin(v);
  while (!open.empty()) {
    if (out.size() > kMaxStringLength) throw LispError("string too long");
    Open& top = open.back();
    const Value& rest = *top.rest;
    if (is(rest, Kind::Cons)) {
      if (!top.first) out += ' ';
      top.first = false;
      const Cons& cell = as<Cons>(rest);
      top.rest = &cell.cdr;
      begin(cell.car);  // may grow the stack: top is not used after this
      continue;
    }
    if (rest) {
      out += " . ";
      printAtom(out, rest, escape);
    }
    out += ')';
    open.pop_back();
  }
}

}  // namespace

std::string toPrin1(const Value& v) {
  std::string out;
  print(out, v, true);
  return out;
}

std::string toPrinc(const Value& v) {
  std::string out;
  print(out, v, false);
  return out;
}

}  // namespace qs::lisp
