// The reader: source text to forms. It keeps its own stack of open lists
// instead of recursing, so a deeply nested input cannot exhaust the C++ stack.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

#include "lisp/builtins_common.h"

namespace qs::lisp {

namespace detail {

namespace {

bool isDelimiter(char ch) {
  return std::isspace(static_cast<unsigned char>(ch)) || ch == '(' || ch == ')' || ch == '\'' || ch == '"' || ch == ';';
}

// Number syntax: [sign] digits [. digits] [e [sign] digits], at least one
// mantissa digit. Sets isInteger when there is neither a point nor an exponent.
bool looksNumeric(std::string_view t, bool& isInteger) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  isInteger = true;
  if (i < t.size() && t[i] == '.') {
    isInteger = false;
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    isInteger = false;
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == t.size();
}

}  // namespace

FormReader::FormReader(Runtime& rt, std::string_view source, std::string_view origin)
    : rt_(rt), src_(source), origin_(origin) {}

void FormReader::fail(const char* what, int line) const {
  std::string msg = what;
  if (origin_.empty())
    msg += " (line " + std::to_string(line) + ")";
  else
    msg += " (" + std::string(origin_) + ":" + std::to_string(line) + ")";
  throw LispError(msg);
}

void FormReader::skipBlank() {
  while (pos_ < src_.size()) {
    char ch = src_[pos_];
    if (ch == '\n') {
      ++line_;
      ++pos_;
    } else if (std::isspace(static_cast<unsigned char>(ch))) {
      ++pos_;
    } else if (ch == ';') {
      if (pos_ + 1 < src_.size() && src_[pos_ + 1] == '|') {
        pos_ += 2;
        while (pos_ < src_.size() && !(src_[pos_] == '|' && pos_ + 1 < src_.size() && src_[pos_ + 1] == ';')) {
          if (src_[pos_] == '\n') ++line_;
          ++pos_;
        }
        pos_ = std::min(pos_ + 2, src_.size());
      } else {
        while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
      }
    } else {
      return;
    }
  }
}

Value FormReader::readString() {
  int startLine = line_;
  ++pos_;  // opening quote
  std::string out;
  while (true) {
    if (pos_ >= src_.size()) fail("malformed string on input", startLine);
    char ch = src_[pos_++];
    if (ch == '"') break;
    if (ch == '\n') ++line_;
    if (ch != '\\') {
      out += ch;
      continue;
    }
    if (pos_ >= src_.size()) fail("malformed string on input", startLine);
    char esc = src_[pos_++];
    switch (esc) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'e': out += '\x1b'; break;
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      default:
        if (esc >= '0' && esc <= '7') {
          int code = esc - '0';
          for (int k = 0; k < 2 && pos_ < src_.size() && src_[pos_] >= '0' && src_[pos_] <= '7'; ++k)
            code = code * 8 + (src_[pos_++] - '0');
          out += static_cast<char>(code & 0xFF);
        } else {
          if (esc == '\n') ++line_;
          out += esc;
        }
    }
  }
  return makeString(std::move(out));
}

Value FormReader::readAtom() {
  std::size_t start = pos_;
  while (pos_ < src_.size() && !isDelimiter(src_[pos_])) ++pos_;
  std::string_view token = src_.substr(start, pos_ - start);
  bool isInteger = false;
  if (looksNumeric(token, isInteger)) {
    if (isInteger) {
      std::int64_t v = 0;
      std::string_view digits = token[0] == '+' ? token.substr(1) : token;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
      if (ec == std::errc() && end == digits.data() + digits.size() && v >= INT32_MIN && v <= INT32_MAX)
        return makeInt(static_cast<std::int32_t>(v));
    }
    // An integer literal beyond 32 bits reads as a real; one beyond the
    // largest real is an error, never a silent zero.
    bool overflow = false;
    double v = leadingDouble(token, &overflow);
    if (overflow) {
      constexpr std::size_t kShown = 40;
      std::string shown(token.substr(0, kShown));
      if (token.size() > kShown) shown += "...";
      fail(("floating-point overflow on input: " + shown).c_str(), line_);
    }
    return makeReal(v);
  }
  std::string name(token);
  for (auto& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (name == "NIL") return nullptr;
  return rt_.intern(name);
}

bool FormReader::next(Value& form) {
  struct Frame {
    bool quote;  // a pending ' waiting for its datum
    int line;
    std::vector<Value> items;
    bool dotted = false;
    bool tailSet = false;
    Value tail;
  };
  std::vector<Frame> stack;
  while (true) {
    skipBlank();
    if (pos_ >= src_.size()) {
      if (stack.empty()) return false;
      fail("malformed list on input", stack.back().line);
    }
    char ch = src_[pos_];
    Value datum;
    if (ch == '(') {
      stack.push_back(Frame{false, line_, {}});
      ++pos_;
      continue;
    }
    if (ch == '\'') {
      stack.push_back(Frame{true, line_, {}});
      ++pos_;
      continue;
    }
    if (ch == ')') {
      ++pos_;
      if (stack.empty()) fail("extra right paren on input", line_);
      Frame& top = stack.back();
      if (top.quote) fail("malformed list on input", top.line);
      if (top.dotted && !top.tailSet) fail("misplaced dot on input", line_);
      datum = listFromVector(top.items, std::move(top.tail));
      stack.pop_back();
    } else if (ch == '"') {
      datum = readString();
    } else {
      std::size_t start = pos_;
      if (ch == '.' && (pos_ + 1 >= src_.size() || isDelimiter(src_[pos_ + 1]))) {
        ++pos_;
        if (stack.empty() || stack.back().quote || stack.back().items.empty() || stack.back().dotted)
          fail("misplaced dot on input", line_);
        stack.back().dotted = true;
        continue;
      }
      pos_ = start;
      datum = readAtom();
    }
    // Hand the datum to the innermost open construct; quotes close at once.
    while (true) {
      if (stack.empty()) {
        form = std::move(datum);
        return true;
      }
      Frame& top = stack.back();
      if (top.quote) {
        datum = list({rt_.intern("QUOTE"), std::move(datum)});
        stack.pop_back();
        continue;
      }
      if (top.dotted) {
        if (top.tailSet) fail("misplaced dot on input", line_);
        top.tail = std::move(datum);
        top.tailSet = true;
      } else {
        top.items.push_back(std::move(datum));
      }
      break;
    }
  }
}

}  // namespace detail

std::vector<Value> readAll(Runtime& rt, std::string_view source, std::string_view origin) {
  detail::FormReader reader(rt, source, origin);
  std::vector<Value> forms;
  Value form;
  while (reader.next(form)) forms.push_back(std::move(form));
  return forms;
}

}  // namespace qs::lisp
