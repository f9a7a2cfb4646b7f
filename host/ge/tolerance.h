// Tolerances used by every geometric comparison of the host.
//
// equalPoint is a distance: two points closer than it are the same point.
// equalVector is dimensionless: two vectors whose difference is shorter than
// it are equal, and two directions whose unit vectors differ by less than it
// are parallel. AcGeContext::gTol is what a call uses when it is given none;
// plug-ins may change it, so it lives in exactly one place, the host library.
#pragma once

class AcGeTol {
 public:
  constexpr AcGeTol() = default;
  constexpr AcGeTol(double equalPoint, double equalVector)
      : equalPoint_(equalPoint), equalVector_(equalVector) {}

  constexpr double equalPoint() const { return equalPoint_; }
  constexpr double equalVector() const { return equalVector_; }
  constexpr void setEqualPoint(double value) { equalPoint_ = value; }
  constexpr void setEqualVector(double value) { equalVector_ = value; }

 private:
  double equalPoint_ = 1e-10;
  double equalVector_ = 1e-10;
};

struct AcGeContext {
  static AcGeTol gTol;
};
