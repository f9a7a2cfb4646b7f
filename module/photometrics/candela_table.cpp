#include "photometrics/candela_table.h"

#include <algorithm>
#include <cmath>

namespace qs::elec::photometry {

bool PhotometricData::isComplete() const {
  return !vertical.empty() && !horizontal.empty() && candela.size() == vertical.size() * horizontal.size();
}

PhotometricType photometricTypeOf(std::int32_t code) {
  switch (code) {
    case 1:
      return PhotometricType::C;
    case 2:
      return PhotometricType::B;
    default:
      return PhotometricType::A;
  }
}

int symmetryClass(const PhotometricData& data) {
  const double firstH = data.horizontal.front();
  const double lastH = data.horizontal.back();
  if (photometricTypeOf(data.photometricType) == PhotometricType::C) {
    if (firstH != 0.0) return 4;
    if (lastH == 0.0) return 0;
    if (lastH == 90.0) return 1;
    if (lastH == 180.0) return 2;
    return 3;
  }
  const double firstV = data.vertical.front();
  const double lastV = data.vertical.back();
  if (firstV == -90.0 && lastV == 90.0 && firstH == 0.0 && lastH == 90.0) return 5;
  if (firstV == -90.0 && lastV == 90.0 && firstH == -90.0 && lastH == 90.0) return 6;
  if (firstV == 0.0 && lastV == 90.0 && firstH == 0.0 && lastH == 90.0) return 7;
  return 8;
}

// --- angle axis -------------------------------------------------------------------

AngleAxis::AngleAxis(const std::vector<double>& angles) : angles_(angles) {
  const std::size_t n = angles_.size();
  inverseWidth_.assign(n, 0.0);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const double width = angles_[k + 1] - angles_[k];
    if (width != 0.0) inverseWidth_[k] = 1.0 / width;
    if (!(width >= 0.0)) ascending_ = false;
  }
  if (n >= 2 && ascending_ && angles_[n - 1] > angles_[0]) {
    const double step = (angles_[n - 1] - angles_[0]) / static_cast<double>(n - 1);
    bool even = true;
    // Each angle where the even spacing puts it, to a part in 1e12 of the
    // step, so computing an angle instead of reading it changes nothing
    // that matters.
    for (std::size_t k = 0; k < n && even; ++k) {
      even = std::fabs(angles_[0] + static_cast<double>(k) * step - angles_[k]) <= 1e-12 * step;
    }
    if (even) {
      evenStep_ = step;
      evenInverseStep_ = 1.0 / step;
    }
  }
  if (n < 3 || !ascending_ || !(angles_[n - 2] > angles_[0])) return;
  const double span = angles_[n - 2] - angles_[0];
  double narrowest = span;
  for (std::size_t k = 0; k + 2 < n; ++k) {
    const double width = angles_[k + 1] - angles_[k];
    if (width > 0.0) narrowest = std::min(narrowest, width);
  }
  const auto buckets = static_cast<std::size_t>(std::min(4096.0, std::ceil(span / narrowest) + 1.0));
  bucketScale_ = static_cast<double>(buckets) / span;
  bucketStart_.resize(buckets);
  const auto from = angles_.begin() + 1;
  const auto to = angles_.begin() + static_cast<std::ptrdiff_t>(n - 1);
  for (std::size_t j = 0; j < buckets; ++j) {
    const double start = angles_[0] + span * static_cast<double>(j) / static_cast<double>(buckets);
    const auto k = std::lower_bound(from, to, start) - angles_.begin();
    bucketStart_[j] = static_cast<std::int32_t>(std::clamp<std::ptrdiff_t>(k, 1, static_cast<std::ptrdiff_t>(n - 2)));
  }
}

// Angles out of order: the walk itself, entry by entry.
Bracket AngleAxis::walk(double angle) const {
  Bracket b;
  const auto n = static_cast<std::int32_t>(angles_.size());
  for (std::int32_t k = 0; k + 1 < n; ++k) {
    if (angle > angles_[k]) {
      b = between(k, angle);
    } else if (angle == angles_[k]) {
      return {true, k, k + 1, 0.0};
    } else {
      break;
    }
  }
  return b;
}

// --- candela table --------------------------------------------------------------

CandelaTable::CandelaTable(const PhotometricData& data)
    : class_(photometry::symmetryClass(data)),
      verticalAxis_(data.vertical),
      horizontalAxis_(data.horizontal),
      firstVertical_(data.vertical.front()),
      lastVertical_(data.vertical.back()),
      columns_(data.vertical.size()),
      values_(data.candela) {}

}  // namespace qs::elec::photometry
