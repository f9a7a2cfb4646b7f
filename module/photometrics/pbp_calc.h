// Direct illuminance of one luminaire at many calculation points: drawing
// units to inches, the direction of each point in the luminaire's own frame
// (rotation and two tilts; types A, B and C), the candela toward it and the
// inverse-square cosine-cubed law, in foot-candles.
//
// Everything that does not change from point to point (the rotation and
// tilt matrix, the unit factor, the scaling, the table's search buckets) is
// prepared once per call; each point then costs a few multiplications, two
// square roots, two arc tangents and one table look-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "photometrics/candela_table.h"
#include "photometrics/obstructions.h"
#include "photometrics/pbp_kernel.h"

namespace qs::elec::photometry {

// The product computes every angle with these values of pi and pi / 2.
constexpr double kPi = 3.14159265;
constexpr double kHalfPi = 1.570796325;

// The drawing's length unit, from the unit option: flags in the order FOOT,
// INCH, MILLIMETER, CENTIMETER, METER; the first one set decides.
struct UnitFlags {
  bool foot = false;
  bool inch = false;
  bool millimeter = false;
  bool centimeter = false;
  bool meter = false;
};
// The flag an option value ("FOOT", "INCH", "MILLIMETER", "CENTIMETER",
// "METER") names; any other value sets none.
UnitFlags unitFlagsFor(const std::string& optionValue);
// Inches per drawing unit; 1 when no flag is set.
double inchesPerUnit(const UnitFlags& units);

struct ScalingPair {
  double a = 0.0;
  double b = 0.0;
};

struct Luminaire {
  double x = 0.0;         // drawing units
  double y = 0.0;         // drawing units
  double z = 0.0;         // inches
  double rotation = 0.0;  // radians
  double tilt1 = 0.0;     // degrees
  double tilt2 = 0.0;     // degrees
  // The first pair always counts; the second and third only when their b is
  // not 0.
  ScalingPair scaling[3] = {{1.0, 1.0}, {}, {}};
};

// A calculation point: x, y in drawing units, z in inches. A value of -1
// on entry excludes the point; every value is replaced by the result.
struct CalcPoint {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double value = 0.0;
};
constexpr double kExcludedPoint = -1.0;

// Results at or below this many foot-candles are reported as 0.
constexpr double kSmallestIlluminance = 0.0001;

// What one call computes with. The luminaire's data must be complete.
class PointByPoint {
 public:
  PointByPoint(const PhotometricData& data, const Luminaire& luminaire, const UnitFlags& units);

  // Fills every point's value. With obstructions, points the luminaire
  // cannot see get 0; useCeilings lets ceiling obstructions take part.
  // threads: 0 lets large calls share the work between the machine's
  // cores; the results are the same either way.
  void run(std::vector<CalcPoint>& points, const std::vector<Obstruction>* obstructions = nullptr,
           bool useCeilings = false, unsigned threads = 0) const;

  // The luminaire's position in inches.
  Point3 light() const { return {lx_, ly_, lz_}; }
  double inchesPerUnit() const { return scale_; }

  // Adds the illuminance at n points (x, y, z in inches, 64-byte aligned
  // arrays; n a multiple of kernel::kLanes) to total, 0 for each result not
  // above kSmallestIlluminance; excluded points are the caller's. With a
  // block function (one of the processor's vector paths) whenever the
  // table allows it, else one point at a time.
  void addTo(const double* x, const double* y, const double* z, double* total, std::size_t n,
             kernel::BlockFunction vector) const;

 private:
  // The direction of a point (inches) in the table's angles, and what
  // multiplies the candela toward it to give its illuminance.
  void direction(double x, double y, double z, double& vertical, double& horizontal, double& reach) const;

  CandelaTable table_;
  bool typeB_;
  double scale_;         // inches per drawing unit
  double lx_, ly_, lz_;  // the luminaire, inches
  // From the offset point - luminaire (inches) to the direction the table is
  // read in: for types A and C the tilted, rotated frame; for type B the
  // rotated frame after the tilt has turned the point.
  double m_[3][3];
  double factor_;  // 144 (inches squared per square foot) x multiplier x scaling
  // The same for the vector paths, when both axes of the table are evenly
  // spaced (a single angle counts as even).
  kernel::Light kernel_;
  bool vector_ = false;
};

// Several luminaires over the same points, in one pass: each block of
// points stays in the processor's cache while every luminaire adds to it.
// A point's value is the sum, in the order the luminaires were added, of
// what each luminaire's own calculation gives it.
class PointByPointSet {
 public:
  explicit PointByPointSet(const UnitFlags& units) : units_(units) {}

  void add(const PhotometricData& data, const Luminaire& luminaire) { lights_.emplace_back(data, luminaire, units_); }
  std::size_t size() const { return lights_.size(); }

  // As PointByPoint::run, summed over the luminaires; without luminaires
  // every value is 0.
  void run(std::vector<CalcPoint>& points, const std::vector<Obstruction>* obstructions = nullptr,
           bool useCeilings = false, unsigned threads = 0) const;

 private:
  UnitFlags units_;
  std::vector<PointByPoint> lights_;
};

// Runs luminaires over points (see PointByPointSet::run); count >= 1, all
// with the same units.
void illuminate(const PointByPoint* lights, std::size_t count, std::vector<CalcPoint>& points,
                const std::vector<Obstruction>* obstructions, bool useCeilings, unsigned threads);

namespace detail {
// atan(k / 64) for k = 0 .. 64, which the arc tangents start from.
const double* atanSteps();
}  // namespace detail

// One call of the calculation: the values of points for one luminaire.
void computeIlluminance(const PhotometricData& data, const Luminaire& luminaire, const UnitFlags& units,
                        std::vector<CalcPoint>& points, const std::vector<Obstruction>* obstructions = nullptr,
                        bool useCeilings = false, unsigned threads = 0);

}  // namespace qs::elec::photometry
