// The point-by-point calculation eight (or four) points at a time with the
// processor's vector instructions, chosen at run time: what one luminaire
// needs per point, reduced to numbers the vector code reads directly.
#pragma once

#include <cstddef>

#include "photometrics/candela_table.h"

namespace qs::elec::photometry::kernel {

// The instruction sets the calculation has code for, weakest first.
enum class Isa { Portable = 0, Avx2 = 1, Avx512 = 2 };

// The best the processor runs.
Isa bestIsa();
// What calculations use: the best, unless limited (tests compare the
// paths on one machine; benchmarks time each).
Isa activeIsa();
void limitIsa(Isa limit);
const char* isaName(Isa isa);

// An evenly spaced axis (or a single angle, count 1): entry k is at
// first + k step.
struct EvenAxis {
  double first = 0.0;
  double step = 0.0;
  double inverseStep = 0.0;
  double lastLower = 0.0;  // count - 2: past it the last interval extends
  int count = 1;
};

struct Light {
  double lx = 0.0, ly = 0.0, lz = 0.0;  // inches
  double m[3][3] = {};                  // offset to the table's frame
  bool identity = false;                // m is the identity: the offset is the direction
  bool typeB = false;
  double factor = 0.0;
  const double* values = nullptr;  // row per horizontal angle
  int columns = 0;
  EvenAxis vertical, horizontal;
  double firstVertical = 0.0, lastVertical = 0.0;
  int foldClass = 3;
  bool folds = false;  // false when every folding rule of the class leaves the angles alone
};

// Points per step of the widest code; blocks handed to a block function
// hold a multiple of it.
constexpr std::size_t kLanes = 8;

// Adds each point's illuminance (0 when not above the smallest reported)
// to total[i], for i < n (a multiple of kLanes); x, y, z in inches, the
// arrays aligned to 64 bytes. Excluded points are the caller's.
using BlockFunction = void (*)(const Light& light, const double* x, const double* y, const double* z, double* total,
                               std::size_t n);

// nullptr for Portable or an instruction set this build has no code for.
BlockFunction blockFunction(Isa isa);

// atan(k / 8) for k = 0 .. 8, where the vector arc tangents start from
// (the nearest doubles).
inline constexpr double kEighthSteps[9] = {0.0,
                                           0.12435499454676144,
                                           0.24497866312686414,
                                           0.35877067027057225,
                                           0.4636476090008061,
                                           0.5585993153435624,
                                           0.6435011087932844,
                                           0.7188299996216245,
                                           0.7853981633974483};

}  // namespace qs::elec::photometry::kernel
