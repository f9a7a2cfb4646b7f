// Transformations of the plane as 3x3 matrices acting on column vectors.
//
// Same conventions as AcGeMatrix3d: a point p maps to M * p, the translation
// sits in the last column, and A * B applies B first.
#pragma once

#include "ge/point2d.h"
#include "ge/tolerance.h"
#include "ge/vector.h"

class AcGeLine2d;

class AcGeMatrix2d {
 public:
  constexpr AcGeMatrix2d() : entry{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}} {}

  static const AcGeMatrix2d kIdentity;

  double operator()(unsigned row, unsigned column) const { return entry[row][column]; }
  double& operator()(unsigned row, unsigned column) { return entry[row][column]; }
  AcGeMatrix2d operator*(const AcGeMatrix2d& m) const;
  AcGeMatrix2d& operator*=(const AcGeMatrix2d& m);
  bool operator==(const AcGeMatrix2d& m) const { return isEqualTo(m); }

  AcGeMatrix2d& setToIdentity();
  AcGeMatrix2d& setToProduct(const AcGeMatrix2d& a, const AcGeMatrix2d& b);
  AcGeMatrix2d& preMultBy(const AcGeMatrix2d& m);
  AcGeMatrix2d& postMultBy(const AcGeMatrix2d& m);

  AcGeMatrix2d& setToTranslation(const AcGeVector2d& v);
  // Counterclockwise turn about center.
  AcGeMatrix2d& setToRotation(double angle, const AcGePoint2d& center = AcGePoint2d::kOrigin);
  AcGeMatrix2d& setToScaling(double scale, const AcGePoint2d& center = AcGePoint2d::kOrigin);
  // Reflection through a point (a half turn about it).
  AcGeMatrix2d& setToMirroring(const AcGePoint2d& center);
  // Reflection in a line.
  AcGeMatrix2d& setToMirroring(const AcGeLine2d& line);
  AcGeMatrix2d& setToMirroring(const AcGePoint2d& pointOnLine, const AcGeVector2d& direction);
  AcGeMatrix2d& setCoordSystem(const AcGePoint2d& origin, const AcGeVector2d& xAxis,
                               const AcGeVector2d& yAxis);
  AcGeMatrix2d& setToAlignCoordSys(const AcGePoint2d& fromOrigin, const AcGeVector2d& fromXAxis,
                                   const AcGeVector2d& fromYAxis, const AcGePoint2d& toOrigin,
                                   const AcGeVector2d& toXAxis, const AcGeVector2d& toYAxis);
  AcGeMatrix2d& setTranslation(const AcGeVector2d& v);

  void getCoordSystem(AcGePoint2d& origin, AcGeVector2d& xAxis, AcGeVector2d& yAxis) const;
  AcGeVector2d getTranslation() const;

  // As for AcGeMatrix3d: a singular matrix is returned or left unchanged.
  AcGeMatrix2d inverse() const;
  bool inverse(AcGeMatrix2d& result, const AcGeTol& tol = AcGeContext::gTol) const;
  AcGeMatrix2d& invert();
  AcGeMatrix2d transpose() const;
  AcGeMatrix2d& transposeIt();
  double det() const;

  bool isSingular(const AcGeTol& tol = AcGeContext::gTol) const;
  bool isUniScaledOrtho(const AcGeTol& tol = AcGeContext::gTol) const;
  double scale() const;
  bool isEqualTo(const AcGeMatrix2d& m, const AcGeTol& tol = AcGeContext::gTol) const;

  static AcGeMatrix2d translation(const AcGeVector2d& v);
  static AcGeMatrix2d rotation(double angle, const AcGePoint2d& center = AcGePoint2d::kOrigin);
  static AcGeMatrix2d scaling(double scale, const AcGePoint2d& center = AcGePoint2d::kOrigin);
  static AcGeMatrix2d mirroring(const AcGePoint2d& center);
  static AcGeMatrix2d mirroring(const AcGeLine2d& line);
  static AcGeMatrix2d mirroring(const AcGePoint2d& pointOnLine, const AcGeVector2d& direction);
  static AcGeMatrix2d alignCoordSys(const AcGePoint2d& fromOrigin, const AcGeVector2d& fromXAxis,
                                    const AcGeVector2d& fromYAxis, const AcGePoint2d& toOrigin,
                                    const AcGeVector2d& toXAxis, const AcGeVector2d& toYAxis);

  double entry[3][3];
};

inline constexpr AcGeMatrix2d AcGeMatrix2d::kIdentity{};
