#include "com/variant.h"

#include <cmath>
#include <ctime>

namespace qs::com {

Variant Variant::null() {
  Variant v;
  v.type_ = VT_NULL;
  return v;
}
Variant Variant::i2(std::int16_t x) {
  Variant v;
  v.type_ = VT_I2;
  v.int_ = x;
  return v;
}
Variant Variant::i4(std::int32_t x) {
  Variant v;
  v.type_ = VT_I4;
  v.int_ = x;
  return v;
}
Variant Variant::i8(std::int64_t x) {
  Variant v;
  v.type_ = VT_I8;
  v.int_ = x;
  return v;
}
Variant Variant::r4(float x) {
  Variant v;
  v.type_ = VT_R4;
  v.real_ = x;
  return v;
}
Variant Variant::r8(double x) {
  Variant v;
  v.type_ = VT_R8;
  v.real_ = x;
  return v;
}
Variant Variant::boolean(bool x) {
  Variant v;
  v.type_ = VT_BOOL;
  v.int_ = x ? kVariantTrue : kVariantFalse;
  return v;
}
Variant Variant::byte(std::uint8_t x) {
  Variant v;
  v.type_ = VT_UI1;
  v.int_ = x;
  return v;
}
Variant Variant::date(double x) {
  Variant v;
  v.type_ = VT_DATE;
  v.real_ = x;
  return v;
}
Variant Variant::string(std::string x) {
  Variant v;
  v.type_ = VT_BSTR;
  v.text_ = std::move(x);
  return v;
}
Variant Variant::array(SafeArray items) {
  Variant v;
  v.type_ = static_cast<VarType>(VT_ARRAY | VT_VARIANT);
  v.items_ = std::make_shared<SafeArray>(std::move(items));
  return v;
}

const SafeArray& Variant::items() const {
  static const SafeArray none;
  return items_ ? *items_ : none;
}

SafeArray* Variant::itemsToOverwrite() {
  return isArray() && items_ && items_.use_count() == 1 ? items_.get() : nullptr;
}

bool Variant::toDouble(double& out) const {
  switch (type_) {
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_BOOL:
      out = static_cast<double>(int_);
      return true;
    case VT_R4:
    case VT_R8:
    case VT_DATE:
      out = real_;
      return true;
    default:
      return false;
  }
}

bool Variant::toInt(std::int64_t& out) const {
  switch (type_) {
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_BOOL:
      out = int_;
      return true;
    case VT_R4:
    case VT_R8:
      if (!std::isfinite(real_)) return false;
      out = static_cast<std::int64_t>(real_);
      return true;
    default:
      return false;
  }
}

bool Variant::operator==(const Variant& o) const {
  if (type_ != o.type_) return false;
  if (isArray()) return items() == o.items();
  return int_ == o.int_ && (real_ == o.real_ || (std::isnan(real_) && std::isnan(o.real_))) && text_ == o.text_;
}

std::string formatDate(double date) {
  // Day 25569 is 1 January 1970.
  const double seconds = std::round((date - 25569.0) * 86400.0);
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[128];
  const size_t n = std::strftime(buf, sizeof buf, "%c", &tm);
  return std::string(buf, n);
}

}  // namespace qs::com
