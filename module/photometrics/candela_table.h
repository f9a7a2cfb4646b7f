// A luminaire's candela table, the numbers of its photometric file, made
// ready for many look-ups: the symmetry class its angle ranges imply, the
// folding of any direction into the measured range, and bilinear
// interpolation between the measured angles.
#pragma once

#include <cstdint>
#include <vector>

namespace qs::elec::photometry {

// The parsed numbers of one photometric file.
struct PhotometricData {
  double multiplier = 1.0;
  std::int32_t photometricType = 1;  // 1 type C, 2 type B, any other value type A
  std::vector<double> vertical;      // degrees, ascending
  std::vector<double> horizontal;    // degrees, ascending
  // One row per horizontal angle, each with one value per vertical angle.
  std::vector<double> candela;

  // At least one angle on each axis and one value for every pair.
  bool isComplete() const;
};

enum class PhotometricType { C, B, A };
PhotometricType photometricTypeOf(std::int32_t code);

// The symmetry class (0 to 8) that the table's first and last angles imply;
// it says how a direction is folded into the measured range.
int symmetryClass(const PhotometricData& data);

// How the directions of one part of the horizontal circle fold:
// H' = hScale H + hOffset, V' = vScale V.
struct FoldRule {
  double hScale;
  double hOffset;
  double vScale;
};

// The folding table, by class and by part of the circle: H up to 90, up to
// 180, up to 270, up to 360 (bounds included) and past 360, where nothing
// folds. Class 4 parts the circle differently: below 90, 90 to 270, past 270.
inline constexpr FoldRule kFoldRules[9][5] = {
    {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
    {{1, 0, 1}, {-1, 180, 1}, {1, -180, 1}, {-1, 360, 1}, {1, 0, 1}},
    {{1, 0, 1}, {1, 0, 1}, {-1, 360, 1}, {-1, 360, 1}, {1, 0, 1}},
    {{1, 0, 1}, {1, 0, 1}, {1, 0, 1}, {1, 0, 1}, {1, 0, 1}},
    {{-1, 180, 1}, {1, 0, 1}, {-1, 540, 1}, {1, 0, 1}, {1, 0, 1}},
    {{1, 0, 1}, {-1, 180, -1}, {1, -180, -1}, {-1, 360, 1}, {1, 0, 1}},
    {{1, 0, 1}, {1, -180, -1}, {1, -180, -1}, {1, -360, 1}, {1, 0, 1}},
    {{1, 0, 1}, {-1, 180, 1}, {1, -180, 1}, {-1, 360, 1}, {1, 0, 1}},
    {{1, 0, 1}, {-1, 180, 1}, {-1, 180, 1}, {1, -360, 1}, {1, 0, 1}},
};

// The part of the circle a horizontal angle falls in, for the class's row
// of the folding table. Counting comparisons rather than branching keeps
// the processor from guessing at every point.
inline int partOf(int symmetryClass, double horizontal) {
  if (symmetryClass == 4) return (horizontal >= 90.0) + (horizontal > 270.0);
  return (horizontal > 90.0) + (horizontal > 180.0) + (horizontal > 270.0) + (horizontal > 360.0);
}

// Folds a direction (horizontal, vertical, degrees) by the class (0 to 8).
inline void foldAngles(int symmetryClass, double& horizontal, double& vertical) {
  const FoldRule& rule = kFoldRules[symmetryClass][partOf(symmetryClass, horizontal)];
  horizontal = rule.hScale * horizontal + rule.hOffset;
  vertical = rule.vScale * vertical;
}

// Where an angle falls among the angles of one axis: the value is taken
// between entries lower and lower + 1 at fraction t (t = 0 on an exact
// match, at the last entry and between two equal angles, so the lower entry
// alone counts). Past the last angle t exceeds 1 and the last two entries
// are extended.
struct Bracket {
  bool found = false;
  std::int32_t lower = 0;
  std::int32_t upper = 0;
  double t = 0.0;
};

// The angles of one axis with a bracket search that does not walk the whole
// list: the span is cut into buckets that each know the entry their start
// falls on.
class AngleAxis {
 public:
  explicit AngleAxis(const std::vector<double>& angles);

  // The bracket of a walk from the first entry: below the first angle (or
  // not a number) nothing is found; a single angle is always entry 0.
  Bracket find(double angle) const;
  double first() const { return angles_.front(); }
  double last() const { return angles_.back(); }
  std::size_t size() const { return angles_.size(); }
  // For look-ups of several angles at once: the angles, 1 / (next - this)
  // for each, and, when the angles are evenly spaced, 1 / the spacing (0
  // otherwise), which finds an angle's interval by one multiplication.
  const double* angles() const { return angles_.data(); }
  const double* inverseWidths() const { return inverseWidth_.data(); }
  double evenInverseStep() const { return evenInverseStep_; }
  double evenStep() const { return evenStep_; }

 private:
  Bracket between(std::int32_t lower, double angle) const {
    return {true, lower, lower + 1, (angle - angles_[lower]) * inverseWidth_[lower]};
  }
  Bracket walk(double angle) const;

  std::vector<double> angles_;
  // 1 / (next angle - this angle), 0 where the two are equal.
  std::vector<double> inverseWidth_;
  bool ascending_ = true;
  // Buckets over (first, second-to-last], each no wider than the narrowest
  // interval: the first entry at or above each bucket's start.
  std::vector<std::int32_t> bucketStart_;
  double bucketScale_ = 0.0;
  double evenInverseStep_ = 0.0;
  double evenStep_ = 0.0;
};

class CandelaTable {
 public:
  // data.isComplete() must hold.
  explicit CandelaTable(const PhotometricData& data);

  int symmetryClass() const { return class_; }
  const AngleAxis& verticalAxis() const { return verticalAxis_; }
  const AngleAxis& horizontalAxis() const { return horizontalAxis_; }
  double firstVertical() const { return firstVertical_; }
  double lastVertical() const { return lastVertical_; }
  // Row h (a horizontal angle), column v (a vertical angle): values()[h * columns() + v].
  const double* values() const { return values_.data(); }
  std::size_t columns() const { return columns_; }
  // Candela toward a direction of the luminaire's frame (degrees): folded by
  // the symmetry class, 0 outside the measured vertical range.
  double candela(double vertical, double horizontal) const {
    foldAngles(class_, horizontal, vertical);
    if (!(vertical >= firstVertical_ && vertical <= lastVertical_)) return 0.0;
    const Bracket v = verticalAxis_.find(vertical);
    const Bracket h = horizontalAxis_.find(horizontal);
    if (!v.found || !h.found) return 0.0;
    const double* lowerRow = &values_[static_cast<std::size_t>(h.lower) * columns_];
    const double* upperRow = &values_[static_cast<std::size_t>(h.upper) * columns_];
    const double atLower = lowerRow[v.lower] + (upperRow[v.lower] - lowerRow[v.lower]) * h.t;
    const double atUpper = lowerRow[v.upper] + (upperRow[v.upper] - lowerRow[v.upper]) * h.t;
    return atLower + (atUpper - atLower) * v.t;
  }

 private:
  int class_;
  AngleAxis verticalAxis_;
  AngleAxis horizontalAxis_;
  double firstVertical_;
  double lastVertical_;
  std::size_t columns_;
  std::vector<double> values_;
};

inline Bracket AngleAxis::find(double angle) const {
  const auto n = static_cast<std::int32_t>(angles_.size());
  if (n == 1) return {true, 0, 0, 0.0};
  if (!ascending_) return walk(angle);
  if (!(angle > angles_[0])) {
    if (angle == angles_[0]) return {true, 0, 1, 0.0};
    return {};
  }
  if (angle > angles_[n - 2]) return between(n - 2, angle);
  // first < angle <= second-to-last: k, the first entry at or above the
  // angle. A bucket holds at most one angle, so one step usually finds it;
  // the loops only mend rounding at bucket edges and repeated angles.
  double position = (angle - angles_[0]) * bucketScale_;
  const double lastBucket = static_cast<double>(bucketStart_.size() - 1);
  if (position > lastBucket) position = lastBucket;
  std::int32_t k = bucketStart_[static_cast<std::size_t>(position)];
  k += angles_[k] < angle;
  while (angles_[k] < angle) ++k;
  while (angles_[k - 1] >= angle) --k;
  // On an exact match the entry alone counts (t = 0).
  return between(k - (angles_[k] != angle), angle);
}

}  // namespace qs::elec::photometry
