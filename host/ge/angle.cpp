#include "ge/angle.h"

#include <cmath>

namespace qs::ge {

double normalizeAngle(double angle) {
  double a = std::fmod(angle, kTwoPi);
  if (a < 0.0) a += kTwoPi;
  // fmod of a tiny negative angle plus 2*pi rounds to 2*pi itself.
  return a >= kTwoPi ? 0.0 : a;
}

}  // namespace qs::ge
