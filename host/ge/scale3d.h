// Scale factors along X, Y and Z (block references, arrowheads).
#pragma once

#include <cmath>

#include "ge/matrix3d.h"

class AcGeScale3d {
 public:
  AcGeScale3d() = default;
  explicit AcGeScale3d(double s) : sx(s), sy(s), sz(s) {}
  AcGeScale3d(double x, double y, double z) : sx(x), sy(y), sz(z) {}
  static const AcGeScale3d kIdentity;

  double operator[](int i) const { return i == 0 ? sx : (i == 1 ? sy : sz); }
  AcGeScale3d operator*(double f) const { return {sx * f, sy * f, sz * f}; }
  AcGeScale3d operator*(const AcGeScale3d& o) const { return {sx * o.sx, sy * o.sy, sz * o.sz}; }
  bool operator==(const AcGeScale3d& o) const { return sx == o.sx && sy == o.sy && sz == o.sz; }
  bool operator!=(const AcGeScale3d& o) const { return !(*this == o); }
  bool isEqualTo(const AcGeScale3d& o, double tol = 1e-10) const {
    return std::abs(sx - o.sx) <= tol && std::abs(sy - o.sy) <= tol && std::abs(sz - o.sz) <= tol;
  }
  // The scaling matrix about the origin.
  AcGeMatrix3d matrix() const {
    AcGeMatrix3d m;
    m.entry[0][0] = sx;
    m.entry[1][1] = sy;
    m.entry[2][2] = sz;
    return m;
  }

  double sx = 1.0;
  double sy = 1.0;
  double sz = 1.0;
};

inline const AcGeScale3d AcGeScale3d::kIdentity{1.0, 1.0, 1.0};
