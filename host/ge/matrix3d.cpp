#include "ge/matrix3d.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ge/line.h"
#include "ge/plane.h"

namespace {

AcGeVector3d column(const AcGeMatrix3d& m, unsigned c) {
  return {m.entry[0][c], m.entry[1][c], m.entry[2][c]};
}

void setColumn(AcGeMatrix3d& m, unsigned c, const AcGeVector3d& v) {
  m.entry[0][c] = v.x;
  m.entry[1][c] = v.y;
  m.entry[2][c] = v.z;
}

bool isAffine(const AcGeMatrix3d& m) {
  return m.entry[3][0] == 0.0 && m.entry[3][1] == 0.0 && m.entry[3][2] == 0.0 &&
         m.entry[3][3] == 1.0;
}

double det3(const AcGeVector3d& a, const AcGeVector3d& b, const AcGeVector3d& c) {
  return a.crossProduct(b).dotProduct(c);
}

// Sets the linear part to the outer product form  a*I + b*n*n^T + c*[n]x,
// the shape shared by rotations and reflections; n must be a unit vector.
void setLinear(AcGeMatrix3d& m, double a, double b, double c, const AcGeVector3d& n) {
  const double v[3] = {n.x, n.y, n.z};
  for (unsigned r = 0; r < 3; ++r) {
    for (unsigned k = 0; k < 3; ++k) m.entry[r][k] = (r == k ? a : 0.0) + b * v[r] * v[k];
  }
  m.entry[0][1] -= c * n.z;
  m.entry[0][2] += c * n.y;
  m.entry[1][0] += c * n.z;
  m.entry[1][2] -= c * n.x;
  m.entry[2][0] -= c * n.y;
  m.entry[2][1] += c * n.x;
}

// Chooses the translation that keeps `fixed` where it is.
void fixPoint(AcGeMatrix3d& m, const AcGePoint3d& fixed) {
  m.setTranslation(AcGeVector3d::kIdentity);
  m.setTranslation(fixed - m * fixed);
}

}  // namespace

namespace qs::ge {

void arbitraryAxes(const AcGeVector3d& normal, AcGeVector3d& xAxis, AcGeVector3d& yAxis) {
  // Below this, the normal is taken to be so close to world z that crossing
  // with world z would give a poorly defined x axis; world y is used instead.
  constexpr double kLimit = 1.0 / 64.0;
  const AcGeVector3d n = normal.normal();
  const AcGeVector3d& w = std::abs(n.x) < kLimit && std::abs(n.y) < kLimit ? AcGeVector3d::kYAxis
                                                                           : AcGeVector3d::kZAxis;
  xAxis = w.crossProduct(n).normal();
  yAxis = n.crossProduct(xAxis).normal();
}

}  // namespace qs::ge

AcGeMatrix3d AcGeMatrix3d::operator*(const AcGeMatrix3d& m) const {
  AcGeMatrix3d r;
  for (unsigned i = 0; i < 4; ++i) {
    for (unsigned j = 0; j < 4; ++j) {
      double s = 0.0;
      for (unsigned k = 0; k < 4; ++k) s += entry[i][k] * m.entry[k][j];
      r.entry[i][j] = s;
    }
  }
  return r;
}

AcGeMatrix3d& AcGeMatrix3d::operator*=(const AcGeMatrix3d& m) { return *this = *this * m; }

AcGeMatrix3d& AcGeMatrix3d::setToIdentity() { return *this = kIdentity; }

AcGeMatrix3d& AcGeMatrix3d::setToProduct(const AcGeMatrix3d& a, const AcGeMatrix3d& b) {
  return *this = a * b;
}

AcGeMatrix3d& AcGeMatrix3d::preMultBy(const AcGeMatrix3d& m) { return *this = m * *this; }

AcGeMatrix3d& AcGeMatrix3d::postMultBy(const AcGeMatrix3d& m) { return *this = *this * m; }

AcGeMatrix3d& AcGeMatrix3d::setToTranslation(const AcGeVector3d& v) {
  setToIdentity();
  return setTranslation(v);
}

AcGeMatrix3d& AcGeMatrix3d::setToRotation(double angle, const AcGeVector3d& axis,
                                          const AcGePoint3d& center) {
  setToIdentity();
  const double c = std::cos(angle);
  setLinear(*this, c, 1.0 - c, std::sin(angle), axis.normal());
  fixPoint(*this, center);
  return *this;
}

AcGeMatrix3d& AcGeMatrix3d::setToScaling(double scale, const AcGePoint3d& center) {
  setToIdentity();
  for (unsigned i = 0; i < 3; ++i) entry[i][i] = scale;
  fixPoint(*this, center);
  return *this;
}

AcGeMatrix3d& AcGeMatrix3d::setToMirroring(const AcGePlane& plane) {
  return setToMirroring(plane.pointOnPlane(), plane.normal());
}

AcGeMatrix3d& AcGeMatrix3d::setToMirroring(const AcGePoint3d& pointOnPlane,
                                           const AcGeVector3d& normal) {
  setToIdentity();
  setLinear(*this, 1.0, -2.0, 0.0, normal.normal());
  fixPoint(*this, pointOnPlane);
  return *this;
}

AcGeMatrix3d& AcGeMatrix3d::setToMirroring(const AcGePoint3d& center) {
  setToScaling(-1.0, center);
  return *this;
}

AcGeMatrix3d& AcGeMatrix3d::setToMirroring(const AcGeLine3d& line) {
  setToIdentity();
  setLinear(*this, -1.0, 2.0, 0.0, line.direction());
  fixPoint(*this, line.pointOnLine());
  return *this;
}

AcGeMatrix3d& AcGeMatrix3d::setCoordSystem(const AcGePoint3d& origin, const AcGeVector3d& xAxis,
                                           const AcGeVector3d& yAxis, const AcGeVector3d& zAxis) {
  setToIdentity();
  setColumn(*this, 0, xAxis);
  setColumn(*this, 1, yAxis);
  setColumn(*this, 2, zAxis);
  return setTranslation(origin.asVector());
}

AcGeMatrix3d& AcGeMatrix3d::setToAlignCoordSys(
    const AcGePoint3d& fromOrigin, const AcGeVector3d& fromXAxis, const AcGeVector3d& fromYAxis,
    const AcGeVector3d& fromZAxis, const AcGePoint3d& toOrigin, const AcGeVector3d& toXAxis,
    const AcGeVector3d& toYAxis, const AcGeVector3d& toZAxis) {
  AcGeMatrix3d from;
  from.setCoordSystem(fromOrigin, fromXAxis, fromYAxis, fromZAxis);
  AcGeMatrix3d to;
  to.setCoordSystem(toOrigin, toXAxis, toYAxis, toZAxis);
  return *this = to * from.inverse();
}

AcGeMatrix3d& AcGeMatrix3d::setToPlaneToWorld(const AcGeVector3d& normal) {
  AcGeVector3d xAxis;
  AcGeVector3d yAxis;
  qs::ge::arbitraryAxes(normal, xAxis, yAxis);
  return setCoordSystem(AcGePoint3d::kOrigin, xAxis, yAxis, normal.normal());
}

AcGeMatrix3d& AcGeMatrix3d::setToPlaneToWorld(const AcGePlane& plane) {
  setToPlaneToWorld(plane.normal());
  return setTranslation(plane.pointOnPlane().asVector());
}

AcGeMatrix3d& AcGeMatrix3d::setToWorldToPlane(const AcGeVector3d& normal) {
  // The plane axes are orthonormal, so the inverse is the transpose.
  return setToPlaneToWorld(normal).transposeIt();
}

AcGeMatrix3d& AcGeMatrix3d::setToWorldToPlane(const AcGePlane& plane) {
  return setToPlaneToWorld(plane).invert();
}

AcGeMatrix3d& AcGeMatrix3d::setTranslation(const AcGeVector3d& v) {
  setColumn(*this, 3, v);
  return *this;
}

void AcGeMatrix3d::getCoordSystem(AcGePoint3d& origin, AcGeVector3d& xAxis, AcGeVector3d& yAxis,
                                  AcGeVector3d& zAxis) const {
  origin = column(*this, 3).asPoint();
  xAxis = column(*this, 0);
  yAxis = column(*this, 1);
  zAxis = column(*this, 2);
}

AcGeVector3d AcGeMatrix3d::getTranslation() const { return column(*this, 3); }

AcGeMatrix3d AcGeMatrix3d::inverse() const {
  AcGeMatrix3d result;
  return inverse(result) ? result : *this;
}

bool AcGeMatrix3d::inverse(AcGeMatrix3d& result, const AcGeTol& tol) const {
  if (isSingular(tol)) return false;
  // Gauss-Jordan elimination with partial pivoting on [this | identity].
  double a[4][4];
  std::copy(&entry[0][0], &entry[0][0] + 16, &a[0][0]);
  AcGeMatrix3d inv;
  for (unsigned col = 0; col < 4; ++col) {
    unsigned pivot = col;
    for (unsigned r = col + 1; r < 4; ++r) {
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    }
    if (a[pivot][col] == 0.0) return false;
    std::swap(a[pivot], a[col]);
    std::swap(inv.entry[pivot], inv.entry[col]);
    const double p = a[col][col];
    for (unsigned k = 0; k < 4; ++k) {
      a[col][k] /= p;
      inv.entry[col][k] /= p;
    }
    for (unsigned r = 0; r < 4; ++r) {
      if (r == col || a[r][col] == 0.0) continue;
      const double f = a[r][col];
      for (unsigned k = 0; k < 4; ++k) {
        a[r][k] -= f * a[col][k];
        inv.entry[r][k] -= f * inv.entry[col][k];
      }
    }
  }
  result = inv;
  return true;
}

AcGeMatrix3d& AcGeMatrix3d::invert() { return *this = inverse(); }

AcGeMatrix3d AcGeMatrix3d::transpose() const {
  AcGeMatrix3d t = *this;
  return t.transposeIt();
}

AcGeMatrix3d& AcGeMatrix3d::transposeIt() {
  for (unsigned i = 0; i < 4; ++i) {
    for (unsigned j = i + 1; j < 4; ++j) std::swap(entry[i][j], entry[j][i]);
  }
  return *this;
}

double AcGeMatrix3d::det() const {
  if (isAffine(*this)) return det3(column(*this, 0), column(*this, 1), column(*this, 2));
  // Expansion along the last row with 3x3 minors.
  double d = 0.0;
  for (unsigned c = 0; c < 4; ++c) {
    AcGeVector3d minor[3];
    unsigned m = 0;
    for (unsigned k = 0; k < 4; ++k) {
      if (k != c) minor[m++] = column(*this, k);
    }
    const double sign = (3 + c) % 2 == 0 ? 1.0 : -1.0;
    d += sign * entry[3][c] * det3(minor[0], minor[1], minor[2]);
  }
  return d;
}

bool AcGeMatrix3d::isSingular(const AcGeTol& tol) const {
  // |det| never exceeds the product of the column lengths; their ratio is a
  // scale-free measure of how close the columns are to being dependent.
  double bound = 1.0;
  const unsigned n = isAffine(*this) ? 3 : 4;
  for (unsigned c = 0; c < n; ++c) {
    double s = 0.0;
    for (unsigned r = 0; r < n; ++r) s += entry[r][c] * entry[r][c];
    bound *= std::sqrt(s);
  }
  return bound == 0.0 || std::abs(det()) <= tol.equalVector() * bound;
}

bool AcGeMatrix3d::isUniScaledOrtho(const AcGeTol& tol) const {
  const AcGeVector3d axes[3] = {column(*this, 0), column(*this, 1), column(*this, 2)};
  const double len = axes[0].length();
  if (len <= tol.equalVector()) return false;
  for (unsigned i = 0; i < 3; ++i) {
    if (std::abs(axes[i].length() - len) > tol.equalVector() * len) return false;
    const AcGeVector3d& next = axes[(i + 1) % 3];
    if (std::abs(axes[i].dotProduct(next)) > tol.equalVector() * len * len) return false;
  }
  return true;
}

double AcGeMatrix3d::scale() const {
  return std::max(
      {column(*this, 0).length(), column(*this, 1).length(), column(*this, 2).length()});
}

bool AcGeMatrix3d::isEqualTo(const AcGeMatrix3d& m, const AcGeTol& tol) const {
  for (unsigned r = 0; r < 4; ++r) {
    for (unsigned c = 0; c < 4; ++c) {
      const double limit = c == 3 && r != 3 ? tol.equalPoint() : tol.equalVector();
      if (std::abs(entry[r][c] - m.entry[r][c]) > limit) return false;
    }
  }
  return true;
}

AcGeMatrix3d AcGeMatrix3d::translation(const AcGeVector3d& v) {
  return AcGeMatrix3d().setToTranslation(v);
}

AcGeMatrix3d AcGeMatrix3d::rotation(double angle, const AcGeVector3d& axis,
                                    const AcGePoint3d& center) {
  return AcGeMatrix3d().setToRotation(angle, axis, center);
}

AcGeMatrix3d AcGeMatrix3d::scaling(double scale, const AcGePoint3d& center) {
  return AcGeMatrix3d().setToScaling(scale, center);
}

AcGeMatrix3d AcGeMatrix3d::mirroring(const AcGePlane& plane) {
  return AcGeMatrix3d().setToMirroring(plane);
}

AcGeMatrix3d AcGeMatrix3d::mirroring(const AcGePoint3d& pointOnPlane, const AcGeVector3d& normal) {
  return AcGeMatrix3d().setToMirroring(pointOnPlane, normal);
}

AcGeMatrix3d AcGeMatrix3d::mirroring(const AcGePoint3d& center) {
  return AcGeMatrix3d().setToMirroring(center);
}

AcGeMatrix3d AcGeMatrix3d::mirroring(const AcGeLine3d& line) {
  return AcGeMatrix3d().setToMirroring(line);
}

AcGeMatrix3d AcGeMatrix3d::alignCoordSys(const AcGePoint3d& fromOrigin,
                                         const AcGeVector3d& fromXAxis,
                                         const AcGeVector3d& fromYAxis,
                                         const AcGeVector3d& fromZAxis, const AcGePoint3d& toOrigin,
                                         const AcGeVector3d& toXAxis, const AcGeVector3d& toYAxis,
                                         const AcGeVector3d& toZAxis) {
  return AcGeMatrix3d().setToAlignCoordSys(fromOrigin, fromXAxis, fromYAxis, fromZAxis, toOrigin,
                                           toXAxis, toYAxis, toZAxis);
}

AcGeMatrix3d AcGeMatrix3d::planeToWorld(const AcGeVector3d& normal) {
  return AcGeMatrix3d().setToPlaneToWorld(normal);
}

AcGeMatrix3d AcGeMatrix3d::planeToWorld(const AcGePlane& plane) {
  return AcGeMatrix3d().setToPlaneToWorld(plane);
}

AcGeMatrix3d AcGeMatrix3d::worldToPlane(const AcGeVector3d& normal) {
  return AcGeMatrix3d().setToWorldToPlane(normal);
}

AcGeMatrix3d AcGeMatrix3d::worldToPlane(const AcGePlane& plane) {
  return AcGeMatrix3d().setToWorldToPlane(plane);
}

AcGePoint3d operator*(const AcGeMatrix3d& m, const AcGePoint3d& p) {
  const auto& e = m.entry;
  AcGePoint3d r(e[0][0] * p.x + e[0][1] * p.y + e[0][2] * p.z + e[0][3],
                e[1][0] * p.x + e[1][1] * p.y + e[1][2] * p.z + e[1][3],
                e[2][0] * p.x + e[2][1] * p.y + e[2][2] * p.z + e[2][3]);
  const double w = e[3][0] * p.x + e[3][1] * p.y + e[3][2] * p.z + e[3][3];
  if (w != 1.0 && w != 0.0) r /= w;
  return r;
}

AcGeVector3d operator*(const AcGeMatrix3d& m, const AcGeVector3d& v) {
  const auto& e = m.entry;
  return {e[0][0] * v.x + e[0][1] * v.y + e[0][2] * v.z,
          e[1][0] * v.x + e[1][1] * v.y + e[1][2] * v.z,
          e[2][0] * v.x + e[2][1] * v.y + e[2][2] * v.z};
}
