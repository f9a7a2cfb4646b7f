/*
 * Converts between resbuf values and DXF items, which are pairs of a group code and its text.
 * DxfItemFiler holds a list of such items, and readResBuf walks it with pos_. Each item's text is
 * turned into the resbuf field that its code's kind selects: a point takes up to three items,
 * binary takes a hex pair per byte, and an ename is a handle looked up in the database. The
 * writeItem overloads append items formatted so they read back to the same values, while
 * pushBackItem and atSubclassData move pos_ back or forward. DxfValue wraps one resbuf read from
 * any filer and gives typed views of it.
 */
#include "db/dxf_items.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "db/db_slot.h"
#include "lisp/group_codes.h"

namespace qs::db {

using lisp::GroupValue;
using lisp::groupValueKind;

// Writes the shortest round-trip form from std::to_chars, with no terminator, and returns its end.
// The 'n' test covers "inf" and "nan". For example, 1.0 becomes "1" and then "1.0"; 0.25 and 1e+20
// are left as they are.
char* formatDxfReal(double v, char* out) {
  // Stopping two chars short of kDxfRealChars leaves room for the ".0" appended below.
  char* end = std::to_chars(out, out + kDxfRealChars - 2, v).ptr;
  // A real stays recognisable as one: "1" would read back as an integer.
  for (const char* p = out; p != end; ++p) {
    if (*p == '.' || *p == 'e' || *p == 'E' || *p == 'n') return end;
  }
  *end++ = '.';
  *end++ = '0';
  return end;
}

std::string formatDxfReal(double v) {
  char buf[kDxfRealChars];
  return std::string(buf, formatDxfReal(v, buf));
}

// Tells whether code is the k-th coordinate after head. For example, with head 10, k=1 needs 20
// and k=2 needs 30. The code's kind must also be point, real or unknown.
bool isPointCoordinate(int head, int code, int k) {
  if (code != head + 10 * k) return false;
  const GroupValue kind = groupValueKind(code);
  return kind == GroupValue::Point || kind == GroupValue::Real || kind == GroupValue::Unknown;
}

// Frees by the kind of restype: strings from newString and binary buffers are new[] arrays.
// Zeroing resval afterwards makes a second call delete only null pointers.
void freeResbufValue(resbuf& rb) {
  switch (groupValueKind(rb.restype)) {
    case GroupValue::String: delete[] rb.resval.rstring; break;
    case GroupValue::Binary: delete[] rb.resval.rbinary.buf; break;
    default: break;
  }
  rb.resval = ads_u_val{};
}

// --- DxfValue ---------------------------------------------------------------------

Acad::ErrorStatus DxfValue::read(AcDbDxfFiler* filer) {
  clear();
  // Reset before the filer fills it, so a read that fails without setting the code leaves 0 rather
  // than the previous code.
  rb_.restype = 0;
  return filer->readResBuf(&rb_);
}

std::string DxfValue::text() const {
  // Empty for any non-string kind and for a null string.
  if (groupValueKind(rb_.restype) != GroupValue::String || rb_.resval.rstring == nullptr) return {};
  return rb_.resval.rstring;
}

// Widens each numeric kind; a point gives its x, and any other kind gives 0.0.
double DxfValue::real() const {
  switch (groupValueKind(rb_.restype)) {
    case GroupValue::Real: return rb_.resval.rreal;
    case GroupValue::Point: return rb_.resval.rpoint[0];
    case GroupValue::Int16: return rb_.resval.rint;
    case GroupValue::Int32: return rb_.resval.rlong;
    case GroupValue::Int64: return static_cast<double>(rb_.resval.rlname[0]);
    default: return 0.0;
  }
}

// A real is truncated toward zero (2.9 gives 2, -2.9 gives -2), and a 64-bit value is narrowed to
// int.
int DxfValue::integer() const {
  switch (groupValueKind(rb_.restype)) {
    case GroupValue::Int16: return rb_.resval.rint;
    case GroupValue::Int32: return rb_.resval.rlong;
    case GroupValue::Int64: return static_cast<int>(rb_.resval.rlname[0]);
    case GroupValue::Real: return static_cast<int>(rb_.resval.rreal);
    default: return 0;
  }
}

// Only a point-kind value has coordinates; anything else gives the default point.
AcGePoint3d DxfValue::point() const {
  if (groupValueKind(rb_.restype) != GroupValue::Point) return AcGePoint3d();
  return {rb_.resval.rpoint[0], rb_.resval.rpoint[1], rb_.resval.rpoint[2]};
}

// The id stays null unless the value is an ename.
AcDbObjectId DxfValue::id() const {
  AcDbObjectId id;
  if (groupValueKind(rb_.restype) == GroupValue::Ename) acdbGetObjectId(id, rb_.resval.rlname);
  return id;
}

std::string DxfValue::binary() const {
  if (groupValueKind(rb_.restype) != GroupValue::Binary || rb_.resval.rbinary.buf == nullptr) return {};
  // Uses clen rather than a terminator, so the bytes may contain zeros.
  return std::string(rb_.resval.rbinary.buf, static_cast<size_t>(rb_.resval.rbinary.clen));
}

// --- DxfItemFiler ---------------------------------------------------------------------

DxfItemFiler::DxfItemFiler(AcDbDatabase* db, AcDb::FilerType type) : db_(db), type_(type) {}

// A filer built with items is one to read from; pos_ starts at the first item.
DxfItemFiler::DxfItemFiler(AcDbDatabase* db, DxfItems items, AcDb::FilerType type)
    : db_(db), type_(type), items_(std::move(items)) {}

namespace {

// Only blanks may follow a number.
bool blanksFrom(const char* p, const char* end) {
  while (p != end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
  return p == end;
}

// Plain decimal text (the form files carry) is converted without the C
// library, to the same correctly rounded double; anything else (a sign "+",
// leading blanks, hexadecimal, out of range) goes the library's way.
bool parseReal(const std::string& text, double& out) {
  const char* const first = text.data();
  const char* const last = first + text.size();
  // The fast path succeeds only if from_chars parses and nothing but blanks follows. " 2.5" fails
  // here because of its leading blank, then strtod accepts it; "2.5x" fails both ways.
  if (auto [end, ec] = std::from_chars(first, last, out); ec == std::errc() && blanksFrom(end, last)) return true;
  const char* s = text.c_str();
  char* end = nullptr;
  out = std::strtod(s, &end);
  // No digits at all means failure, though out has already been assigned by strtod.
  if (end == s) return false;
  while (*end == ' ' || *end == '\t' || *end == '\r') ++end;
  return *end == '\0';
}

bool parseInt(const std::string& text, long long& out) {
  const char* const first = text.data();
  const char* const last = first + text.size();
  // Same two steps as parseReal. from_chars rejects a leading '+', so "+7" is read by strtoll as
  // 7.
  if (auto [end, ec] = std::from_chars(first, last, out); ec == std::errc() && blanksFrom(end, last)) return true;
  const char* s = text.c_str();
  char* end = nullptr;
  out = std::strtoll(s, &end, 10);
  if (end == s) return false;
  while (*end == ' ' || *end == '\t' || *end == '\r') ++end;
  return *end == '\0';
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Gives two upper-case digits per byte, high nibble first; a byte 0x3F becomes "3F".
std::string hexOf(const void* bytes, size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<const unsigned char*>(bytes)[i];
    s.push_back(digits[b >> 4]);
    s.push_back(digits[b & 15]);
  }
  return s;
}

// Copies the terminator too; the array is new[] so that freeResbufValue can delete[] it.
char* newString(const std::string& s) {
  char* p = new char[s.size() + 1];
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

}  // namespace

Acad::ErrorStatus DxfItemFiler::readResBuf(resbuf* rb) {
  // At the end of the list this returns eEndOfObject and leaves rb untouched.
  if (pos_ >= items_.size()) return Acad::eEndOfObject;
  // Recorded before pos_ moves, so pushBackItem steps back over all the items a point consumed.
  lastItemStart_ = pos_;
  const DxfItem& item = items_[pos_++];
  rb->rbnext = nullptr;
  rb->restype = static_cast<short>(item.code);
  // Zeroed first, so fields a kind leaves unset, such as a missing z, read as 0.
  rb->resval = ads_u_val{};
  ads_u_val& v = rb->resval;
  switch (groupValueKind(item.code)) {
    case GroupValue::String: v.rstring = newString(item.value); return Acad::eOk;
    case GroupValue::Real: return parseReal(item.value, v.rreal) ? Acad::eOk : Acad::eInvalidInput;
    case GroupValue::Point: {
      // The x item, then the y and z items that follow it.
      bool ok = parseReal(item.value, v.rpoint[0]);
      // For items (10,"1"), (20,"2"), (30,"3"), this yields the point (1,2,3) with pos_ advanced
      // by three. The loop stops at the first code that does not fit, so a 30 with no 20 before it
      // is not taken.
      for (int k = 1; k <= 2 && pos_ < items_.size() && isPointCoordinate(item.code, items_[pos_].code, k); ++k) {
        // The parse comes before && ok, so later coordinates are still read and consumed after an
        // earlier one fails.
        ok = parseReal(items_[pos_].value, v.rpoint[k]) && ok;
        ++pos_;
      }
      return ok ? Acad::eOk : Acad::eInvalidInput;
    }
    case GroupValue::Int16: {
      long long n = 0;
      const bool ok = parseInt(item.value, n);
      // Truncated to 16 bits; "70000" reads as 4464.
      v.rint = static_cast<short>(n);
      return ok ? Acad::eOk : Acad::eInvalidInput;
    }
    case GroupValue::Int32: {
      long long n = 0;
      const bool ok = parseInt(item.value, n);
      v.rlong = static_cast<std::int32_t>(n);
      return ok ? Acad::eOk : Acad::eInvalidInput;
    }
    case GroupValue::Int64: {
      long long n = 0;
      const bool ok = parseInt(item.value, n);
      v.rlname[0] = n;
      return ok ? Acad::eOk : Acad::eInvalidInput;
    }
    case GroupValue::Ename: {
      // A zero or malformed handle, or having no database, leaves id null, and the resbuf gets a
      // null name.
      const AcDbHandle h(item.value.c_str());
      AcDbObjectId id;
      if (!h.isNull() && db_ != nullptr) db_->getAcDbObjectId(id, true, h);
      acdbGetAdsName(v.rlname, id);
      return Acad::eOk;
    }
    case GroupValue::Binary: {
      const std::string& hex = item.value;
      // clen is a short, so more than 32767 bytes cannot be held; an odd length cannot be whole
      // bytes.
      if (hex.size() % 2 != 0 || hex.size() / 2 > 32767) return Acad::eInvalidInput;
      const size_t n = hex.size() / 2;
      v.rbinary.clen = static_cast<short>(n);
      v.rbinary.buf = n > 0 ? new char[n] : nullptr;
      for (size_t i = 0; i < n; ++i) {
        const int hi = hexDigit(hex[2 * i]);
        const int lo = hexDigit(hex[2 * i + 1]);
        // A bad digit stops with the buffer already stored in rb, partly filled.
        if (hi < 0 || lo < 0) return Acad::eInvalidInput;
        v.rbinary.buf[i] = static_cast<char>((hi << 4) | lo);
      }
      return Acad::eOk;
    }
    case GroupValue::Unknown: break;
  }
  // The item is still consumed, so the next read moves on past it.
  return Acad::eInvalidDxfCode;
}

// Goes back only to the last item's start; a second call goes no further.
void DxfItemFiler::pushBackItem() { pos_ = lastItemStart_; }

// Searches forward from pos_ for a code-100 item whose text matches exactly, with case counting.
// On a match the next read starts just after it; with no match pos_ is unchanged.
bool DxfItemFiler::atSubclassData(const char* subClassName) {
  for (size_t i = pos_; i < items_.size(); ++i) {
    if (items_[i].code == 100 && items_[i].value == subClassName) {
      lastItemStart_ = i;
      pos_ = i + 1;
      return true;
    }
  }
  return false;
}

Acad::ErrorStatus DxfItemFiler::writeItem(int code, const char* value) {
  // A null value becomes an empty item, so the code is still written.
  items_.push_back({code, value ? value : ""});
  return Acad::eOk;
}

Acad::ErrorStatus DxfItemFiler::writeItem(int code, double value) {
  items_.push_back({code, formatDxfReal(value)});
  return Acad::eOk;
}

Acad::ErrorStatus DxfItemFiler::writeItem(int code, int value) {
  // 16-bit codes carry 16-bit values: the value is written as the reader
  // will see it.
  if (groupValueKind(code) == GroupValue::Int16) value = static_cast<short>(value);
  items_.push_back({code, std::to_string(value)});
  return Acad::eOk;
}

// x, y and z go under code, code+10 and code+20, the layout readResBuf gathers back into one
// point.
Acad::ErrorStatus DxfItemFiler::writeItem(int code, const AcGePoint3d& value) {
  items_.push_back({code, formatDxfReal(value.x)});
  items_.push_back({code + 10, formatDxfReal(value.y)});
  items_.push_back({code + 20, formatDxfReal(value.z)});
  return Acad::eOk;
}

// Only two items are written; read back, the point has z = 0.
Acad::ErrorStatus DxfItemFiler::writeItem(int code, const AcGePoint2d& value) {
  items_.push_back({code, formatDxfReal(value.x)});
  items_.push_back({code + 10, formatDxfReal(value.y)});
  return Acad::eOk;
}

Acad::ErrorStatus DxfItemFiler::writeItem(int code, const AcGeVector3d& value) {
  return writeItem(code, AcGePoint3d(value.x, value.y, value.z));
}

// An id is written only when it is valid, not erased and in the filer's database; with no
// database, any database counts.
bool fileHolds(const AcDbObjectId& id, const AcDbDatabase* db) {
  return id.isValid() && !id.isErased() && (db == nullptr || id.database() == db);
}

Acad::ErrorStatus DxfItemFiler::writeItem(int code, const AcDbObjectId& id) {
  // Any other id is written as "0", the text of the null handle.
  items_.push_back({code, fileHolds(id, db_) ? id.handle().text() : "0"});
  return Acad::eOk;
}

Acad::ErrorStatus DxfItemFiler::writeBool(int code, bool value) {
  items_.push_back({code, value ? "1" : "0"});
  return Acad::eOk;
}

Acad::ErrorStatus DxfItemFiler::writeBinaryChunk(int code, const void* bytes, Adesk::UInt32 size) {
  // Drawing files keep binary lines to 127 bytes; longer data is several items.
  constexpr Adesk::UInt32 kLine = 127;
  // Empty data still gives one item, so the code appears.
  if (size == 0) items_.push_back({code, ""});
  for (Adesk::UInt32 at = 0; at < size; at += kLine) {
    // For example, 300 bytes become items of 127, 127 and 46 bytes.
    items_.push_back({code, hexOf(static_cast<const char*>(bytes) + at, std::min(kLine, size - at))});
  }
  return Acad::eOk;
}

// A result buffer written as the items of its group code's kind, through
// any filer's own writers.
Acad::ErrorStatus writeResBufItem(AcDbDxfFiler& filer, const resbuf& rb) {
  // RTDXF0 is the resbuf form of code 0, so it is written as 0.
  const int code = rb.restype == RTDXF0 ? 0 : rb.restype;
  const ads_u_val& v = rb.resval;
  switch (groupValueKind(code)) {
    case GroupValue::String: return filer.writeItem(code, v.rstring ? v.rstring : "");
    case GroupValue::Real: return filer.writeItem(code, v.rreal);
    case GroupValue::Point: return filer.writeItem(code, AcGePoint3d(v.rpoint[0], v.rpoint[1], v.rpoint[2]));
    case GroupValue::Int16: return filer.writeItem(code, static_cast<int>(v.rint));
    case GroupValue::Int32: return filer.writeItem(code, static_cast<int>(v.rlong));
    // Passed as decimal text through the string writer; on reading, parseInt turns it back into
    // the 64-bit value.
    case GroupValue::Int64: return filer.writeItem(code, std::to_string(v.rlname[0]).c_str());
    case GroupValue::Ename: {
      AcDbObjectId id;
      acdbGetObjectId(id, v.rlname);
      return filer.writeItem(code, id);
    }
    case GroupValue::Binary:
      return filer.writeBinaryChunk(code, v.rbinary.buf,
                                    static_cast<Adesk::UInt32>(v.rbinary.clen > 0 ? v.rbinary.clen : 0));
    case GroupValue::Unknown: break;
  }
  return Acad::eInvalidResBuf;
}

// Shares writeResBufItem with other filers, so a resbuf comes out the same whichever filer writes
// it.
Acad::ErrorStatus DxfItemFiler::writeResBuf(const resbuf& rb) { return writeResBufItem(*this, rb); }

}  // namespace qs::db
