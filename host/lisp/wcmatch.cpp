// wcmatch patterns: # digit, @ letter, . non-alphanumeric, ? any character,
// * any run, [..] / [~..] character classes with ranges, ` escapes the next
// character, a leading ~ negates, and commas separate alternatives.
#include <cctype>

#include "lisp/builtins_common.h"

namespace qs::lisp::detail {

namespace {

struct Token {
  enum Type { Literal, AnyChar, Digit, Alpha, NonAlnum, Star, Class } type;
  char ch = 0;
  bool negated = false;
  std::vector<std::pair<unsigned char, unsigned char>> ranges;

  bool matches(unsigned char c) const {
    switch (type) {
      case Literal: return c == static_cast<unsigned char>(ch);
      case AnyChar: return true;
      case Digit: return std::isdigit(c) != 0;
      case Alpha: return std::isalpha(c) != 0;
      case NonAlnum: return std::isalnum(c) == 0;
      case Star: return false;
      case Class: {
        bool in = false;
        for (auto [lo, hi] : ranges) in = in || (c >= lo && c <= hi);
        return in != negated;
      }
    }
    return false;
  }
};

std::vector<Token> compile(std::string_view p) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < p.size(); ++i) {
    char ch = p[i];
    switch (ch) {
      case '`':
        if (i + 1 < p.size()) ++i;
        tokens.push_back({Token::Literal, p[i]});
        break;
      case '?': tokens.push_back({Token::AnyChar}); break;
      case '#': tokens.push_back({Token::Digit}); break;
      case '@': tokens.push_back({Token::Alpha}); break;
      case '.': tokens.push_back({Token::NonAlnum}); break;
      case '*':
        if (tokens.empty() || tokens.back().type != Token::Star) tokens.push_back({Token::Star});
        break;
      case '[': {
        Token t{Token::Class};
        ++i;
        if (i < p.size() && p[i] == '~') {
          t.negated = true;
          ++i;
        }
        while (i < p.size() && p[i] != ']') {
          if (p[i] == '`' && i + 1 < p.size()) ++i;
          auto lo = static_cast<unsigned char>(p[i]);
          auto hi = lo;
          if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
            hi = static_cast<unsigned char>(p[i + 2]);
            i += 2;
          }
          t.ranges.emplace_back(lo, hi);
          ++i;
        }
        tokens.push_back(std::move(t));
        break;
      }
      default: tokens.push_back({Token::Literal, ch});
    }
  }
  return tokens;
}

// Every token but * consumes exactly one character, so remembering the last
// star and retrying from one character further is enough.
bool matchTokens(std::string_view s, const std::vector<Token>& tokens) {
  std::size_t si = 0, ti = 0;
  std::size_t starToken = std::string_view::npos, starText = 0;
  while (si < s.size()) {
    if (ti < tokens.size() && tokens[ti].type == Token::Star) {
      starToken = ti++;
      starText = si;
    } else if (ti < tokens.size() && tokens[ti].matches(static_cast<unsigned char>(s[si]))) {
      ++ti;
      ++si;
    } else if (starToken != std::string_view::npos) {
      ti = starToken + 1;
      si = ++starText;
    } else {
      return false;
    }
  }
  while (ti < tokens.size() && tokens[ti].type == Token::Star) ++ti;
  return ti == tokens.size();
}

std::vector<std::string_view> alternatives(std::string_view pattern) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  bool inClass = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char ch = pattern[i];
    if (ch == '`') {
      ++i;
    } else if (inClass) {
      if (ch == ']') inClass = false;
    } else if (ch == '[') {
      inClass = true;
    } else if (ch == ',') {
      out.push_back(pattern.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(pattern.substr(start));
  return out;
}

}  // namespace

bool wildcardMatch(std::string_view text, std::string_view pattern) {
  for (std::string_view alt : alternatives(pattern)) {
    bool negate = !alt.empty() && alt[0] == '~';
    if (negate) alt.remove_prefix(1);
    if (matchTokens(text, compile(alt)) != negate) return true;
  }
  return false;
}

}  // namespace qs::lisp::detail
