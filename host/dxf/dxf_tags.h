// The text layer of drawing files: (group code, value) pairs on two lines
// each, as the reader takes them apart and the writer puts them together.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/dxf_items.h"
#include "lisp/value.h"

namespace qs::dxf {

// One pair of lines: the value as the file has it (string values with their
// control characters decoded) and the line number of the group-code line.
struct Tag {
  int code = 0;
  std::string value;
  size_t line = 0;
};

// Splits a file into its pairs and checks every value against the kind its
// group code implies, so later stages can trust numbers, handles and hex
// data. Accepts CRLF or LF endings, group codes padded with spaces and hex
// in either case; stops after "0 EOF". False with an error naming the line.
bool splitTags(std::string_view text, std::vector<Tag>& out, std::string& error);

// Control characters inside string values travel as ^ and a letter ("^J"
// for a line feed); a caret itself as "^ ".
std::string encodeControl(std::string_view s);
std::string decodeControl(std::string_view s);

bool isHexText(std::string_view s);
std::string hexOf(std::string_view bytes);
// False for an odd number of digits or a character that is not one.
bool bytesOfHex(std::string_view hex, std::string& out);

// Builds the text of a file.
class TagWriter {
 public:
  void put(int code, std::string_view value);
  void put(int code, int value) { put(code, std::string_view(std::to_string(value))); }
  void put(const db::DxfItem& item) { put(item.code, item.value); }
  void put(const db::DxfItems& items) {
    for (const db::DxfItem& item : items) put(item);
  }
  // Binary data as lines of at most 127 bytes.
  void putBinary(int code, std::string_view bytes);
  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }
  void append(const TagWriter& other) { out_ += other.out_; }

 private:
  std::string out_;
};

// Header variables: the group code a variable is written with. Well-known
// variables have theirs; one read from a file remembers the code it had;
// others take the usual code of their value's kind.
int headerVariableCode(const std::string& name, const lisp::Value& value);
void rememberHeaderVariableCode(const std::string& name, int code);

}  // namespace qs::dxf
