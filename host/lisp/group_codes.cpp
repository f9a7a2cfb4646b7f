#include "lisp/group_codes.h"

#include <array>

#include "lisp/ads.h"

namespace qs::lisp {

namespace {

constexpr GroupValue kindOf(int code) {
  if (code == RTDXF0) return GroupValue::String;
  if (code < 0) return (code == -1 || code == -2) ? GroupValue::Ename : GroupValue::Unknown;
  if (code <= 9) return GroupValue::String;
  // X, Y and Z of a point travel as one point buffer under the X code; the
  // Y and Z codes stand alone only in files, where they are plain reals.
  if (code <= 18) return GroupValue::Point;
  if (code <= 37) return GroupValue::Real;
  if (code <= 59) return GroupValue::Real;
  if (code <= 79) return GroupValue::Int16;
  if (code <= 99) return GroupValue::Int32;
  if (code <= 105) return GroupValue::String;
  if (code <= 109) return GroupValue::Unknown;
  if (code <= 112) return GroupValue::Point;
  if (code <= 149) return GroupValue::Real;
  if (code <= 159) return GroupValue::Unknown;
  if (code <= 169) return GroupValue::Int64;
  if (code <= 179) return GroupValue::Int16;
  if (code <= 209) return GroupValue::Unknown;
  if (code == 210) return GroupValue::Point;
  if (code <= 239) return GroupValue::Real;
  if (code <= 269) return GroupValue::Unknown;
  if (code <= 289) return GroupValue::Int16;
  if (code <= 299) return GroupValue::Int16;  // booleans travel as small integers
  if (code <= 309) return GroupValue::String;
  if (code <= 319) return GroupValue::Binary;
  if (code <= 329) return GroupValue::String;  // handles
  if (code <= 369) return GroupValue::Ename;   // object ids
  if (code <= 389) return GroupValue::Int16;
  if (code <= 399) return GroupValue::Ename;
  if (code <= 409) return GroupValue::Int16;
  if (code <= 419) return GroupValue::String;
  if (code <= 429) return GroupValue::Int32;
  if (code <= 439) return GroupValue::String;
  if (code <= 449) return GroupValue::Int32;
  if (code <= 459) return GroupValue::Int32;
  if (code <= 469) return GroupValue::Real;
  if (code <= 479) return GroupValue::String;
  if (code <= 481) return GroupValue::Ename;
  if (code <= 998) return GroupValue::Unknown;
  if (code == 999) return GroupValue::String;
  if (code == 1004) return GroupValue::Binary;
  if (code <= 1009) return GroupValue::String;
  if (code <= 1013) return GroupValue::Point;
  if (code <= 1019) return GroupValue::Unknown;
  if (code <= 1039) return GroupValue::Unknown;
  if (code <= 1042) return GroupValue::Real;
  if (code == 1070) return GroupValue::Int16;
  if (code == 1071) return GroupValue::Int32;
  return GroupValue::Unknown;
}

// The usual codes looked up rather than searched for: a drawing file asks
// for the kind of every value it holds, several times.
constexpr int kTabled = 1072;
constexpr std::array<GroupValue, kTabled> kKinds = []() {
  std::array<GroupValue, kTabled> kinds{};
  for (int code = 0; code < kTabled; ++code) kinds[static_cast<size_t>(code)] = kindOf(code);
  return kinds;
}();

}  // namespace

GroupValue groupValueKind(int code) {
  if (code >= 0 && code < kTabled) return kKinds[static_cast<size_t>(code)];
  return kindOf(code);
}

}  // namespace qs::lisp
