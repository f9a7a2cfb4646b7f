// Angle helpers shared by the geometry classes.
#pragma once

#include <numbers>

namespace qs::ge {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The same direction expressed in [0, 2*pi).
double normalizeAngle(double angle);

}  // namespace qs::ge
