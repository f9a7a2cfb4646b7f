// String builtins. Strings are UTF-8 byte strings; lengths, positions and
// character codes count bytes, which is what LISP code written for single-byte
// text expects.
#include <cctype>
#include <climits>
#include <cstdlib>

#include "lisp/builtins_common.h"

namespace qs::lisp::detail {

namespace {

std::string encodeCode(std::int32_t code) {
  if (code <= 0) return "";
  auto cp = static_cast<std::uint32_t>(code);
  if (cp < 256) return std::string(1, static_cast<char>(cp));
  std::string out;
  if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (cp & 0x3F));
  return out;
}

enum class Trim { Left, Right, Both };

Value trim(Call& c, Trim side) {
  checkArity(c, 2, 2);
  const std::string& chars = argStr(c, 0);
  const std::string& s = argStr(c, 1);
  std::size_t b = 0, e = s.size();
  if (side != Trim::Right)
    while (b < e && chars.find(s[b]) != std::string::npos) ++b;
  if (side != Trim::Left)
    while (e > b && chars.find(s[e - 1]) != std::string::npos) --e;
  return makeString(s.substr(b, e - b));
}

std::size_t optionalStart(const Call& c, std::size_t i) {
  if (!hasArg(c, i) || !c.args[i]) return 0;
  std::int32_t start = argInt(c, i);
  return start < 0 ? 0 : static_cast<std::size_t>(start);
}

}  // namespace

void installStrings(Runtime& rt) {
  rt.defineBuiltin("strcat", [](Call& c) {
    std::size_t length = 0;
    for (std::size_t k = 0; k < c.args.size(); ++k) length += argStr(c, k).size();
    // Checked before the text is built, so many long arguments never make
    // one huge string first.
    if (length > kMaxStringLength) throw LispError("string too long");
    std::string out;
    out.reserve(length);
    for (std::size_t k = 0; k < c.args.size(); ++k) out += argStr(c, k);
    return makeString(std::move(out));
  });
  rt.defineBuiltin("strlen", [](Call& c) {
    std::size_t n = 0;
    for (std::size_t k = 0; k < c.args.size(); ++k) n += argStr(c, k).size();
    return makeInt(static_cast<std::int32_t>(n));
  });
  rt.defineBuiltin("substr", [](Call& c) {
    checkArity(c, 2, 3);
    const std::string& s = argStr(c, 0);
    std::int32_t start = argInt(c, 1);
    if (start < 1) badValue(c.args[1]);
    std::size_t from = static_cast<std::size_t>(start) - 1;
    if (from >= s.size()) return makeString("");
    std::size_t len = std::string::npos;
    if (hasArg(c, 2)) {
      std::int32_t n = argInt(c, 2);
      if (n < 0) badValue(c.args[2]);
      len = static_cast<std::size_t>(n);
    }
    return makeString(s.substr(from, len));
  });
  rt.defineBuiltin("strcase", [](Call& c) {
    checkArity(c, 1, 2);
    std::string s = argStr(c, 0);
    bool lower = hasArg(c, 1) && c.args[1];
    for (auto& ch : s) {
      auto u = static_cast<unsigned char>(ch);
      if (u < 128) ch = static_cast<char>(lower ? std::tolower(u) : std::toupper(u));
    }
    return makeString(std::move(s));
  });
  rt.defineBuiltin("ascii", [](Call& c) {
    checkArity(c, 1, 1);
    const std::string& s = argStr(c, 0);
    return makeInt(s.empty() ? 0 : static_cast<unsigned char>(s[0]));
  });
  rt.defineBuiltin("chr", [](Call& c) {
    checkArity(c, 1, 1);
    return makeString(encodeCode(argInt(c, 0)));
  });
  rt.defineBuiltin("atoi", [](Call& c) {
    checkArity(c, 1, 1);
    long long v = std::strtoll(argStr(c, 0).c_str(), nullptr, 10);
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return makeInt(static_cast<std::int32_t>(v));
  });
  rt.defineBuiltin("atof", [](Call& c) {
    checkArity(c, 1, 1);
    const std::string& text = argStr(c, 0);
    bool overflow = false;
    double v = leadingDouble(text, &overflow);
    if (overflow) realOverflow(text);
    return makeReal(v);
  });
  rt.defineBuiltin("itoa", [](Call& c) {
    checkArity(c, 1, 1);
    return makeString(std::to_string(argInt(c, 0)));
  });
  rt.defineBuiltin("vl-string-search", [](Call& c) {
    checkArity(c, 2, 3);
    const std::string& pattern = argStr(c, 0);
    const std::string& s = argStr(c, 1);
    std::size_t start = optionalStart(c, 2);
    if (start > s.size()) return Value();
    std::size_t at = s.find(pattern, start);
    return at == std::string::npos ? Value() : makeInt(static_cast<std::int32_t>(at));
  });
  rt.defineBuiltin("vl-string-subst", [](Call& c) {
    checkArity(c, 3, 4);
    const std::string& replacement = argStr(c, 0);
    const std::string& pattern = argStr(c, 1);
    std::string s = argStr(c, 2);
    std::size_t start = optionalStart(c, 3);
    if (start <= s.size()) {
      std::size_t at = s.find(pattern, start);
      if (at != std::string::npos) s.replace(at, pattern.size(), replacement);
    }
    return makeString(std::move(s));
  });
  rt.defineBuiltin("vl-string-trim", [](Call& c) { return trim(c, Trim::Both); });
  rt.defineBuiltin("vl-string-left-trim", [](Call& c) { return trim(c, Trim::Left); });
  rt.defineBuiltin("vl-string-right-trim", [](Call& c) { return trim(c, Trim::Right); });
  rt.defineBuiltin("vl-string-translate", [](Call& c) {
    checkArity(c, 3, 3);
    const std::string& from = argStr(c, 0);
    const std::string& to = argStr(c, 1);
    std::string s = argStr(c, 2);
    for (auto& ch : s) {
      std::size_t k = from.find(ch);
      if (k != std::string::npos && !to.empty()) ch = k < to.size() ? to[k] : to.back();
    }
    return makeString(std::move(s));
  });
  rt.defineBuiltin("vl-prin1-to-string", [](Call& c) {
    checkArity(c, 1, 1);
    return makeString(toPrin1(c.args[0]));
  });
  rt.defineBuiltin("vl-princ-to-string", [](Call& c) {
    checkArity(c, 1, 1);
    return makeString(toPrinc(c.args[0]));
  });
  rt.defineBuiltin("vl-symbol-name", [](Call& c) {
    checkArity(c, 1, 1);
    return makeString(argSym(c, 0)->name);
  });
  rt.defineBuiltin("read", [](Call& c) {
    checkArity(c, 0, 1);
    if (!hasArg(c, 0)) return Value();
    FormReader reader(c.runtime, argStr(c, 0), "read");
    Value form;
    return reader.next(form) ? form : Value();
  });
  rt.defineBuiltin("wcmatch", [](Call& c) {
    checkArity(c, 2, 2);
    return truth(c, wildcardMatch(argStr(c, 0), argStr(c, 1)));
  });
  rt.defineBuiltin("vl-string->list", [](Call& c) {
    checkArity(c, 1, 1);
    std::vector<Value> codes;
    for (unsigned char ch : argStr(c, 0)) codes.push_back(makeInt(ch));
    return listFromVector(codes);
  });
  rt.defineBuiltin("vl-list->string", [](Call& c) {
    checkArity(c, 1, 1);
    std::string out;
    for (auto& v : vectorFromList(argList(c, 0))) {
      if (!is(v, Kind::Int)) badType("fixnump", v);
      out += encodeCode(as<Int>(v).value);
    }
    return makeString(std::move(out));
  });
}

}  // namespace qs::lisp::detail
