#include "dxf/dxf_tags.h"

#include <charconv>
#include <cstdlib>
#include <map>
#include <mutex>

#include "lisp/group_codes.h"

namespace qs::dxf {

using lisp::GroupValue;
using lisp::groupValueKind;

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool isInteger(std::string_view s) {
  if (s.empty()) return false;
  long long v = 0;
  const char* begin = s.data();
  if (*begin == '+') ++begin;
  auto [end, ec] = std::from_chars(begin, s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

bool isReal(std::string_view s) {
  if (s.empty()) return false;
  const std::string copy(s);
  char* end = nullptr;
  std::strtod(copy.c_str(), &end);
  return end == copy.c_str() + copy.size();
}

// Handles are written as text under these codes, so they are trimmed like
// numbers although their values are strings.
bool isHandleText(int code) { return code == 5 || code == 105 || (code >= 320 && code <= 329) || code == 1005; }

std::string quoted(std::string_view s) {
  constexpr size_t kShown = 40;
  std::string q = "\"";
  q += s.substr(0, kShown);
  if (s.size() > kShown) q += "...";
  return q + "\"";
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool isHexText(std::string_view s) {
  for (char c : s) {
    if (hexDigit(c) < 0) return false;
  }
  return true;
}

bool bytesOfHex(std::string_view hex, std::string& out) {
  if (hex.size() % 2 != 0) return false;
  out.reserve(out.size() + hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = hexDigit(hex[i]);
    const int lo = hexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<char>((hi << 4) | lo));
  }
  return true;
}

std::string hexOf(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(2 * bytes.size());
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    s.push_back(digits[b >> 4]);
    s.push_back(digits[b & 15]);
  }
  return s;
}

std::string encodeControl(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '^') {
      out += "^ ";
    } else if (static_cast<unsigned char>(c) < 32) {
      out.push_back('^');
      out.push_back(static_cast<char>(c + 64));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string decodeControl(std::string_view s) {
  if (s.find('^') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char next = i + 1 < s.size() ? s[i + 1] : '\0';
    if (s[i] == '^' && next == ' ') {
      out.push_back('^');
      ++i;
    } else if (s[i] == '^' && next >= '@' && next <= '_') {
      out.push_back(static_cast<char>(next - 64));
      ++i;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

bool splitTags(std::string_view text, std::vector<Tag>& out, std::string& error) {
  out.clear();
  // A byte-order mark is not part of the first group code.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  size_t pos = 0;
  size_t lineNo = 0;
  auto nextLine = [&](std::string_view& line) {
    if (pos >= text.size()) return false;
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    ++lineNo;
    return true;
  };
  std::string_view codeLine;
  std::string_view valueLine;
  while (nextLine(codeLine)) {
    const size_t codeAt = lineNo;
    const std::string_view codeText = trimmed(codeLine);
    if (codeText.empty() && pos >= text.size()) break;  // a blank last line
    if (!isInteger(codeText)) {
      error = "line " + std::to_string(codeAt) + ": expected a group code (an integer), found " + quoted(codeLine);
      return false;
    }
    const int code = std::atoi(std::string(codeText).c_str());
    if (!nextLine(valueLine)) {
      error = "line " + std::to_string(codeAt) + ": group code " + std::to_string(code) +
              " has no value line: the file has an odd number of lines or is cut short";
      return false;
    }
    const std::string where = "line " + std::to_string(lineNo) + ": group " + std::to_string(code);
    Tag tag{code, {}, codeAt};
    switch (groupValueKind(code)) {
      case GroupValue::String:
        tag.value = isHandleText(code) ? std::string(trimmed(valueLine)) : decodeControl(valueLine);
        if (isHandleText(code) && !isHexText(tag.value)) {
          error = where + " expects a handle (hexadecimal), found " + quoted(valueLine);
          return false;
        }
        break;
      case GroupValue::Int16:
      case GroupValue::Int32:
      case GroupValue::Int64:
        tag.value = std::string(trimmed(valueLine));
        if (!isInteger(tag.value)) {
          error = where + " expects an integer, found " + quoted(valueLine);
          return false;
        }
        break;
      case GroupValue::Real:
      case GroupValue::Point:
        tag.value = std::string(trimmed(valueLine));
        if (!isReal(tag.value)) {
          error = where + " expects a number, found " + quoted(valueLine);
          return false;
        }
        break;
      case GroupValue::Ename:
        tag.value = std::string(trimmed(valueLine));
        if (tag.value.empty() || !isHexText(tag.value)) {
          error = where + " expects a handle (hexadecimal), found " + quoted(valueLine);
          return false;
        }
        break;
      case GroupValue::Binary:
        tag.value = std::string(trimmed(valueLine));
        if (tag.value.size() % 2 != 0 || !isHexText(tag.value)) {
          error = where + " expects hexadecimal binary data (pairs of digits), found " + quoted(valueLine);
          return false;
        }
        break;
      case GroupValue::Unknown: tag.value = std::string(valueLine); break;
    }
    if (code == 999) continue;  // comments
    const bool eof = code == 0 && tag.value == "EOF";
    out.push_back(std::move(tag));
    if (eof) break;
  }
  return true;
}

// --- writing ---------------------------------------------------------------------------

void TagWriter::put(int code, std::string_view value) {
  char head[16];
  auto res = std::to_chars(head, head + sizeof head, code);
  const size_t n = static_cast<size_t>(res.ptr - head);
  if (n < 3) out_.append(3 - n, ' ');
  out_.append(head, n);
  out_.push_back('\n');
  if (groupValueKind(code) == GroupValue::String) {
    out_ += encodeControl(value);
  } else {
    out_ += value;
  }
  out_.push_back('\n');
}

void TagWriter::putBinary(int code, std::string_view bytes) {
  constexpr size_t kLine = 127;
  for (size_t at = 0; at < bytes.size(); at += kLine) put(code, hexOf(bytes.substr(at, kLine)));
}

// --- header variables -----------------------------------------------------------------------

namespace {

struct HeaderCodes {
  std::mutex lock;
  std::map<std::string, int> learned;
};

HeaderCodes& headerCodes() {
  static HeaderCodes codes;
  return codes;
}

// Variables whose code is not the usual one for their value's kind.
const std::map<std::string, int>& knownHeaderCodes() {
  static const std::map<std::string, int> codes = {
      {"$ACADVER", 1},        {"$DWGCODEPAGE", 3},    {"$HANDSEED", 5},      {"$TEXTSTYLE", 7},
      {"$CLAYER", 8},         {"$CELTYPE", 6},        {"$DIMSTYLE", 2},      {"$DIMTXSTY", 7},
      {"$DIMLTYPE", 6},       {"$DIMLTEX1", 6},       {"$DIMLTEX2", 6},      {"$UCSNAME", 2},
      {"$PUCSNAME", 2},       {"$UCSBASE", 2},        {"$PUCSBASE", 2},      {"$UCSORTHOREF", 2},
      {"$PUCSORTHOREF", 2},   {"$CMLSTYLE", 2},       {"$FINGERPRINTGUID", 2}, {"$VERSIONGUID", 2},
      {"$CECOLOR", 62},       {"$CELWEIGHT", 370},    {"$CEPSNTYPE", 380},   {"$ENDCAPS", 280},
      {"$JOINSTYLE", 280},    {"$LWDISPLAY", 290},    {"$XEDIT", 290},       {"$PSTYLEMODE", 290},
      {"$EXTNAMES", 290},     {"$DIMASSOC", 280},     {"$CSHADOW", 280},     {"$SORTENTS", 280},
      {"$INDEXCTL", 280},     {"$HIDETEXT", 280},     {"$XCLIPFRAME", 280},  {"$HALOGAP", 280},
      {"$OBSLTYPE", 280},     {"$INTERSECTIONDISPLAY", 280}, {"$DIMSHO", 70}, {"$PROJECTNAME", 1},
      {"$CAMERADISPLAY", 290}, {"$LOFTNORMALS", 280}, {"$LIGHTGLYPHDISPLAY", 280},
      {"$TILEMODELIGHTSYNCH", 280}, {"$SOLIDHIST", 280}, {"$SHOWHIST", 280}, {"$DWFFRAME", 280},
      {"$DGNFRAME", 280},     {"$REALWORLDSCALE", 290}, {"$INTERFERECOLOR", 62}, {"$CMATERIAL", 347},
      {"$DRAGVS", 349},       {"$INTERFEREOBJVS", 345}, {"$INTERFEREVPVS", 346}, {"$ANGBASE", 50},
      {"$SNAPANG", 50},       {"$CEPSNID", 390},      {"$DIMLDRBLK", 1},     {"$REQUIREDVERSIONS", 160},
  };
  return codes;
}

bool codeFits(int code, const lisp::Value& value) {
  const GroupValue kind = groupValueKind(code);
  if (lisp::is(value, lisp::Kind::Int)) {
    return kind == GroupValue::Int16 || kind == GroupValue::Int32 || kind == GroupValue::Int64;
  }
  if (lisp::is(value, lisp::Kind::Real)) return kind == GroupValue::Real;
  if (lisp::is(value, lisp::Kind::String)) {
    // A handle code carries only hexadecimal text: another file's choice of
    // code for a variable must not make this value unreadable.
    if (isHandleText(code) && !isHexText(lisp::as<lisp::String>(value).value)) return false;
    return kind == GroupValue::String || kind == GroupValue::Ename;
  }
  if (lisp::is(value, lisp::Kind::Cons)) return kind == GroupValue::Point;
  return false;
}

}  // namespace

void rememberHeaderVariableCode(const std::string& name, int code) {
  HeaderCodes& codes = headerCodes();
  std::lock_guard<std::mutex> guard(codes.lock);
  codes.learned[name] = code;
}

int headerVariableCode(const std::string& name, const lisp::Value& value) {
  {
    HeaderCodes& codes = headerCodes();
    std::lock_guard<std::mutex> guard(codes.lock);
    if (auto it = codes.learned.find(name); it != codes.learned.end() && codeFits(it->second, value)) {
      return it->second;
    }
  }
  if (auto it = knownHeaderCodes().find(name); it != knownHeaderCodes().end() && codeFits(it->second, value)) {
    return it->second;
  }
  if (lisp::is(value, lisp::Kind::Int)) return 70;
  if (lisp::is(value, lisp::Kind::Real)) return 40;
  if (lisp::is(value, lisp::Kind::Cons)) return 10;
  return 1;
}

}  // namespace qs::dxf
