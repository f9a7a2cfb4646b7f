// Plot settings as people write them: paper names, scales and areas.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "gi/render.h"

namespace qs::gi {

namespace {

constexpr double kPtPerInch = 72.0;
constexpr double kPtPerMm = 72.0 / 25.4;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// A plain number, a fraction ("1/8") or a whole number and a fraction
// ("1 1/2"); advances pos past it. False when there is no number at pos.
bool readNumber(const std::string& s, size_t& pos, double& value) {
  auto skip = [&] {
    while (pos < s.size() && s[pos] == ' ') ++pos;
  };
  auto plain = [&](double& v) {
    skip();
    const char* begin = s.c_str() + pos;
    if (pos >= s.size() || !(std::isdigit(static_cast<unsigned char>(*begin)) || *begin == '.')) return false;
    char* end = nullptr;
    v = std::strtod(begin, &end);
    if (end == begin) return false;
    pos += static_cast<size_t>(end - begin);
    return std::isfinite(v);
  };
  double a = 0.0;
  if (!plain(a)) return false;
  size_t save = pos;
  skip();
  if (pos < s.size() && s[pos] == '/') {
    ++pos;
    double b = 0.0;
    if (!plain(b) || b == 0.0) return false;
    value = a / b;
    return true;
  }
  // "1 1/2": a whole number, a space, a fraction.
  pos = save;
  double n = 0.0;
  size_t at = pos;
  if (at < s.size() && s[at] == ' ' && plain(n)) {
    size_t slash = pos;
    while (slash < s.size() && s[slash] == ' ') ++slash;
    if (slash < s.size() && s[slash] == '/') {
      pos = slash + 1;
      double d = 0.0;
      if (!plain(d) || d == 0.0) return false;
      value = a + n / d;
      return true;
    }
  }
  pos = save;
  value = a;
  return true;
}

// A length with its unit, in inches: 1/8", 0.125 in, 1'-0", 10', 3mm, 1 m.
// A bare number is in defaultInches per unit.
bool readLength(const std::string& text, double& inches, double defaultInches) {
  const std::string s = lower(trim(text));
  size_t pos = 0;
  double total = 0.0;
  bool any = false;
  while (pos < s.size()) {
    double v = 0.0;
    if (!readNumber(s, pos, v)) return false;
    while (pos < s.size() && s[pos] == ' ') ++pos;
    const std::string rest = s.substr(pos);
    double unit = defaultInches;
    size_t used = 0;
    static const std::pair<const char*, double> kUnits[] = {
        {"\"", 1.0}, {"''", 1.0}, {"'", 12.0}, {"inches", 1.0}, {"inch", 1.0}, {"in", 1.0},
        {"feet", 12.0}, {"foot", 12.0}, {"ft", 12.0}, {"mm", 1.0 / 25.4}, {"cm", 10.0 / 25.4}, {"m", 1000.0 / 25.4}};
    for (const auto& [name, perUnit] : kUnits) {
      if (rest.rfind(name, 0) == 0) {
        unit = perUnit;
        used = std::char_traits<char>::length(name);
        break;
      }
    }
    if (used == 0 && any) unit = 1.0;  // 1'-6: the inches after feet
    pos += used;
    total += v * unit;
    any = true;
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '-')) ++pos;
  }
  if (!any || !(total > 0.0)) return false;
  inches = total;
  return true;
}

// Inches per drawing unit for $INSUNITS; unset or unknown units count as inches.
double inchesPerUnit(int insunits) {
  switch (insunits) {
    case 2: return 12.0;
    case 3: return 63360.0;
    case 4: return 1.0 / 25.4;
    case 5: return 10.0 / 25.4;
    case 6: return 1000.0 / 25.4;
    case 7: return 1e6 / 25.4;
    case 8: return 1e-6;
    case 9: return 1e-3;
    case 10: return 36.0;
    default: return 1.0;
  }
}

}  // namespace

bool paperSize(const std::string& name, double& widthPt, double& heightPt) {
  std::string key;
  for (char c : lower(name)) {
    if (c != ' ' && c != '-' && c != '_') key += c;
  }
  if (key.rfind("ansi", 0) == 0) {
    key = key.substr(4);
    if (key.size() != 1) return false;
  }
  if (key.rfind("iso", 0) == 0) key = key.substr(3);
  struct Size {
    const char* name;
    double w, h;  // inches for ANSI, millimetres for ISO
    bool inches;
  };
  static const Size kSizes[] = {
      {"a", 8.5, 11.0, true},     {"b", 11.0, 17.0, true},   {"c", 17.0, 22.0, true},
      {"d", 22.0, 34.0, true},    {"e", 34.0, 44.0, true},   {"a4", 210.0, 297.0, false},
      {"a3", 297.0, 420.0, false}, {"a2", 420.0, 594.0, false}, {"a1", 594.0, 841.0, false},
      {"a0", 841.0, 1189.0, false},
  };
  for (const Size& s : kSizes) {
    if (key == s.name) {
      const double k = s.inches ? kPtPerInch : kPtPerMm;
      widthPt = s.w * k;
      heightPt = s.h * k;
      return true;
    }
  }
  return false;
}

bool parseScale(const std::string& text, int insunits, double& pointsPerUnit, std::string& error) {
  const std::string s = trim(text);
  error = "cannot read the scale \"" + text + "\": write it as 1:100, 1/8\" = 1'-0\" or fit";
  const size_t colon = s.find(':');
  const size_t equals = s.find('=');
  if (colon != std::string::npos && equals == std::string::npos) {
    // Millimetres on paper to drawing units, whatever the drawing's units.
    size_t pos = 0;
    double paper = 0.0;
    double drawing = 0.0;
    const std::string a = s.substr(0, colon);
    const std::string b = s.substr(colon + 1);
    if (!readNumber(a, pos, paper) || trim(a.substr(pos)) != "") return false;
    pos = 0;
    if (!readNumber(b, pos, drawing) || trim(b.substr(pos)) != "") return false;
    if (!(paper > 0.0) || !(drawing > 0.0)) return false;
    pointsPerUnit = paper * kPtPerMm / drawing;
    error.clear();
    return true;
  }
  if (equals == std::string::npos) return false;
  double paperInches = 0.0;
  double drawingInches = 0.0;
  const double unit = inchesPerUnit(insunits);
  // A bare number on paper is inches; on the drawing side, drawing units.
  if (!readLength(s.substr(0, equals), paperInches, 1.0)) return false;
  if (!readLength(s.substr(equals + 1), drawingInches, unit)) return false;
  pointsPerUnit = paperInches * kPtPerInch / (drawingInches / unit);
  error.clear();
  return std::isfinite(pointsPerUnit) && pointsPerUnit > 0.0;
}

std::string setPlotOption(PlotSettings& p, const std::string& rawName, const std::string& value) {
  const std::string name = lower(trim(rawName));
  const std::string v = lower(trim(value));
  if (name == "paper") {
    if (v == "none" || v.empty()) {
      p.paperWidthPt = p.paperHeightPt = 0.0;
      p.paperName.clear();
      return "";
    }
    if (!paperSize(value, p.paperWidthPt, p.paperHeightPt)) {
      return "unknown paper size \"" + value + "\": use ANSI A to E or ISO A4 to A0";
    }
    p.paperName = trim(value);
    return "";
  }
  if (name == "orientation") {
    if (v == "landscape" || v == "l") {
      p.landscape = true;
    } else if (v == "portrait" || v == "p") {
      p.landscape = false;
    } else {
      return "orientation is landscape or portrait, not \"" + value + "\"";
    }
    return "";
  }
  if (name == "scale") {
    if (v == "fit" || v.empty()) {
      p.pointsPerUnit = 0.0;
      p.scaleText = "fit";
      return "";
    }
    // Checked now with inches for the units; worked out again against the
    // drawing's own units when plotting.
    double ppu = 0.0;
    std::string error;
    if (!parseScale(value, 1, ppu, error)) return error;
    p.pointsPerUnit = 0.0;
    p.scaleText = trim(value);
    return "";
  }
  if (name == "margins" || name == "margin") {
    // One value for all sides, or left,bottom,right,top; millimetres.
    double m[4];
    int n = 0;
    std::string rest = v;
    while (n < 4) {
      const size_t comma = rest.find(',');
      const std::string part = trim(rest.substr(0, comma));
      char* end = nullptr;
      m[n] = std::strtod(part.c_str(), &end);
      if (part.empty() || *end != '\0' || !std::isfinite(m[n]) || m[n] < 0.0) {
        return "margins are millimetres, one value or left,bottom,right,top: \"" + value + "\"";
      }
      ++n;
      if (comma == std::string::npos) break;
      rest = rest.substr(comma + 1);
    }
    if (n == 1) {
      for (double& x : p.margins) x = m[0];
    } else if (n == 4) {
      for (int i = 0; i < 4; ++i) p.margins[i] = m[i];
    } else {
      return "margins are millimetres, one value or left,bottom,right,top: \"" + value + "\"";
    }
    return "";
  }
  if (name == "area") {
    if (v == "extents") {
      p.area = PlotSettings::Area::Extents;
      return "";
    }
    return "the area is extents, or give a window or a view";
  }
  if (name == "window") {
    // x1,y1,x2,y2 or "x1,y1 x2,y2"
    std::string s = trim(value);
    double c[4];
    std::replace(s.begin(), s.end(), ' ', ',');
    int n = 0;
    size_t pos = 0;
    while (n < 4 && pos <= s.size()) {
      const size_t comma = s.find(',', pos);
      const std::string part = s.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
      pos = comma == std::string::npos ? s.size() + 1 : comma + 1;
      if (part.empty()) continue;
      char* end = nullptr;
      c[n] = std::strtod(part.c_str(), &end);
      if (*end != '\0' || !std::isfinite(c[n])) break;
      ++n;
    }
    if (n != 4 || pos <= s.size()) {
      return "a window is two corners: x1,y1,x2,y2";
    }
    p.window = {c[0], c[1], c[2], c[3]};
    if (p.window.xmin == p.window.xmax || p.window.ymin == p.window.ymax) return "the plot window is empty";
    p.area = PlotSettings::Area::Window;
    return "";
  }
  if (name == "view") {
    if (trim(value).empty()) return "a view needs its name";
    p.view = trim(value);
    p.area = PlotSettings::Area::View;
    return "";
  }
  if (name == "colors" || name == "colours" || name == "color" || name == "colour") {
    if (v == "color" || v == "colour") {
      p.colors = PlotColors::Color;
    } else if (v == "monochrome" || v == "mono") {
      p.colors = PlotColors::Monochrome;
    } else if (v == "screen") {
      p.colors = PlotColors::Screen;
    } else {
      return "colors are color, monochrome or screen, not \"" + value + "\"";
    }
    return "";
  }
  if (name == "text") {
    if (v == "font") {
      p.fontText = true;
    } else if (v == "strokes" || v == "stroke") {
      p.fontText = false;
    } else {
      return "text is font or strokes, not \"" + value + "\"";
    }
    return "";
  }
  if (name == "dpi") {
    char* end = nullptr;
    const double d = std::strtod(v.c_str(), &end);
    if (v.empty() || *end != '\0' || !(d >= 10.0 && d <= 1200.0)) return "dpi is a number from 10 to 1200";
    p.dpi = d;
    return "";
  }
  return "unknown plot setting \"" + rawName + "\"";
}

}  // namespace qs::gi
