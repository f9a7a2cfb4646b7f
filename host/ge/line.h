// Straight entities: unbounded lines, rays and segments, in 2-D and 3-D.
//
// Each is a base point and a vector, and evalPoint(t) = base + t * vector.
// A line built from two points, and every segment, has p1 at parameter 0 and
// p2 at 1; a line or ray built from a point and a vector takes the vector as
// given. Lines accept any parameter, rays t >= 0, segments 0 <= t <= 1.
// direction() is always the unit vector.
#pragma once

#include "ge/point2d.h"
#include "ge/point3d.h"
#include "ge/tolerance.h"
#include "ge/vector.h"

class AcGeMatrix2d;
class AcGeMatrix3d;

class AcGeLinearEnt2d {
 public:
  AcGePoint2d pointOnLine() const { return origin_; }
  AcGeVector2d direction() const { return vector_.normal(); }
  AcGePoint2d evalPoint(double param) const { return origin_ + vector_ * param; }
  // Parameter of the foot of the perpendicular from point to the carrier
  // line, whether or not that foot lies within this entity.
  double paramOf(const AcGePoint2d& point) const;
  bool isOn(const AcGePoint2d& point, const AcGeTol& tol = AcGeContext::gTol) const;
  AcGePoint2d closestPointTo(const AcGePoint2d& point) const;
  double distanceTo(const AcGePoint2d& point) const;
  // The single point both entities share. Parallel entities, overlapping or
  // not, give false.
  bool intersectWith(const AcGeLinearEnt2d& other, AcGePoint2d& result,
                     const AcGeTol& tol = AcGeContext::gTol) const;
  bool isParallelTo(const AcGeLinearEnt2d& other, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isPerpendicularTo(const AcGeLinearEnt2d& other,
                         const AcGeTol& tol = AcGeContext::gTol) const;
  // Parallel and on one carrier line.
  bool isColinearTo(const AcGeLinearEnt2d& other, const AcGeTol& tol = AcGeContext::gTol) const;

 protected:
  enum class Extent { kLine, kRay, kSegment };
  AcGeLinearEnt2d(Extent extent, const AcGePoint2d& origin, const AcGeVector2d& vector)
      : origin_(origin), vector_(vector), extent_(extent) {}
  ~AcGeLinearEnt2d() = default;
  AcGeLinearEnt2d(const AcGeLinearEnt2d&) = default;
  AcGeLinearEnt2d& operator=(const AcGeLinearEnt2d&) = default;

  void transform(const AcGeMatrix2d& m);
  double clampParam(double param) const;

  AcGePoint2d origin_;
  AcGeVector2d vector_;
  Extent extent_;
};

class AcGeLine2d : public AcGeLinearEnt2d {
 public:
  AcGeLine2d() : AcGeLine2d(AcGePoint2d::kOrigin, AcGeVector2d::kXAxis) {}
  AcGeLine2d(const AcGePoint2d& point, const AcGeVector2d& vector)
      : AcGeLinearEnt2d(Extent::kLine, point, vector) {}
  AcGeLine2d(const AcGePoint2d& p1, const AcGePoint2d& p2) : AcGeLine2d(p1, p2 - p1) {}

  AcGeLine2d& set(const AcGePoint2d& point, const AcGeVector2d& vector);
  AcGeLine2d& set(const AcGePoint2d& p1, const AcGePoint2d& p2);
  AcGeLine2d& transformBy(const AcGeMatrix2d& m);
};

class AcGeRay2d : public AcGeLinearEnt2d {
 public:
  AcGeRay2d() : AcGeRay2d(AcGePoint2d::kOrigin, AcGeVector2d::kXAxis) {}
  AcGeRay2d(const AcGePoint2d& point, const AcGeVector2d& vector)
      : AcGeLinearEnt2d(Extent::kRay, point, vector) {}
  AcGeRay2d(const AcGePoint2d& p1, const AcGePoint2d& p2) : AcGeRay2d(p1, p2 - p1) {}

  AcGeRay2d& set(const AcGePoint2d& point, const AcGeVector2d& vector);
  AcGeRay2d& set(const AcGePoint2d& p1, const AcGePoint2d& p2);
  AcGeRay2d& transformBy(const AcGeMatrix2d& m);
};

class AcGeLineSeg2d : public AcGeLinearEnt2d {
 public:
  AcGeLineSeg2d() : AcGeLineSeg2d(AcGePoint2d::kOrigin, AcGePoint2d(1.0, 0.0)) {}
  AcGeLineSeg2d(const AcGePoint2d& start, const AcGePoint2d& end)
      : AcGeLinearEnt2d(Extent::kSegment, start, end - start) {}
  AcGeLineSeg2d(const AcGePoint2d& start, const AcGeVector2d& vector)
      : AcGeLinearEnt2d(Extent::kSegment, start, vector) {}

  AcGeLineSeg2d& set(const AcGePoint2d& start, const AcGePoint2d& end);
  AcGeLineSeg2d& set(const AcGePoint2d& start, const AcGeVector2d& vector);
  AcGeLineSeg2d& transformBy(const AcGeMatrix2d& m);

  AcGePoint2d startPoint() const { return origin_; }
  AcGePoint2d endPoint() const { return origin_ + vector_; }
  AcGePoint2d midPoint() const { return evalPoint(0.5); }
  double length() const { return vector_.length(); }
};

class AcGeLinearEnt3d {
 public:
  AcGePoint3d pointOnLine() const { return origin_; }
  AcGeVector3d direction() const { return vector_.normal(); }
  AcGePoint3d evalPoint(double param) const { return origin_ + vector_ * param; }
  double paramOf(const AcGePoint3d& point) const;
  bool isOn(const AcGePoint3d& point, const AcGeTol& tol = AcGeContext::gTol) const;
  AcGePoint3d closestPointTo(const AcGePoint3d& point) const;
  double distanceTo(const AcGePoint3d& point) const;
  // The point where the entities meet, when they come within equalPoint of
  // each other; skew or parallel entities give false.
  bool intersectWith(const AcGeLinearEnt3d& other, AcGePoint3d& result,
                     const AcGeTol& tol = AcGeContext::gTol) const;
  bool isParallelTo(const AcGeLinearEnt3d& other, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isPerpendicularTo(const AcGeLinearEnt3d& other,
                         const AcGeTol& tol = AcGeContext::gTol) const;
  bool isColinearTo(const AcGeLinearEnt3d& other, const AcGeTol& tol = AcGeContext::gTol) const;

 protected:
  enum class Extent { kLine, kRay, kSegment };
  AcGeLinearEnt3d(Extent extent, const AcGePoint3d& origin, const AcGeVector3d& vector)
      : origin_(origin), vector_(vector), extent_(extent) {}
  ~AcGeLinearEnt3d() = default;
  AcGeLinearEnt3d(const AcGeLinearEnt3d&) = default;
  AcGeLinearEnt3d& operator=(const AcGeLinearEnt3d&) = default;

  void transform(const AcGeMatrix3d& m);
  double clampParam(double param) const;

  AcGePoint3d origin_;
  AcGeVector3d vector_;
  Extent extent_;
};

class AcGeLine3d : public AcGeLinearEnt3d {
 public:
  AcGeLine3d() : AcGeLine3d(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis) {}
  AcGeLine3d(const AcGePoint3d& point, const AcGeVector3d& vector)
      : AcGeLinearEnt3d(Extent::kLine, point, vector) {}
  AcGeLine3d(const AcGePoint3d& p1, const AcGePoint3d& p2) : AcGeLine3d(p1, p2 - p1) {}

  AcGeLine3d& set(const AcGePoint3d& point, const AcGeVector3d& vector);
  AcGeLine3d& set(const AcGePoint3d& p1, const AcGePoint3d& p2);
  AcGeLine3d& transformBy(const AcGeMatrix3d& m);
};

class AcGeRay3d : public AcGeLinearEnt3d {
 public:
  AcGeRay3d() : AcGeRay3d(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis) {}
  AcGeRay3d(const AcGePoint3d& point, const AcGeVector3d& vector)
      : AcGeLinearEnt3d(Extent::kRay, point, vector) {}
  AcGeRay3d(const AcGePoint3d& p1, const AcGePoint3d& p2) : AcGeRay3d(p1, p2 - p1) {}

  AcGeRay3d& set(const AcGePoint3d& point, const AcGeVector3d& vector);
  AcGeRay3d& set(const AcGePoint3d& p1, const AcGePoint3d& p2);
  AcGeRay3d& transformBy(const AcGeMatrix3d& m);
};

class AcGeLineSeg3d : public AcGeLinearEnt3d {
 public:
  AcGeLineSeg3d() : AcGeLineSeg3d(AcGePoint3d::kOrigin, AcGePoint3d(1.0, 0.0, 0.0)) {}
  AcGeLineSeg3d(const AcGePoint3d& start, const AcGePoint3d& end)
      : AcGeLinearEnt3d(Extent::kSegment, start, end - start) {}
  AcGeLineSeg3d(const AcGePoint3d& start, const AcGeVector3d& vector)
      : AcGeLinearEnt3d(Extent::kSegment, start, vector) {}

  AcGeLineSeg3d& set(const AcGePoint3d& start, const AcGePoint3d& end);
  AcGeLineSeg3d& set(const AcGePoint3d& start, const AcGeVector3d& vector);
  AcGeLineSeg3d& transformBy(const AcGeMatrix3d& m);

  AcGePoint3d startPoint() const { return origin_; }
  AcGePoint3d endPoint() const { return origin_ + vector_; }
  AcGePoint3d midPoint() const { return evalPoint(0.5); }
  double length() const { return vector_.length(); }
};

namespace qs::ge {

double distancePointSegment(const AcGePoint2d& p, const AcGePoint2d& a, const AcGePoint2d& b);
double distancePointSegment(const AcGePoint3d& p, const AcGePoint3d& a, const AcGePoint3d& b);

// How two segments a0-a1 and b0-b1 meet. Parameters run 0..1 along each
// segment. For kPoint, point[0] is the shared point; for kOverlap, point[0]
// and point[1] bound the shared piece in the direction of segment a.
struct SegmentIntersection {
  enum Kind { kNone, kPoint, kOverlap };
  Kind kind = kNone;
  AcGePoint2d point[2];
  double paramA[2] = {0.0, 0.0};
  double paramB[2] = {0.0, 0.0};
};

SegmentIntersection intersectSegments(const AcGePoint2d& a0, const AcGePoint2d& a1,
                                      const AcGePoint2d& b0, const AcGePoint2d& b1,
                                      const AcGeTol& tol = AcGeContext::gTol);

}  // namespace qs::ge
