// Circular arcs and full circles.
//
// An arc runs counterclockwise from its start angle to its end angle; in 3-D
// the angles are measured from refVec turning right-handed about the normal.
// An end angle one full turn past the start (the default) makes a circle.
#pragma once

#include "ge/angle.h"
#include "ge/line.h"
#include "ge/point2d.h"
#include "ge/point3d.h"
#include "ge/tolerance.h"
#include "ge/vector.h"

class AcGePlane;

class AcGeCircArc2d {
 public:
  AcGeCircArc2d() = default;
  AcGeCircArc2d(const AcGePoint2d& center, double radius, double startAngle = 0.0,
                double endAngle = qs::ge::kTwoPi);

  AcGeCircArc2d& set(const AcGePoint2d& center, double radius, double startAngle = 0.0,
                     double endAngle = qs::ge::kTwoPi);
  AcGeCircArc2d& setCenter(const AcGePoint2d& center);
  AcGeCircArc2d& setRadius(double radius);
  AcGeCircArc2d& setAngles(double startAngle, double endAngle);

  AcGePoint2d center() const { return center_; }
  double radius() const { return radius_; }
  double startAng() const { return startAngle_; }
  double endAng() const { return endAngle_; }
  // Counterclockwise sweep from start to end, in [0, 2*pi].
  double includedAngle() const;
  bool isClosed() const;
  AcGePoint2d evalPoint(double angle) const;
  AcGePoint2d startPoint() const { return evalPoint(startAngle_); }
  AcGePoint2d endPoint() const { return evalPoint(endAngle_); }

  bool isOn(const AcGePoint2d& point, const AcGeTol& tol = AcGeContext::gTol) const;
  AcGePoint2d closestPointTo(const AcGePoint2d& point) const;
  double distanceTo(const AcGePoint2d& point) const;
  // Points the arc shares with a line, ray or segment: numInt is 0, 1 or 2,
  // and p1 comes before p2 along the linear entity. A tangent counts once.
  bool intersectWith(const AcGeLinearEnt2d& entity, int& numInt, AcGePoint2d& p1, AcGePoint2d& p2,
                     const AcGeTol& tol = AcGeContext::gTol) const;

 private:
  bool containsAngle(double angle, const AcGeTol& tol) const;

  AcGePoint2d center_;
  double radius_ = 1.0;
  double startAngle_ = 0.0;
  double endAngle_ = qs::ge::kTwoPi;
};

class AcGeCircArc3d {
 public:
  AcGeCircArc3d() = default;
  // A full circle; refVec is chosen by the arbitrary-axis rule.
  AcGeCircArc3d(const AcGePoint3d& center, const AcGeVector3d& normal, double radius);
  // refVec is made perpendicular to the normal and of unit length.
  AcGeCircArc3d(const AcGePoint3d& center, const AcGeVector3d& normal, const AcGeVector3d& refVec,
                double radius, double startAngle = 0.0, double endAngle = qs::ge::kTwoPi);

  AcGeCircArc3d& set(const AcGePoint3d& center, const AcGeVector3d& normal,
                     const AcGeVector3d& refVec, double radius, double startAngle = 0.0,
                     double endAngle = qs::ge::kTwoPi);
  AcGeCircArc3d& setRadius(double radius);
  AcGeCircArc3d& setAngles(double startAngle, double endAngle);

  AcGePoint3d center() const { return center_; }
  AcGeVector3d normal() const { return normal_; }
  AcGeVector3d refVec() const { return refVec_; }
  double radius() const { return radius_; }
  double startAng() const { return startAngle_; }
  double endAng() const { return endAngle_; }
  double includedAngle() const;
  bool isClosed() const;
  AcGePlane plane() const;
  AcGePoint3d evalPoint(double angle) const;
  AcGePoint3d startPoint() const { return evalPoint(startAngle_); }
  AcGePoint3d endPoint() const { return evalPoint(endAngle_); }

  bool isOn(const AcGePoint3d& point, const AcGeTol& tol = AcGeContext::gTol) const;
  AcGePoint3d closestPointTo(const AcGePoint3d& point) const;
  double distanceTo(const AcGePoint3d& point) const;
  // As in 2-D. An entity crossing the arc's plane can meet it only once.
  bool intersectWith(const AcGeLinearEnt3d& entity, int& numInt, AcGePoint3d& p1, AcGePoint3d& p2,
                     const AcGeTol& tol = AcGeContext::gTol) const;

 private:
  // Angle of the direction from the center to point, seen along the normal.
  double angleOf(const AcGePoint3d& point) const;
  bool containsAngle(double angle, const AcGeTol& tol) const;

  AcGePoint3d center_;
  AcGeVector3d normal_ = AcGeVector3d::kZAxis;
  AcGeVector3d refVec_ = AcGeVector3d::kXAxis;
  double radius_ = 1.0;
  double startAngle_ = 0.0;
  double endAngle_ = qs::ge::kTwoPi;
};

namespace qs::ge {

// The arc of a polyline vertex: it runs from p1 to p2, bulge is the tangent
// of a quarter of its included angle and positive when it turns
// counterclockwise. The result runs counterclockwise as every arc does, so a
// negative bulge gives an arc that starts at p2. False for a zero bulge or
// coincident points, where there is no arc.
bool arcFromBulge(const AcGePoint2d& p1, const AcGePoint2d& p2, double bulge, AcGeCircArc2d& arc,
                  const AcGeTol& tol = AcGeContext::gTol);
// Bulge of an arc traversed counterclockwise; negate it to go clockwise.
double bulgeFromArc(double startAngle, double endAngle);
double bulgeFromArc(const AcGeCircArc2d& arc);

}  // namespace qs::ge
