// Light reflected by room surfaces, gathered at calculation points.
//
// The companion layer divides the room's surfaces into reflecting patches
// and works out how strongly each re-emits light toward either side of it;
// this gathers that light with the point-source law of the direct
// calculation (inverse square, cosine cubed) at every calculation point and
// sums it over the patches, in foot-candles.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "photometrics/obstructions.h"
#include "photometrics/pbp_calc.h"

namespace qs::elec::photometry {

// A reflecting patch: where it is (x, y in drawing units, z in inches), what
// it sends toward each of its two sides, and a horizontal direction n that
// tells the sides apart. A point P is on the front side when
// n.x (patch.y - P.y) - n.y (patch.x - P.x) > 0.
struct Patch {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double front = 0.0;  // candela-like: foot-candles times square feet
  double back = 0.0;
  double nx = 0.0;
  double ny = 0.0;
};

// Intensities at or below this are not gathered, and neither are single
// contributions at or below it.
constexpr double kSmallestReflection = 0.0001;
// The reflected illuminance a point must exceed to be reported.
constexpr double kReportedReflection = 0.001;

// Told before each patch is gathered: how many patches are done.
using PatchProgress = std::function<void(std::size_t done)>;

// Adds to every point's value the light of every patch. Points blocked from
// a patch by an obstruction (ceilings included) get nothing from it.
// threads: 0 lets large jobs share the work between the machine's cores;
// every point sums its patches in the same order either way, so the results
// do not depend on it. progress is called from the calling thread only.
void gatherReflections(const std::vector<Patch>& patches, std::vector<CalcPoint>& points, const UnitFlags& units,
                       const std::vector<Obstruction>* obstructions = nullptr, const PatchProgress& progress = {},
                       unsigned threads = 0);

}  // namespace qs::elec::photometry
