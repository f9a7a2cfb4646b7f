// The text layer of drawing files: (group code, value) pairs on two lines
// each, as the reader takes them apart and the writer puts them together.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/db_names.h"
#include "db/db_repairs.h"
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
// data. Accepts CRLF or LF endings, lines padded with spaces or tabs and hex
// in either case; stops after "0 EOF". False with an error naming the line.
//
// With a repair list, what other programs commonly get wrong is mended and
// listed there instead of refusing the file: a handle that is not
// hexadecimal (or empty) is dropped, so its object gets a new one; a pointer
// that is not a handle (a name where a handle belongs) becomes a null
// pointer; text after "0 EOF" is ignored.
bool splitTags(std::string_view text, std::vector<Tag>& out, std::string& error,
               std::vector<db::Repair>* repairs = nullptr);

// The pairs of a text file one at a time, as splitTags finds them, for
// readers that would rather not hold them all. A mark is a place to come
// back to.
class TagCursor {
 public:
  struct Mark {
    size_t pos = 0;
    size_t line = 0;
  };
  explicit TagCursor(std::string_view text, std::vector<db::Repair>* repairs = nullptr);
  // The next pair; false after "0 EOF", at the end of the text, or on an
  // error (then error() says what).
  bool next(Tag& tag);
  const std::string& error() const { return error_; }
  Mark mark() const { return {pos_, lineNo_}; }
  void seek(const Mark& mark);
  void setRepairs(std::vector<db::Repair>* repairs) { repairs_ = repairs; }
  // Checks values as usual but keeps only those of types (0), handles and
  // group markers (102): for a first look through a section.
  void setSkim(bool skim) { skim_ = skim; }
  // For a second reading of text whose numbers were all checked the first
  // time: numbers are taken as they stand.
  void setNumbersChecked(bool checked) { numbersChecked_ = checked; }
  // For a first look through a section: passes over the next pair when it
  // is of the plainest kind (a group code of digits, and a number in a form
  // next() accepts, a handle or pointer of hexadecimal digits, a type other
  // than ENDSEC, SECTION and EOF, or text without control characters) and
  // gives its code and the value next() would give (numbers and other text
  // as they stand, not checked further); false, with nothing read, for any
  // other pair, which next() then reads (and checks, mends or refuses) as
  // usual.
  bool passPlain(int& code, std::string_view& value);
  // Bytes of the text read so far.
  size_t position() const { return pos_; }

 private:
  bool nextLine(std::string_view& line);
  bool skimmed(Tag& tag, std::string_view raw);

  std::string_view text_;
  std::vector<db::Repair>* repairs_;
  size_t pos_ = 0;
  size_t lineNo_ = 0;
  bool ended_ = false;
  bool skim_ = false;
  bool numbersChecked_ = false;
  std::string error_;
};

// Binary drawing files start with a 22-byte sentinel and hold the same pairs
// in binary: a group code of two bytes (one byte, with 255 escaping a
// two-byte code, in files of the oldest versions), then the value by its
// kind: strings ending in a zero byte, little-endian integers of 1, 2, 4 or 8
// bytes, 8-byte doubles, and binary chunks led by a one-byte length. Values
// come out as their text form, so the rest of the reader sees no difference;
// a tag's line is its byte offset in the file.
bool isBinaryDrawing(std::string_view data);
bool splitBinaryTags(std::string_view data, std::vector<Tag>& out, std::string& error,
                     std::vector<db::Repair>* repairs = nullptr);

// Text values to UTF-8: files before the 2007 format hold text in the code
// page their $DWGCODEPAGE names (text that already is valid UTF-8 is left
// alone, as many programs write it); "\U+XXXX" escapes become the character.
// A newer file's text that is not UTF-8 is read in its code page too, and
// that is listed as a repair.
void decodeText(std::vector<Tag>& tags, std::vector<db::Repair>* repairs);
// The same a pair at a time: set up from the file's header (the first
// section of `tags`), then given each pair.
class TextDecoder {
 public:
  explicit TextDecoder(const std::vector<Tag>& tags);
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;
  void decode(Tag& tag, std::vector<db::Repair>* repairs);

 private:
  struct CodePageHolder;
  std::string page_;
  bool unicodeFile_ = false;
  bool reported_ = false;
  std::unique_ptr<CodePageHolder> codePage_;
};
std::string decodeUnicodeEscapes(std::string_view s);
std::string protectUnicodeEscapes(std::string_view s);
using db::isUtf8;

// Control characters inside string values travel as ^ and a letter ("^J"
// for a line feed); a caret itself as "^ ".
std::string encodeControl(std::string_view s);
std::string decodeControl(std::string_view s);

bool isHexText(std::string_view s);
std::string hexOf(std::string_view bytes);
// False for an odd number of digits or a character that is not one.
bool bytesOfHex(std::string_view hex, std::string& out);

// Builds the text of a file, in memory or, given a stream, passing it on in
// blocks as it grows.
class TagWriter {
 public:
  TagWriter() = default;
  // Room for a block and the pair that ends it, so that the text held for
  // the stream never grows past that (and never needs twice its room while
  // growing).
  explicit TagWriter(std::ostream* sink) : sink_(sink) { out_.reserve(kBlock + kBlock / 4); }
  void put(int code, std::string_view value);
  void put(int code, int value) { put(code, std::string_view(std::to_string(value))); }
  void put(const db::DxfItem& item) { put(item.code, item.value); }
  void put(const db::DxfItems& items) {
    for (const db::DxfItem& item : items) put(item);
  }
  // Binary data as lines of at most 127 bytes.
  void putBinary(int code, std::string_view bytes);
  // The drawing's code page ("ANSI_1252"): text that is not UTF-8 (bytes a
  // program put there) is written as the reader reads such text, as
  // characters of this page, so that the file holds UTF-8 throughout.
  void setCodePage(std::string page);
  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }
  void append(const TagWriter& other) { out_ += other.out_; }
  // Passes what is held on to the stream (nothing without one).
  void flush();

 private:
  void spill() {
    if (sink_ != nullptr && out_.size() >= kBlock) flush();
  }
  static constexpr size_t kBlock = size_t{256} << 10;
  std::string out_;
  std::ostream* sink_ = nullptr;
  std::string codePage_ = "ANSI_1252";
  // Its converter, made when the first such text comes.
  struct CodePageHolder;
  std::shared_ptr<CodePageHolder> converter_;
};

// Header variables: the group code a variable is written with. Well-known
// variables have theirs; one read from a file remembers the code it had;
// others take the usual code of their value's kind.
int headerVariableCode(const std::string& name, const lisp::Value& value);
void rememberHeaderVariableCode(const std::string& name, int code);

}  // namespace qs::dxf
