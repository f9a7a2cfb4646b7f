// Text literals for the SQL statements the module sends to the project
// database.
#pragma once

#include <string>

namespace qs::elec {

// The text as an SQL string literal: apostrophes doubled, enclosed in
// apostrophes. An empty text becomes a single blank ("' '"): the project
// database keeps a blank where a text was left empty, so that is what an
// empty value has to match.
std::string sqlQuote(const std::string& text);

}  // namespace qs::elec
