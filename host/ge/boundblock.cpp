#include "ge/boundblock.h"

#include <algorithm>

#include "ge/matrix3d.h"

AcGeBoundBlock3d::AcGeBoundBlock3d(const AcGePoint3d& p1, const AcGePoint3d& p2) { set(p1, p2); }

AcGeBoundBlock3d& AcGeBoundBlock3d::set(const AcGePoint3d& p1, const AcGePoint3d& p2) {
  *this = AcGeBoundBlock3d();
  return extend(p1).extend(p2);
}

AcGeBoundBlock3d& AcGeBoundBlock3d::extend(const AcGePoint3d& point) {
  if (isEmpty()) {
    min_ = max_ = point;
    return *this;
  }
  for (unsigned i = 0; i < 3; ++i) {
    min_[i] = std::min(min_[i], point[i]);
    max_[i] = std::max(max_[i], point[i]);
  }
  return *this;
}

AcGeBoundBlock3d& AcGeBoundBlock3d::extend(const AcGeBoundBlock3d& other) {
  if (other.isEmpty()) return *this;
  return extend(other.min_).extend(other.max_);
}

AcGeBoundBlock3d& AcGeBoundBlock3d::transformBy(const AcGeMatrix3d& m) {
  if (isEmpty()) return *this;
  AcGeBoundBlock3d result;
  for (unsigned corner = 0; corner < 8; ++corner) {
    const AcGePoint3d p((corner & 1) ? max_.x : min_.x, (corner & 2) ? max_.y : min_.y,
                        (corner & 4) ? max_.z : min_.z);
    result.extend(m * p);
  }
  return *this = result;
}

bool AcGeBoundBlock3d::isEmpty() const { return min_.x > max_.x; }

void AcGeBoundBlock3d::getMinMaxPoints(AcGePoint3d& minPoint, AcGePoint3d& maxPoint) const {
  minPoint = min_;
  maxPoint = max_;
}

bool AcGeBoundBlock3d::contains(const AcGePoint3d& point, const AcGeTol& tol) const {
  if (isEmpty()) return false;
  for (unsigned i = 0; i < 3; ++i) {
    if (point[i] < min_[i] - tol.equalPoint() || point[i] > max_[i] + tol.equalPoint()) {
      return false;
    }
  }
  return true;
}

bool AcGeBoundBlock3d::isDisjoint(const AcGeBoundBlock3d& other, const AcGeTol& tol) const {
  if (isEmpty() || other.isEmpty()) return true;
  for (unsigned i = 0; i < 3; ++i) {
    if (other.min_[i] > max_[i] + tol.equalPoint() || other.max_[i] < min_[i] - tol.equalPoint()) {
      return true;
    }
  }
  return false;
}
