// Linear and angular unit formats of rtos / distof and angtos / angtof.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qs::lisp::detail {

// The system variables that shape a formatted value.
struct UnitStyle {
  int dimzin = 0;         // zero suppression bits
  bool unitmode = false;  // 1: show units the way they are typed (1'5-1/2", N45dE)
};

// mode 1 scientific, 2 decimal, 3 engineering, 4 architectural, 5 fractional.
// Nothing when the value cannot be shown in that mode: NaN or an infinity in
// any mode; in modes 3 to 5 a value whose count of the smallest shown unit
// reaches 2^53, beyond which whole counts are no longer exact.
std::optional<std::string> formatDistance(double value, int mode, int precision, const UnitStyle& style);
std::optional<double> parseDistance(std::string_view text, int mode);

// mode 0 degrees, 1 degrees/minutes/seconds, 2 grads, 3 radians, 4 surveyor's units.
// Nothing for NaN or an infinity.
std::optional<std::string> formatAngle(double radians, int mode, int precision, const UnitStyle& style);
std::optional<double> parseAngle(std::string_view text, int mode);

}  // namespace qs::lisp::detail
