#include "ge/matrix2d.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ge/line.h"

namespace {

AcGeVector2d column(const AcGeMatrix2d& m, unsigned c) { return {m.entry[0][c], m.entry[1][c]}; }

void setColumn(AcGeMatrix2d& m, unsigned c, const AcGeVector2d& v) {
  m.entry[0][c] = v.x;
  m.entry[1][c] = v.y;
}

bool isAffine(const AcGeMatrix2d& m) {
  return m.entry[2][0] == 0.0 && m.entry[2][1] == 0.0 && m.entry[2][2] == 1.0;
}

void fixPoint(AcGeMatrix2d& m, const AcGePoint2d& fixed) {
  m.setTranslation(AcGeVector2d::kIdentity);
  m.setTranslation(fixed - m * fixed);
}

}  // namespace

AcGeMatrix2d AcGeMatrix2d::operator*(const AcGeMatrix2d& m) const {
  AcGeMatrix2d r;
  for (unsigned i = 0; i < 3; ++i) {
    for (unsigned j = 0; j < 3; ++j) {
      double s = 0.0;
      for (unsigned k = 0; k < 3; ++k) s += entry[i][k] * m.entry[k][j];
      r.entry[i][j] = s;
    }
  }
  return r;
}

AcGeMatrix2d& AcGeMatrix2d::operator*=(const AcGeMatrix2d& m) { return *this = *this * m; }

AcGeMatrix2d& AcGeMatrix2d::setToIdentity() { return *this = kIdentity; }

AcGeMatrix2d& AcGeMatrix2d::setToProduct(const AcGeMatrix2d& a, const AcGeMatrix2d& b) {
  return *this = a * b;
}

AcGeMatrix2d& AcGeMatrix2d::preMultBy(const AcGeMatrix2d& m) { return *this = m * *this; }

AcGeMatrix2d& AcGeMatrix2d::postMultBy(const AcGeMatrix2d& m) { return *this = *this * m; }

AcGeMatrix2d& AcGeMatrix2d::setToTranslation(const AcGeVector2d& v) {
  setToIdentity();
  return setTranslation(v);
}

AcGeMatrix2d& AcGeMatrix2d::setToRotation(double angle, const AcGePoint2d& center) {
  setToIdentity();
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  entry[0][0] = c;
  entry[0][1] = -s;
  entry[1][0] = s;
  entry[1][1] = c;
  fixPoint(*this, center);
  return *this;
}

AcGeMatrix2d& AcGeMatrix2d::setToScaling(double scale, const AcGePoint2d& center) {
  setToIdentity();
  entry[0][0] = scale;
  entry[1][1] = scale;
  fixPoint(*this, center);
  return *this;
}

AcGeMatrix2d& AcGeMatrix2d::setToMirroring(const AcGePoint2d& center) {
  return setToScaling(-1.0, center);
}

AcGeMatrix2d& AcGeMatrix2d::setToMirroring(const AcGeLine2d& line) {
  return setToMirroring(line.pointOnLine(), line.direction());
}

AcGeMatrix2d& AcGeMatrix2d::setToMirroring(const AcGePoint2d& pointOnLine,
                                           const AcGeVector2d& direction) {
  // 2*d*d^T - I keeps the direction and reverses its perpendicular.
  const AcGeVector2d d = direction.normal();
  setToIdentity();
  entry[0][0] = 2.0 * d.x * d.x - 1.0;
  entry[0][1] = 2.0 * d.x * d.y;
  entry[1][0] = 2.0 * d.x * d.y;
  entry[1][1] = 2.0 * d.y * d.y - 1.0;
  fixPoint(*this, pointOnLine);
  return *this;
}

AcGeMatrix2d& AcGeMatrix2d::setCoordSystem(const AcGePoint2d& origin, const AcGeVector2d& xAxis,
                                           const AcGeVector2d& yAxis) {
  setToIdentity();
  setColumn(*this, 0, xAxis);
  setColumn(*this, 1, yAxis);
  return setTranslation(origin.asVector());
}

AcGeMatrix2d& AcGeMatrix2d::setToAlignCoordSys(
    const AcGePoint2d& fromOrigin, const AcGeVector2d& fromXAxis, const AcGeVector2d& fromYAxis,
    const AcGePoint2d& toOrigin, const AcGeVector2d& toXAxis, const AcGeVector2d& toYAxis) {
  AcGeMatrix2d from;
  from.setCoordSystem(fromOrigin, fromXAxis, fromYAxis);
  AcGeMatrix2d to;
  to.setCoordSystem(toOrigin, toXAxis, toYAxis);
  return *this = to * from.inverse();
}

AcGeMatrix2d& AcGeMatrix2d::setTranslation(const AcGeVector2d& v) {
  setColumn(*this, 2, v);
  return *this;
}

void AcGeMatrix2d::getCoordSystem(AcGePoint2d& origin, AcGeVector2d& xAxis,
                                  AcGeVector2d& yAxis) const {
  origin = column(*this, 2).asPoint();
  xAxis = column(*this, 0);
  yAxis = column(*this, 1);
}

AcGeVector2d AcGeMatrix2d::getTranslation() const { return column(*this, 2); }

AcGeMatrix2d AcGeMatrix2d::inverse() const {
  AcGeMatrix2d result;
  return inverse(result) ? result : *this;
}

bool AcGeMatrix2d::inverse(AcGeMatrix2d& result, const AcGeTol& tol) const {
  if (isSingular(tol)) return false;
  // Adjugate over determinant; small enough to write out.
  const auto& e = entry;
  const double d = det();
  AcGeMatrix2d r;
  for (unsigned i = 0; i < 3; ++i) {
    for (unsigned j = 0; j < 3; ++j) {
      const unsigned r0 = (j + 1) % 3;
      const unsigned r1 = (j + 2) % 3;
      const unsigned c0 = (i + 1) % 3;
      const unsigned c1 = (i + 2) % 3;
      r.entry[i][j] = (e[r0][c0] * e[r1][c1] - e[r0][c1] * e[r1][c0]) / d;
    }
  }
  result = r;
  return true;
}

AcGeMatrix2d& AcGeMatrix2d::invert() { return *this = inverse(); }

AcGeMatrix2d AcGeMatrix2d::transpose() const {
  AcGeMatrix2d t = *this;
  return t.transposeIt();
}

AcGeMatrix2d& AcGeMatrix2d::transposeIt() {
  for (unsigned i = 0; i < 3; ++i) {
    for (unsigned j = i + 1; j < 3; ++j) std::swap(entry[i][j], entry[j][i]);
  }
  return *this;
}

double AcGeMatrix2d::det() const {
  const auto& e = entry;
  return e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
         e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
         e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
}

bool AcGeMatrix2d::isSingular(const AcGeTol& tol) const {
  // See AcGeMatrix3d::isSingular: determinant against the column lengths.
  double bound = 1.0;
  const unsigned n = isAffine(*this) ? 2 : 3;
  for (unsigned c = 0; c < n; ++c) {
    double s = 0.0;
    for (unsigned r = 0; r < n; ++r) s += entry[r][c] * entry[r][c];
    bound *= std::sqrt(s);
  }
  return bound == 0.0 || std::abs(det()) <= tol.equalVector() * bound;
}

bool AcGeMatrix2d::isUniScaledOrtho(const AcGeTol& tol) const {
  const AcGeVector2d a = column(*this, 0);
  const AcGeVector2d b = column(*this, 1);
  const double len = a.length();
  return len > tol.equalVector() && std::abs(b.length() - len) <= tol.equalVector() * len &&
         std::abs(a.dotProduct(b)) <= tol.equalVector() * len * len;
}

double AcGeMatrix2d::scale() const {
  return std::max(column(*this, 0).length(), column(*this, 1).length());
}

bool AcGeMatrix2d::isEqualTo(const AcGeMatrix2d& m, const AcGeTol& tol) const {
  for (unsigned r = 0; r < 3; ++r) {
    for (unsigned c = 0; c < 3; ++c) {
      const double limit = c == 2 && r != 2 ? tol.equalPoint() : tol.equalVector();
      if (std::abs(entry[r][c] - m.entry[r][c]) > limit) return false;
    }
  }
  return true;
}

AcGeMatrix2d AcGeMatrix2d::translation(const AcGeVector2d& v) {
  return AcGeMatrix2d().setToTranslation(v);
}

AcGeMatrix2d AcGeMatrix2d::rotation(double angle, const AcGePoint2d& center) {
  return AcGeMatrix2d().setToRotation(angle, center);
}

AcGeMatrix2d AcGeMatrix2d::scaling(double scale, const AcGePoint2d& center) {
  return AcGeMatrix2d().setToScaling(scale, center);
}

AcGeMatrix2d AcGeMatrix2d::mirroring(const AcGePoint2d& center) {
  return AcGeMatrix2d().setToMirroring(center);
}

AcGeMatrix2d AcGeMatrix2d::mirroring(const AcGeLine2d& line) {
  return AcGeMatrix2d().setToMirroring(line);
}

AcGeMatrix2d AcGeMatrix2d::mirroring(const AcGePoint2d& pointOnLine,
                                     const AcGeVector2d& direction) {
  return AcGeMatrix2d().setToMirroring(pointOnLine, direction);
}

AcGeMatrix2d AcGeMatrix2d::alignCoordSys(const AcGePoint2d& fromOrigin,
                                         const AcGeVector2d& fromXAxis,
                                         const AcGeVector2d& fromYAxis, const AcGePoint2d& toOrigin,
                                         const AcGeVector2d& toXAxis, const AcGeVector2d& toYAxis) {
  return AcGeMatrix2d().setToAlignCoordSys(fromOrigin, fromXAxis, fromYAxis, toOrigin, toXAxis,
                                           toYAxis);
}

AcGePoint2d operator*(const AcGeMatrix2d& m, const AcGePoint2d& p) {
  const auto& e = m.entry;
  AcGePoint2d r(e[0][0] * p.x + e[0][1] * p.y + e[0][2], e[1][0] * p.x + e[1][1] * p.y + e[1][2]);
  const double w = e[2][0] * p.x + e[2][1] * p.y + e[2][2];
  if (w != 1.0 && w != 0.0) r /= w;
  return r;
}

AcGeVector2d operator*(const AcGeMatrix2d& m, const AcGeVector2d& v) {
  const auto& e = m.entry;
  return {e[0][0] * v.x + e[0][1] * v.y, e[1][0] * v.x + e[1][1] * v.y};
}
