// Names many objects share (layers, linetypes, plot styles) are kept once per
// process: an object holds a pointer to the one copy instead of a string of
// its own, which matters when a drawing has a million entities on a handful
// of layers.
#pragma once

#include <string>
#include <string_view>

namespace qs::db {

// Whether the bytes are UTF-8 (no overlong forms, surrogates or values past
// the last code point): what drawing files from 2007 on hold, and so what a
// record's name must be.
bool isUtf8(std::string_view s);

// The name with its ASCII letters in upper case: how names that differ only
// in case (records, plot styles) are looked up as one.
std::string upperCase(std::string s);

// The one copy of a name; stays valid for the life of the process.
const std::string& internedName(std::string_view name);

class SharedName {
 public:
  SharedName() : text_(&internedName({})) {}
  SharedName(std::string_view s) : text_(&internedName(s)) {}  // NOLINT: used like a string
  SharedName(const std::string& s) : text_(&internedName(s)) {}  // NOLINT
  SharedName(const char* s) : text_(&internedName(s ? std::string_view(s) : std::string_view())) {}  // NOLINT
  SharedName& operator=(std::string_view s) {
    text_ = &internedName(s);
    return *this;
  }
  SharedName& operator=(const std::string& s) { return *this = std::string_view(s); }
  SharedName& operator=(const char* s) { return *this = (s ? std::string_view(s) : std::string_view()); }
  operator const std::string&() const { return *text_; }  // NOLINT
  const std::string& str() const { return *text_; }
  bool empty() const { return text_->empty(); }

 private:
  const std::string* text_;
};

}  // namespace qs::db
