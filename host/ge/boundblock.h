// Axis-aligned boxes for quick rejection tests. A default box is empty and
// grows to take in whatever is added to it.
#pragma once

#include "ge/point3d.h"
#include "ge/tolerance.h"

class AcGeMatrix3d;

class AcGeBoundBlock3d {
 public:
  AcGeBoundBlock3d() = default;
  // The box spanned by two opposite corners, in any order.
  AcGeBoundBlock3d(const AcGePoint3d& p1, const AcGePoint3d& p2);

  AcGeBoundBlock3d& set(const AcGePoint3d& p1, const AcGePoint3d& p2);
  AcGeBoundBlock3d& extend(const AcGePoint3d& point);
  AcGeBoundBlock3d& extend(const AcGeBoundBlock3d& other);
  // The box around the eight transformed corners.
  AcGeBoundBlock3d& transformBy(const AcGeMatrix3d& m);

  bool isEmpty() const;
  void getMinMaxPoints(AcGePoint3d& minPoint, AcGePoint3d& maxPoint) const;
  AcGePoint3d minPoint() const { return min_; }
  AcGePoint3d maxPoint() const { return max_; }
  bool contains(const AcGePoint3d& point, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isDisjoint(const AcGeBoundBlock3d& other, const AcGeTol& tol = AcGeContext::gTol) const;

 private:
  // min above max marks the empty box.
  AcGePoint3d min_{1.0, 1.0, 1.0};
  AcGePoint3d max_{-1.0, -1.0, -1.0};
};
