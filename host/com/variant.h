// Values that cross the component boundary (the project database component
// hands rows back as these): a tagged value with the automation value kinds
// the module reads, and one-dimensional arrays of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qs::com {

// Value kinds, numbered as automation values are, so stored numbers stay
// meaningful to anyone who reads them.
enum VarType : std::uint16_t {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UI1 = 17,
  VT_I8 = 20,
  VT_ARRAY = 0x2000,
};

class Variant;
using SafeArray = std::vector<Variant>;

// Booleans are stored as -1 (true) and 0 (false).
constexpr std::int16_t kVariantTrue = -1;
constexpr std::int16_t kVariantFalse = 0;

class Variant {
 public:
  Variant() = default;
  static Variant null();
  static Variant i2(std::int16_t v);
  static Variant i4(std::int32_t v);
  static Variant i8(std::int64_t v);
  static Variant r4(float v);
  static Variant r8(double v);
  static Variant boolean(bool v);
  static Variant byte(std::uint8_t v);
  // Days since 30 December 1899, fraction = time of day.
  static Variant date(double v);
  static Variant string(std::string v);
  static Variant array(SafeArray items);

  VarType type() const { return type_; }
  bool isEmpty() const { return type_ == VT_EMPTY; }
  bool isNull() const { return type_ == VT_NULL; }
  bool isArray() const { return type_ == (VT_ARRAY | VT_VARIANT); }

  std::int64_t integer() const { return int_; }  // I2, I4, I8, UI1, BOOL (-1/0)
  double real() const { return real_; }          // R4, R8, DATE
  const std::string& text() const { return text_; }
  const SafeArray& items() const;
  // The items of an array for writing in place, so that a producer of many
  // rows can refill one array instead of building a new one per row. Null
  // unless this is an array that no other Variant shares: copies of an
  // array share its items, and what a copy holds never changes under it.
  SafeArray* itemsToOverwrite();

  // Converts any numeric kind; false for text, null, empty and arrays.
  bool toDouble(double& out) const;
  bool toInt(std::int64_t& out) const;

  bool operator==(const Variant& o) const;
  bool operator!=(const Variant& o) const { return !(*this == o); }

 private:
  VarType type_ = VT_EMPTY;
  std::int64_t int_ = 0;
  double real_ = 0.0;
  std::string text_;
  std::shared_ptr<SafeArray> items_;
};

// The date-and-time text of a date value in the user's locale (strftime's %c).
std::string formatDate(double date);

}  // namespace qs::com
