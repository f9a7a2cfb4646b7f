#include "dxf/dxf_tags.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <cstdlib>
#include <map>
#include <ostream>
#include <mutex>

#include "lisp/group_codes.h"

namespace qs::dxf {

using lisp::GroupValue;
using lisp::groupValueKind;

namespace {

[[gnu::always_inline]] inline std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The usual forms of numbers, checked by hand ahead of the library: a sign,
// at most 18 digits; for reals digits, a point, digits and an exponent.
bool plainInteger(std::string_view s) {
  size_t i = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
  const size_t digits = s.size() - i;
  if (digits == 0 || digits > 18) return false;
  for (; i < s.size(); ++i) {
    if (!isDigit(s[i])) return false;
  }
  return true;
}

bool plainReal(std::string_view s) {
  size_t i = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
  size_t mantissa = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++mantissa;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++mantissa;
  }
  if (mantissa == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t exponent = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == s.size();
}

bool isInteger(std::string_view s) {
  if (plainInteger(s)) return true;
  if (s.empty()) return false;
  long long v = 0;
  const char* begin = s.data();
  if (*begin == '+') ++begin;
  auto [end, ec] = std::from_chars(begin, s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

bool isReal(std::string_view s) {
  if (plainReal(s)) return true;
  if (s.empty()) return false;
  double v = 0;
  if (auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v); ec == std::errc() && end == s.data() + s.size()) {
    return true;
  }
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

namespace {

bool isNumberCode(int code) {
  switch (groupValueKind(code)) {
    case GroupValue::Int16:
    case GroupValue::Int32:
    case GroupValue::Int64:
    case GroupValue::Real:
    case GroupValue::Point: return true;
    default: return false;
  }
}

bool isPointerCode(int code) { return groupValueKind(code) == GroupValue::Ename || (code >= 320 && code <= 329) || code == 1005; }

// Checks a value against the kind its group code implies and stores it in
// tag.value; `raw` is the value as the file has it. False with the error set
// when the value cannot be used and cannot be mended.
// Where a value is, for messages: "line 12: group 10" (or "byte ..." in
// binary files); made only when there is something to say.
struct Where {
  const char* unit;
  size_t at;
  int code;
  operator std::string() const { return std::string(unit) + " " + std::to_string(at) + ": group " + std::to_string(code); }
  friend std::string operator+(const Where& w, const char* s) { return std::string(w) + s; }
};

bool settleValue(Tag& tag, std::string_view raw, const Where& where, std::string& error,
                 std::vector<db::Repair>* repairs) {
  const int code = tag.code;
  // A handle that is not one: with a repair list the object is given a new
  // handle, or the pointer becomes null.
  auto badHandle = [&]() {
    if (repairs == nullptr) {
      error = where + " expects a handle (hexadecimal), found " + quoted(raw);
      return false;
    }
    if (code == 5 || code == 105) {
      repairs->push_back({db::kRepairNewHandle, tag.line,
                          "handle " + quoted(raw) + " is not hexadecimal: the object gets a new handle"});
      tag.value.clear();
    } else {
      repairs->push_back({db::kRepairNullPointer, tag.line,
                          "group " + std::to_string(code) + " holds " + quoted(raw) +
                              ", not a handle: read as a null pointer"});
      tag.value = "0";
    }
    return true;
  };
  switch (groupValueKind(code)) {
    case GroupValue::String:
      if (isHandleText(code)) {
        tag.value.assign(trimmed(raw));
        const bool empty = tag.value.empty() && (code == 5 || code == 105) && repairs != nullptr;
        if (empty || !isHexText(tag.value)) return badHandle();
      } else if (code == 0) {
        // Object types never hold spaces; some writers pad them.
        tag.value.assign(trimmed(raw));
      } else {
        tag.value = decodeControl(raw);
      }
      break;
    case GroupValue::Int16:
    case GroupValue::Int32:
    case GroupValue::Int64:
      tag.value.assign(trimmed(raw));
      if (!isInteger(tag.value)) {
        error = where + " expects an integer, found " + quoted(raw);
        return false;
      }
      break;
    case GroupValue::Real:
    case GroupValue::Point:
      tag.value.assign(trimmed(raw));
      if (!isReal(tag.value)) {
        error = where + " expects a number, found " + quoted(raw);
        return false;
      }
      break;
    case GroupValue::Ename:
      tag.value.assign(trimmed(raw));
      if (tag.value.empty() || !isHexText(tag.value)) return badHandle();
      break;
    case GroupValue::Binary:
      tag.value.assign(trimmed(raw));
      if (tag.value.size() % 2 != 0 || !isHexText(tag.value)) {
        error = where + " expects hexadecimal binary data (pairs of digits), found " + quoted(raw);
        return false;
      }
      break;
    // Groups of no known kind are text as far as the file goes, escaped
    // like text so that a line break in one (binary files allow it) can
    // neither end its line nor change on the way back.
    case GroupValue::Unknown: tag.value = decodeControl(raw); break;
  }
  return true;
}

}  // namespace

TagCursor::TagCursor(std::string_view text, std::vector<db::Repair>* repairs) : text_(text), repairs_(repairs) {
  // A byte-order mark is not part of the first group code.
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
}

void TagCursor::seek(const Mark& mark) {
  pos_ = mark.pos;
  lineNo_ = mark.line;
  ended_ = false;
}

bool TagCursor::nextLine(std::string_view& line) {
  if (pos_ >= text_.size()) return false;
  // Lines are short (a group code, a number): a plain scan beats a call.
  const char* const data = text_.data();
  const size_t size = text_.size();
  size_t end = pos_;
  while (end < size && data[end] != '\n') ++end;
  line = text_.substr(pos_, end - pos_);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  pos_ = end + 1;
  ++lineNo_;
  return true;
}

// Numbers and plain text are checked in place and not kept; anything that
// could be mended, and what a skimming reader needs (types, handles, group
// markers), goes the whole way. False when the value needs the whole way.
bool TagCursor::skimmed(Tag& tag, std::string_view raw) {
  const int code = tag.code;
  switch (groupValueKind(code)) {
    case GroupValue::String:
      if (code == 0 || code == 102 || isHandleText(code)) return false;
      tag.value.clear();
      return true;
    case GroupValue::Int16:
    case GroupValue::Int32:
    case GroupValue::Int64:
      if (!isInteger(trimmed(raw))) return false;  // the whole way says what is wrong
      tag.value.clear();
      return true;
    case GroupValue::Real:
    case GroupValue::Point:
      if (!isReal(trimmed(raw))) return false;
      tag.value.clear();
      return true;
    default: return false;
  }
}

bool TagCursor::passPlain(int& code, std::string_view& plain) {
  if (ended_) return false;
  const char* const data = text_.data();
  const size_t size = text_.size();
  size_t end = pos_;
  while (end < size && data[end] != '\n') ++end;
  if (end >= size) return false;
  const std::string_view codeText = trimmed(text_.substr(pos_, end - pos_));
  if (codeText.empty() || codeText.size() > 6) return false;
  int c = 0;
  for (char ch : codeText) {
    if (!isDigit(ch)) return false;
    c = c * 10 + (ch - '0');
  }
  const size_t valueAt = end + 1;
  end = valueAt;
  while (end < size && data[end] != '\n') ++end;
  if (end >= size) return false;
  std::string_view value = text_.substr(valueAt, end - valueAt);
  if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
  switch (groupValueKind(c)) {
    case GroupValue::String:
      if (c == 0) {
        value = trimmed(value);
        // The end of a section or file: next() says what follows.
        if (value == "ENDSEC" || value == "SECTION" || value == "EOF") return false;
      } else if (isHandleText(c)) {
        value = trimmed(value);
        if (value.empty() || !isHexText(value)) return false;
      } else if (c == 999) {
        return false;  // comments are not pairs of their object: next() passes them by
      } else {
        for (char ch : value) {
          if (ch == '^') return false;  // control characters to decode
        }
      }
      break;
    case GroupValue::Int16:
    case GroupValue::Int32:
    case GroupValue::Int64:
      value = trimmed(value);
      if (!isInteger(value)) return false;
      break;
    case GroupValue::Real:
    case GroupValue::Point:
      value = trimmed(value);
      if (!isReal(value)) return false;
      break;
    case GroupValue::Ename:
      value = trimmed(value);
      if (value.empty() || !isHexText(value)) return false;
      break;
    default: return false;
  }
  pos_ = end + 1;
  lineNo_ += 2;
  code = c;
  plain = value;
  return true;
}

bool TagCursor::next(Tag& tag) {
  if (ended_) return false;
  std::string_view codeLine;
  std::string_view valueLine;
  for (;;) {
    if (!nextLine(codeLine)) break;
    const size_t codeAt = lineNo_;
    const std::string_view codeText = trimmed(codeLine);
    if (codeText.empty() && pos_ >= text_.size()) break;  // a blank last line
    int code = 0;
    if (!codeText.empty() && codeText.size() <= 6 && isDigit(codeText[0])) {
      // The usual case: a few digits.
      size_t k = 0;
      while (k < codeText.size() && isDigit(codeText[k])) code = code * 10 + (codeText[k++] - '0');
      if (k != codeText.size()) code = -1;
    } else {
      code = -1;
    }
    if (code < 0) {
      code = 0;
      const char* begin = codeText.data();
      const char* end = begin + codeText.size();
      if (begin != end && *begin == '+') ++begin;
      long long v = 0;
      auto [at, ec] = std::from_chars(begin, end, v);
      if (codeText.empty() || ec != std::errc() || at != end) {
        error_ = "line " + std::to_string(codeAt) + ": expected a group code (an integer), found " + quoted(codeLine);
        ended_ = true;
        return false;
      }
      code = static_cast<int>(v);
    }
    if (!nextLine(valueLine)) {
      error_ = "line " + std::to_string(codeAt) + ": group code " + std::to_string(code) +
               " has no value line: the file has an odd number of lines or is cut short";
      ended_ = true;
      return false;
    }
    tag.code = code;
    tag.line = codeAt;
    tag.value.clear();
    if (skim_ && skimmed(tag, valueLine)) {
      // checked, value not kept
    } else if (numbersChecked_ && isNumberCode(code)) {
      tag.value.assign(trimmed(valueLine));
    } else if (!settleValue(tag, valueLine, Where{"line", lineNo_, code}, error_, repairs_)) {
      ended_ = true;
      return false;
    }
    if (code == 999) continue;  // comments
    if (code == 0 && tag.value == "EOF") {
      ended_ = true;
      if (repairs_ != nullptr && pos_ < text_.size() &&
          text_.substr(pos_).find_first_not_of(" \t\r\n\x1a") != std::string_view::npos) {
        repairs_->push_back({db::kRepairStructure, lineNo_ + 1, "text after \"0 EOF\" ignored"});
      }
    }
    return true;
  }
  ended_ = true;
  return false;
}

bool splitTags(std::string_view text, std::vector<Tag>& out, std::string& error, std::vector<db::Repair>* repairs) {
  out.clear();
  TagCursor cursor(text, repairs);
  Tag tag;
  while (cursor.next(tag)) out.push_back(tag);
  if (!cursor.error().empty()) {
    error = cursor.error();
    return false;
  }
  return true;
}

// --- binary files ------------------------------------------------------------------------------

namespace {

constexpr std::string_view kBinarySentinelTail(" Binary DXF\r\n\x1a\0", 15);
constexpr size_t kBinarySentinelSize = 22;

enum class BinaryKind { String, Double, Int8, Int16, Int32, Int64, Chunk, Unknown };

BinaryKind binaryKind(int code) {
  auto in = [code](int lo, int hi) { return code >= lo && code <= hi; };
  if (in(0, 9) || in(100, 109) || in(300, 309) || in(320, 369) || in(390, 399) || in(410, 419) || in(430, 439) ||
      in(470, 481) || code == 999 || in(1000, 1003) || in(1005, 1009)) {
    return BinaryKind::String;
  }
  if (in(10, 59) || in(110, 149) || in(210, 239) || in(460, 469) || in(1010, 1059)) return BinaryKind::Double;
  if (in(60, 79) || in(170, 179) || in(270, 289) || in(370, 389) || in(400, 409) || in(1060, 1070)) {
    return BinaryKind::Int16;
  }
  if (in(90, 99) || in(420, 429) || in(440, 459) || code == 1071) return BinaryKind::Int32;
  if (in(160, 169)) return BinaryKind::Int64;
  if (in(290, 299)) return BinaryKind::Int8;
  if (in(310, 319) || code == 1004) return BinaryKind::Chunk;
  return BinaryKind::Unknown;
}

template <class T>
T little(std::string_view bytes) {
  std::uint64_t v = 0;
  for (size_t i = sizeof(T); i-- > 0;) v = (v << 8) | static_cast<unsigned char>(bytes[i]);
  return static_cast<T>(v);
}

}  // namespace

bool isBinaryDrawing(std::string_view data) {
  return data.size() >= kBinarySentinelSize && data.substr(7, kBinarySentinelTail.size()) == kBinarySentinelTail;
}

bool splitBinaryTags(std::string_view data, std::vector<Tag>& out, std::string& error,
                     std::vector<db::Repair>* repairs) {
  out.clear();
  if (!isBinaryDrawing(data)) {
    error = "byte 0: not a binary drawing file";
    return false;
  }
  size_t pos = kBinarySentinelSize;
  // Files of the oldest versions give group codes one byte; the first pair
  // is "0 SECTION", so its second byte tells the forms apart.
  const bool twoByteCodes = data.size() > pos + 1 && data[pos + 1] == '\0';
  auto cutShort = [&](size_t at, const std::string& what) {
    error = "byte " + std::to_string(at) + ": the file ends inside " + what + " (it is cut short)";
    return false;
  };
  while (pos < data.size()) {
    const size_t at = pos;
    int code = 0;
    if (twoByteCodes) {
      if (pos + 2 > data.size()) return cutShort(at, "a group code");
      code = little<std::int16_t>(data.substr(pos, 2));
      pos += 2;
    } else {
      code = static_cast<unsigned char>(data[pos++]);
      if (code == 255) {
        if (pos + 2 > data.size()) return cutShort(at, "a group code");
        code = little<std::int16_t>(data.substr(pos, 2));
        pos += 2;
      }
    }
    const Where where{"byte", at, code};
    auto fixed = [&](size_t n) -> std::string_view {
      if (pos + n > data.size()) return {};
      std::string_view v = data.substr(pos, n);
      pos += n;
      return v;
    };
    std::string text;
    switch (binaryKind(code)) {
      case BinaryKind::String: {
        const size_t end = data.find('\0', pos);
        if (end == std::string_view::npos) return cutShort(at, "the text of group " + std::to_string(code));
        text = std::string(data.substr(pos, end - pos));
        pos = end + 1;
        break;
      }
      case BinaryKind::Double: {
        const std::string_view b = fixed(8);
        if (b.empty()) return cutShort(at, "a number");
        double d = 0;
        const std::uint64_t bits = little<std::uint64_t>(b);
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d)) {
          error = where + " holds a number that is not finite";
          return false;
        }
        text = db::formatDxfReal(d);
        break;
      }
      case BinaryKind::Int8: {
        const std::string_view b = fixed(1);
        if (b.empty()) return cutShort(at, "a flag");
        text = std::to_string(static_cast<unsigned char>(b[0]));
        break;
      }
      case BinaryKind::Int16: {
        const std::string_view b = fixed(2);
        if (b.empty()) return cutShort(at, "an integer");
        text = std::to_string(little<std::int16_t>(b));
        break;
      }
      case BinaryKind::Int32: {
        const std::string_view b = fixed(4);
        if (b.empty()) return cutShort(at, "an integer");
        text = std::to_string(little<std::int32_t>(b));
        break;
      }
      case BinaryKind::Int64: {
        const std::string_view b = fixed(8);
        if (b.empty()) return cutShort(at, "an integer");
        text = std::to_string(little<std::int64_t>(b));
        break;
      }
      case BinaryKind::Chunk: {
        const std::string_view n = fixed(1);
        if (n.empty()) return cutShort(at, "binary data");
        const std::string_view b = fixed(static_cast<unsigned char>(n[0]));
        if (b.empty() && n[0] != 0) return cutShort(at, "binary data");
        text = hexOf(b);
        break;
      }
      case BinaryKind::Unknown:
        error = where + " is not a group code this host knows, so the size of its value is unknown";
        return false;
    }
    Tag tag{code, {}, at};
    if (code == 0 || binaryKind(code) != BinaryKind::String) {
      if (!settleValue(tag, text, where, error, repairs)) return false;
    } else if (isHandleText(code) || isPointerCode(code)) {
      if (!settleValue(tag, text, where, error, repairs)) return false;
    } else {
      tag.value = std::move(text);  // binary text has no control-character escapes
    }
    if (code == 999) continue;
    const bool eof = code == 0 && tag.value == "EOF";
    out.push_back(std::move(tag));
    if (eof) break;
  }
  if (repairs != nullptr && pos < data.size()) {
    repairs->push_back({db::kRepairStructure, 0, "byte " + std::to_string(pos) + ": data after \"0 EOF\" ignored"});
  }
  return true;
}

// --- text encodings ----------------------------------------------------------------------------------


namespace {

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The conversion's name for a $DWGCODEPAGE value ("ANSI_1252" → "CP1252").
std::string charsetOf(std::string page) {
  for (char& c : page) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const std::map<std::string, std::string> special = {
      {"ANSI_932", "CP932"}, {"ANSI_936", "GBK"},       {"ANSI_949", "CP949"},
      {"ANSI_950", "BIG5"},  {"ANSI_1361", "JOHAB"},    {"MACINTOSH", "MACINTOSH"},
      {"BIG5", "BIG5"},      {"GB2312", "GB2312"},      {"KSC5601", "CP949"},
  };
  if (auto it = special.find(page); it != special.end()) return it->second;
  if (page.rfind("ANSI_", 0) == 0) return "CP" + page.substr(5);
  if (page.rfind("DOS", 0) == 0) return "CP" + page.substr(3);
  if (page.rfind("ISO8859-", 0) == 0) return "ISO-8859-" + page.substr(8);
  return {};
}

// Converts text in a code page to UTF-8; bytes the page does not map become
// U+FFFD. Empty charset: Windows Latin-1.
class CodePage {
 public:
  explicit CodePage(const std::string& charset) {
    cd_ = iconv_open("UTF-8", charset.empty() ? "CP1252" : charset.c_str());
    if (cd_ == reinterpret_cast<iconv_t>(-1)) cd_ = iconv_open("UTF-8", "CP1252");
  }
  ~CodePage() {
    if (ok()) iconv_close(cd_);
  }
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  std::string toUtf8(std::string_view s) {
    if (!ok()) return latin1(s);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    std::string in(s);
    char* inp = in.data();
    size_t inLeft = in.size();
    char buffer[1024];
    while (inLeft > 0) {
      char* outp = buffer;
      size_t outLeft = sizeof buffer;
      const size_t r = iconv(cd_, &inp, &inLeft, &outp, &outLeft);
      out.append(buffer, static_cast<size_t>(outp - buffer));
      if (r == static_cast<size_t>(-1) && errno != E2BIG) {
        appendUtf8(out, 0xFFFD);  // a byte the page does not map, or a sequence cut short
        ++inp;
        --inLeft;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return out;
  }

 private:
  static std::string latin1(std::string_view s) {
    std::string out;
    for (char c : s) appendUtf8(out, static_cast<unsigned char>(c));
    return out;
  }
  iconv_t cd_;
};

bool isTextValue(int code) {
  return groupValueKind(code) == GroupValue::String && !isHandleText(code) && code != 0;
}

}  // namespace

namespace {

// How reading takes the text at s[i]: an escaped backslash ("\\\\", kept as
// it is), a \U+XXXX escape of the code point cp, or a plain character.
enum class EscapeAt { Backslashes, CodePoint, Plain };
EscapeAt escapeAt(std::string_view s, size_t i, std::uint32_t& cp) {
  if (s[i] != '\\') return EscapeAt::Plain;
  if (i + 1 < s.size() && s[i + 1] == '\\') return EscapeAt::Backslashes;
  if (i + 6 < s.size() && (s[i + 1] == 'U' || s[i + 1] == 'u') && s[i + 2] == '+' && isHexText(s.substr(i + 3, 4))) {
    cp = static_cast<std::uint32_t>(std::strtoul(std::string(s.substr(i + 3, 4)).c_str(), nullptr, 16));
    if (cp != 0 && (cp < 0xD800 || cp > 0xDFFF)) return EscapeAt::CodePoint;
  }
  return EscapeAt::Plain;
}

}  // namespace

// Whether reading would take something in the text for a \U+XXXX escape.
bool holdsUnicodeEscape(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    std::uint32_t cp = 0;
    switch (escapeAt(s, i, cp)) {
      case EscapeAt::Backslashes: ++i; break;
      case EscapeAt::CodePoint: return true;
      case EscapeAt::Plain: break;
    }
  }
  return false;
}

// The text written for a value so that reading it gives the value back: a
// backslash that reading would take for the start of a \U+XXXX escape is
// itself written as one (\U+005C), the rest as it is.
std::string protectUnicodeEscapes(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  for (size_t i = 0; i < s.size(); ++i) {
    std::uint32_t cp = 0;
    switch (escapeAt(s, i, cp)) {
      case EscapeAt::Backslashes:
        out += "\\\\";
        ++i;
        break;
      case EscapeAt::CodePoint: out += "\\U+005C"; break;
      case EscapeAt::Plain: out.push_back(s[i]); break;
    }
  }
  return out;
}

std::string decodeUnicodeEscapes(std::string_view s) {
  if (s.find('\\') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    std::uint32_t cp = 0;
    switch (escapeAt(s, i, cp)) {
      case EscapeAt::Backslashes:
        out += "\\\\";  // an escaped backslash stays as it is
        ++i;
        break;
      case EscapeAt::CodePoint:
        appendUtf8(out, cp);
        i += 6;
        break;
      case EscapeAt::Plain: out.push_back(s[i]); break;
    }
  }
  return out;
}

struct TextDecoder::CodePageHolder {
  std::unique_ptr<CodePage> page;
};

TextDecoder::TextDecoder(const std::vector<Tag>& tags) : codePage_(std::make_unique<CodePageHolder>()) {
  std::string version;
  for (size_t i = 0; i + 1 < tags.size() && !(tags[i].code == 0 && tags[i].value == "ENDSEC"); ++i) {
    if (tags[i].code == 9 && tags[i].value == "$ACADVER") version = tags[i + 1].value;
    if (tags[i].code == 9 && tags[i].value == "$DWGCODEPAGE") page_ = tags[i + 1].value;
  }
  // From the 2007 format on, files hold UTF-8.
  unicodeFile_ = version >= "AC1021";
}

TextDecoder::~TextDecoder() = default;

void TextDecoder::decode(Tag& tag, std::vector<db::Repair>* repairs) {
  if (!isTextValue(tag.code)) return;
  if (!isUtf8(tag.value)) {
    if (codePage_->page == nullptr) codePage_->page = std::make_unique<CodePage>(charsetOf(page_));
    if (unicodeFile_ && !reported_ && repairs != nullptr) {
      repairs->push_back({db::kRepairText, tag.line,
                          "text that is not UTF-8 in a UTF-8 file: read in code page " +
                              (page_.empty() ? std::string("ANSI_1252") : page_)});
      reported_ = true;
    }
    tag.value = codePage_->page->toUtf8(tag.value);
  }
  if (tag.value.find('\\') != std::string::npos) tag.value = decodeUnicodeEscapes(tag.value);
}

void decodeText(std::vector<Tag>& tags, std::vector<db::Repair>* repairs) {
  TextDecoder decoder(tags);
  for (Tag& tag : tags) decoder.decode(tag, repairs);
}

// --- writing ---------------------------------------------------------------------------

namespace {

// The group-code line of each usual code, made once: "  8\n", " 10\n", ...
struct CodeLines {
  static constexpr int kCount = 1100;
  char text[kCount][8];
  unsigned char size[kCount];
  CodeLines() {
    for (int code = 0; code < kCount; ++code) {
      char digits[8];
      const size_t n = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, code).ptr - digits);
      size_t at = 0;
      for (size_t pad = n; pad < 3; ++pad) text[code][at++] = ' ';
      for (size_t k = 0; k < n; ++k) text[code][at++] = digits[k];
      text[code][at++] = '\n';
      size[code] = static_cast<unsigned char>(at);
    }
  }
};

const CodeLines& codeLines() {
  static const CodeLines lines;
  return lines;
}

}  // namespace

struct TagWriter::CodePageHolder {
  explicit CodePageHolder(const std::string& name) : page(charsetOf(name)) {}
  CodePage page;
};

void TagWriter::setCodePage(std::string page) {
  codePage_ = std::move(page);
  converter_.reset();
}

void TagWriter::put(int code, std::string_view value) {
  if (code >= 0 && code < CodeLines::kCount) {
    const CodeLines& lines = codeLines();
    out_.append(lines.text[code], lines.size[code]);
  } else {
    char head[16];
    auto res = std::to_chars(head, head + sizeof head, code);
    const size_t n = static_cast<size_t>(res.ptr - head);
    if (n < 3) out_.append(3 - n, ' ');
    out_.append(head, n);
    out_.push_back('\n');
  }
  const GroupValue kind = groupValueKind(code);
  if (kind == GroupValue::String || kind == GroupValue::Unknown) {
    bool plain = true;
    bool ascii = true;
    bool backslash = false;
    for (char c : value) {
      const auto u = static_cast<unsigned char>(c);
      if (c == '^' || u < 32) plain = false;
      if (u >= 0x80) ascii = false;
      if (c == '\\') backslash = true;
    }
    std::string converted;
    if ((!ascii || backslash) && isTextValue(code)) {
      if (!ascii && !isUtf8(value)) {
        if (!converter_) converter_ = std::make_shared<CodePageHolder>(codePage_);
        converted = converter_->page.toUtf8(value);
        value = converted;
      }
      // Text that holds what reading takes for an escape ("\U+0041" typed
      // as such) comes back as it was.
      if (backslash && holdsUnicodeEscape(value)) {
        converted = protectUnicodeEscapes(value);
        value = converted;
      }
    }
    if (plain) {
      out_ += value;
    } else {
      out_ += encodeControl(value);
    }
  } else {
    out_ += value;
  }
  out_.push_back('\n');
  spill();
}

void TagWriter::flush() {
  if (sink_ == nullptr || out_.empty()) return;
  sink_->write(out_.data(), static_cast<std::streamsize>(out_.size()));
  out_.clear();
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
