#include "lisp/units.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "lisp/builtins_common.h"

namespace qs::lisp::detail {

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string fixed(double v, int precision) {
  std::string s = formatDouble(v, std::chars_format::fixed, precision);
  // "-0.00": the sign of a value that rounds to zero means nothing.
  if (s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
  return s;
}

// DIMZIN bit 8 drops trailing zeros (and a bare point), bit 4 the zero before the point.
std::string suppressZeros(std::string s, int dimzin) {
  if ((dimzin & 8) && s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (dimzin & 4) {
    std::size_t sign = s[0] == '-' ? 1 : 0;
    if (s.size() > sign + 1 && s[sign] == '0' && s[sign + 1] == '.') s.erase(sign, 1);
  }
  if (s.empty() || s == "-") s.assign(1, '0');
  return s;
}

std::string wholeNumber(double v) { return formatDouble(v, std::chars_format::fixed, 0); }

std::string scientific(double v, int precision, int dimzin) {
  std::string s = formatDouble(v, std::chars_format::scientific, precision);
  auto e = s.find('e');
  if (e == std::string::npos) return s;
  return suppressZeros(s.substr(0, e), dimzin & 8) + "E" + s.substr(e + 1);
}

// units: a count of 1/denominator parts. "5 1/2", or "1/2" when a zero whole
// part would say nothing.
std::string fractionText(double units, double denominator, const char* separator, bool keepZeroWhole) {
  double whole = std::floor(units / denominator);
  auto num = static_cast<std::int64_t>(units - whole * denominator);
  auto den = static_cast<std::int64_t>(denominator);
  if (num == 0) return wholeNumber(whole);
  std::int64_t g = std::gcd(num, den);
  std::string fraction = std::to_string(num / g) + "/" + std::to_string(den / g);
  if (whole == 0 && !keepZeroWhole) return fraction;
  return wholeNumber(whole) + separator + fraction;
}

std::string feetAndInches(double v, int precision, const UnitStyle& style, bool architectural) {
  double perInch = architectural ? std::ldexp(1.0, precision) : std::pow(10.0, precision);
  double scaled = std::round(std::fabs(v) * perInch);
  double perFoot = 12 * perInch;
  double feet = std::floor(scaled / perFoot);
  double rest = scaled - feet * perFoot;

  // DIMZIN 0..3: which of zero feet and exactly zero inches are shown.
  int zin = style.dimzin & 3;
  bool showFeet = feet != 0 || zin == 1 || zin == 2;
  bool showInches = rest != 0 || zin == 1 || zin == 3 || !showFeet;

  std::string out = (v < 0 && scaled != 0) ? "-" : "";
  if (showFeet) out += wholeNumber(feet) + "'";
  if (showFeet && showInches && !style.unitmode) out += "-";
  if (showInches) {
    if (architectural)
      out += fractionText(rest, perInch, style.unitmode ? "-" : " ", showFeet);
    else
      out += suppressZeros(fixed(rest / perInch, precision), style.dimzin & 12);
    out += "\"";
  }
  return out;
}

std::string fractional(double v, int precision, const UnitStyle& style) {
  double denominator = std::ldexp(1.0, precision);
  double scaled = std::round(std::fabs(v) * denominator);
  std::string sign = (v < 0 && scaled != 0) ? "-" : "";
  return sign + fractionText(scaled, denominator, style.unitmode ? "-" : " ", false);
}

// --- parsing ---------------------------------------------------------------

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// An unsigned decimal or scientific number that fills the whole text.
bool parseNumber(std::string_view s, double& out) {
  s = trim(s);
  if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '.')) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

bool parseUnsignedInt(std::string_view s, double& out) {
  s = trim(s);
  if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos) return false;
  return parseNumber(s, out);
}

// "5.5", "5 1/2", "5-1/2" or "1/2".
bool parseFractionOrNumber(std::string_view s, bool allowFraction, double& out) {
  s = trim(s);
  auto slash = s.find('/');
  if (slash == std::string_view::npos) return parseNumber(s, out);
  if (!allowFraction) return false;
  std::string_view head = s.substr(0, slash), den = s.substr(slash + 1);
  double whole = 0, num = 0, d = 0;
  auto split = head.find_last_of(" -");
  if (split != std::string_view::npos) {
    if (!parseUnsignedInt(head.substr(0, split), whole)) return false;
    head = head.substr(split + 1);
  }
  if (!parseUnsignedInt(head, num) || !parseUnsignedInt(den, d) || d == 0) return false;
  out = whole + num / d;
  return true;
}

double normalizeRadians(double r) {
  r = std::fmod(r, 2 * kPi);
  if (r < 0) r += 2 * kPi;
  return r >= 2 * kPi ? 0 : r;
}

// A decimal value of a circular measure, with a full turn shown as zero.
std::string circular(double v, double fullTurn, int precision, int dimzin) {
  double scale = std::pow(10.0, precision);
  if (std::round(v * scale) / scale >= fullTurn) v = 0;
  return suppressZeros(fixed(v, precision), dimzin);
}

// Degrees, minutes and seconds as counted units: a precision of 0 counts
// degrees, 1-2 minutes, 3-4 seconds, and every step above 4 adds a decimal
// place to the seconds.
std::int64_t dmsUnitsPerDegree(int precision) {
  if (precision == 0) return 1;
  if (precision <= 2) return 60;
  std::int64_t u = 3600;
  for (int k = 4; k < precision; ++k) u *= 10;
  return u;
}

std::string dmsText(std::int64_t units, int precision) {
  if (precision == 0) return std::to_string(units) + "d";
  if (precision <= 2) return std::to_string(units / 60) + "d" + std::to_string(units % 60) + "'";
  std::int64_t perSecond = dmsUnitsPerDegree(precision) / 3600;
  std::int64_t perDegree = 3600 * perSecond;
  std::int64_t degrees = units / perDegree, rest = units % perDegree;
  std::int64_t minutes = rest / (60 * perSecond), seconds = rest % (60 * perSecond);
  std::string text =
      std::to_string(degrees) + "d" + std::to_string(minutes) + "'" + std::to_string(seconds / perSecond);
  if (perSecond > 1) {
    std::string decimals = std::to_string(seconds % perSecond);
    decimals.insert(0, static_cast<std::size_t>(precision - 4) - decimals.size(), '0');
    text += '.';
    text += decimals;
  }
  return text + "\"";
}

std::string surveyor(double degrees, int precision, const UnitStyle& style) {
  std::int64_t u = dmsUnitsPerDegree(precision);
  auto total = static_cast<std::int64_t>(std::llround(degrees * static_cast<double>(u))) % (360 * u);
  if (total == 0) return "E";
  if (total == 90 * u) return "N";
  if (total == 180 * u) return "W";
  if (total == 270 * u) return "S";
  char ns, ew;
  std::int64_t bearing;
  if (total < 90 * u) {
    ns = 'N', ew = 'E', bearing = 90 * u - total;
  } else if (total < 180 * u) {
    ns = 'N', ew = 'W', bearing = total - 90 * u;
  } else if (total < 270 * u) {
    ns = 'S', ew = 'W', bearing = 270 * u - total;
  } else {
    ns = 'S', ew = 'E', bearing = total - 270 * u;
  }
  std::string sep = style.unitmode ? "" : " ";
  return std::string(1, ns) + sep + dmsText(bearing, precision) + sep + std::string(1, ew);
}

// "45d30'15.5\"" and its shorter forms, or a plain number of degrees.
bool parseDms(std::string_view s, double& degrees) {
  s = trim(s);
  auto d = s.find('D');
  if (d == std::string_view::npos) return parseNumber(s, degrees);
  double deg = 0, min = 0, sec = 0;
  if (!parseNumber(s.substr(0, d), deg)) return false;
  std::string_view rest = trim(s.substr(d + 1));
  auto m = rest.find('\'');
  if (m != std::string_view::npos) {
    if (!parseNumber(rest.substr(0, m), min)) return false;
    rest = trim(rest.substr(m + 1));
  }
  if (!rest.empty()) {
    if (rest.back() == '"') rest.remove_suffix(1);
    if (!parseNumber(rest, sec)) return false;
  }
  degrees = deg + min / 60 + sec / 3600;
  return true;
}

}  // namespace

std::optional<std::string> formatDistance(double value, int mode, int precision, const UnitStyle& style) {
  precision = std::clamp(precision, 0, 8);
  if (!std::isfinite(value)) return std::nullopt;
  // Modes 3 to 5 count whole units of their smallest step in a double and an
  // int64; past 2^53 those counts are no longer exact.
  constexpr double kExactCounts = 9007199254740992.0;
  if (mode == 3 && std::fabs(value) * std::pow(10.0, precision) >= kExactCounts) return std::nullopt;
  if ((mode == 4 || mode == 5) && std::fabs(value) * std::ldexp(1.0, precision) >= kExactCounts) return std::nullopt;
  switch (mode) {
    case 1: return scientific(value, precision, style.dimzin);
    case 3: return feetAndInches(value, precision, style, false);
    case 4: return feetAndInches(value, precision, style, true);
    case 5: return fractional(value, precision, style);
    default: return suppressZeros(fixed(value, precision), style.dimzin);
  }
}

std::optional<double> parseDistance(std::string_view text, int mode) {
  std::string_view s = trim(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s = trim(s.substr(1));
  }
  bool feetAndInches = mode == 3 || mode == 4;
  bool fractions = mode >= 3;
  double inches = 0;
  auto quote = s.find('\'');
  if (quote != std::string_view::npos) {
    if (!feetAndInches) return std::nullopt;
    double feet = 0;
    if (!parseNumber(s.substr(0, quote), feet)) return std::nullopt;
    std::string_view rest = trim(s.substr(quote + 1));
    if (!rest.empty() && rest[0] == '-') rest = trim(rest.substr(1));
    if (!rest.empty() && rest.back() == '"') rest.remove_suffix(1);
    if (!trim(rest).empty() && !parseFractionOrNumber(rest, fractions, inches)) return std::nullopt;
    inches += feet * 12;
  } else {
    if (!s.empty() && s.back() == '"') {
      if (!feetAndInches) return std::nullopt;
      s.remove_suffix(1);
    }
    if (!parseFractionOrNumber(s, fractions, inches)) return std::nullopt;
  }
  return negative ? -inches : inches;
}

std::optional<std::string> formatAngle(double radians, int mode, int precision, const UnitStyle& style) {
  precision = std::clamp(precision, 0, 8);
  if (!std::isfinite(radians)) return std::nullopt;
  double a = normalizeRadians(radians);
  double degrees = a * 180 / kPi;
  switch (mode) {
    case 1: {
      std::int64_t u = dmsUnitsPerDegree(precision);
      return dmsText(std::llround(degrees * static_cast<double>(u)) % (360 * u), precision);
    }
    case 2: return circular(a * 200 / kPi, 400, precision, style.dimzin) + "g";
    case 3: return circular(a, 2 * kPi, precision, style.dimzin) + "r";
    case 4: return surveyor(degrees, precision, style);
    default: return circular(degrees, 360, precision, style.dimzin);
  }
}

std::optional<double> parseAngle(std::string_view text, int mode) {
  std::string s;
  for (char ch : trim(text)) s += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (s.empty()) return std::nullopt;

  double degrees = 0;
  if (s == "E") {
    degrees = 0;
  } else if (s == "W") {
    degrees = 180;
  } else if (s[0] == 'N' || s[0] == 'S') {
    std::string compact;
    for (char ch : s)
      if (!std::isspace(static_cast<unsigned char>(ch))) compact += ch;
    bool north = compact[0] == 'N';
    if (compact.size() == 1) {
      degrees = north ? 90 : 270;
    } else {
      char ew = compact.back();
      double bearing = 0;
      if ((ew != 'E' && ew != 'W') || !parseDms(compact.substr(1, compact.size() - 2), bearing) || bearing > 90)
        return std::nullopt;
      bool east = ew == 'E';
      degrees = north ? (east ? 90 - bearing : 90 + bearing) : (east ? 270 + bearing : 270 - bearing);
    }
  } else {
    std::string_view v = s;
    bool negative = false;
    if (v[0] == '-' || v[0] == '+') {
      negative = v[0] == '-';
      v.remove_prefix(1);
    }
    double x = 0;
    if (!v.empty() && v.back() == 'G') {
      if (!parseNumber(v.substr(0, v.size() - 1), x)) return std::nullopt;
      degrees = x * 0.9;
    } else if (!v.empty() && v.back() == 'R') {
      if (!parseNumber(v.substr(0, v.size() - 1), x)) return std::nullopt;
      degrees = x * 180 / kPi;
    } else if (v.find_first_of("D'\"") != std::string_view::npos) {
      if (!parseDms(v, degrees)) return std::nullopt;
    } else {
      if (!parseNumber(v, x)) return std::nullopt;
      degrees = mode == 2 ? x * 0.9 : mode == 3 ? x * 180 / kPi : x;
    }
    if (negative) degrees = -degrees;
  }
  return normalizeRadians(degrees * kPi / 180);
}

}  // namespace qs::lisp::detail
