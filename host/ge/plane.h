// Unbounded planes: a point on the plane and a unit normal.
#pragma once

#include "ge/line.h"
#include "ge/point3d.h"
#include "ge/tolerance.h"
#include "ge/vector.h"

class AcGeMatrix3d;

class AcGePlane {
 public:
  AcGePlane() = default;
  // The normal need not be of unit length; it is normalised here.
  AcGePlane(const AcGePoint3d& origin, const AcGeVector3d& normal);
  // The plane through three points, facing the side from which they run
  // counterclockwise.
  AcGePlane(const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3);
  // The plane a*x + b*y + c*z + d = 0.
  AcGePlane(double a, double b, double c, double d);

  static const AcGePlane kXYPlane;
  static const AcGePlane kYZPlane;
  static const AcGePlane kZXPlane;

  AcGePlane& set(const AcGePoint3d& origin, const AcGeVector3d& normal);
  AcGePlane& transformBy(const AcGeMatrix3d& m);

  AcGePoint3d pointOnPlane() const { return origin_; }
  AcGeVector3d normal() const { return normal_; }
  // Coefficients of a*x + b*y + c*z + d = 0 with (a, b, c) the unit normal.
  void getCoefficients(double& a, double& b, double& c, double& d) const;

  // Positive on the side the normal points to.
  double signedDistanceTo(const AcGePoint3d& point) const;
  double distanceTo(const AcGePoint3d& point) const;
  bool isOn(const AcGePoint3d& point, const AcGeTol& tol = AcGeContext::gTol) const;
  AcGePoint3d closestPointTo(const AcGePoint3d& point) const;
  // Orthogonal projection onto the plane, the same as closestPointTo.
  AcGePoint3d project(const AcGePoint3d& point) const;
  // Projection along direction; false when direction runs parallel to the plane.
  bool project(const AcGePoint3d& point, const AcGeVector3d& direction, AcGePoint3d& result,
               const AcGeTol& tol = AcGeContext::gTol) const;

  // Where a line, ray or segment crosses the plane. An entity parallel to the
  // plane, even one lying in it, gives false.
  bool intersectWith(const AcGeLinearEnt3d& entity, AcGePoint3d& result,
                     const AcGeTol& tol = AcGeContext::gTol) const;
  // The line two planes share; false when they are parallel.
  bool intersectWith(const AcGePlane& other, AcGeLine3d& result,
                     const AcGeTol& tol = AcGeContext::gTol) const;
  bool isParallelTo(const AcGePlane& other, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isCoplanarTo(const AcGePlane& other, const AcGeTol& tol = AcGeContext::gTol) const;

 private:
  AcGePoint3d origin_;
  AcGeVector3d normal_ = AcGeVector3d::kZAxis;
};
