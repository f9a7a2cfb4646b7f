// Shared helpers for the geometry tests: readable printing of points and
// vectors, and closeness assertions that report both values on failure.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "ge/ge.h"

inline void PrintTo(const AcGePoint2d& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ")";
}
inline void PrintTo(const AcGeVector2d& v, std::ostream* os) {
  *os << "<" << v.x << ", " << v.y << ">";
}
inline void PrintTo(const AcGePoint3d& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}
inline void PrintTo(const AcGeVector3d& v, std::ostream* os) {
  *os << "<" << v.x << ", " << v.y << ", " << v.z << ">";
}
inline void PrintTo(const AcGeMatrix3d& m, std::ostream* os) {
  for (const auto& row : m.entry)
    *os << "[" << row[0] << " " << row[1] << " " << row[2] << " " << row[3] << "]";
}

namespace getest {

// Loose enough for a few dozen floating-point operations on unit-sized data.
inline constexpr double kNear = 1e-9;

template <class T>
::testing::AssertionResult near(const T& actual, const T& expected, double tol = kNear) {
  if (actual.isEqualTo(expected, AcGeTol(tol, tol))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << ::testing::PrintToString(actual) << " differs from "
                                       << ::testing::PrintToString(expected);
}

}  // namespace getest
