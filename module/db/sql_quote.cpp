#include "db/sql_quote.h"

namespace qs::elec {

std::string sqlQuote(const std::string& text) {
  if (text.empty()) return "' '";
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

}  // namespace qs::elec
