// Writes the project's own photometric files (IES LM-63-2002): candela
// tables sampled from analytic distributions, so that tests and examples
// know the answer a calculation must give.
//   qs_write_photometry DIR          writes every file into DIR
//   qs_write_photometry --check DIR  compares DIR's .ies files with what it
//                                    would write; exit status 1 on any
//                                    difference, missing or extra file
//
// The distributions (I in candela; V, H the file's vertical and horizontal
// angles in degrees):
//   isotropic.ies              type C, I = 1000
//   lambertian.ies             type C, I = 1000 cos V (V 0..90)
//   narrow_beam.ies            type C, I = 20000 cos^40 V
//   asymmetric_quadrant.ies    type C, H 0..90,  I = 1000 cos V (1 + 0.5 cos 2H)
//   asymmetric_bilateral.ies   type C, H 0..180, I = 1000 cos V (1 + 0.5 cos H)
//   asymmetric_full.ies        type C, H 0..360, I = 1000 cos V (1 + 0.5 cos H + 0.25 sin H)
//   floodlight_type_b.ies      type B, V -90..90, H 0..90, I = 10000 cos^8 V cos^2 H,
//                              with a lamp tilt table (TILT=INCLUDE)
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Distribution {
  std::string file;
  std::string description;
  int photometricType;  // 1 C, 2 B
  std::vector<double> vertical;
  std::vector<double> horizontal;
  std::function<double(double v, double h)> candela;  // degrees
  bool tiltIncluded = false;
};

std::vector<double> steps(double first, double last, double step) {
  std::vector<double> angles;
  const int n = static_cast<int>(std::lround((last - first) / step));
  for (int i = 0; i <= n; ++i) angles.push_back(first + i * step);
  return angles;
}

double cosd(double degrees) { return std::cos(degrees * std::numbers::pi / 180.0); }
double sind(double degrees) { return std::sin(degrees * std::numbers::pi / 180.0); }

// Four decimals, without trailing zeros: the candela values are known to
// 0.00005 cd, and the angles are exact.
std::string number(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
  std::string s(text, result.ptr);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Values ten to a line, as photometric files wrap them.
void writeValues(std::ostream& out, const std::vector<double>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    out << number(values[i]) << (i + 1 == values.size() || i % 10 == 9 ? "\n" : " ");
  }
}

std::string render(const Distribution& d) {
  std::ostringstream out;
  out << "IESNA:LM-63-2002\n";
  out << "[TEST] qscad analytic photometry\n";
  out << "[MANUFAC] qscad\n";
  out << "[LUMCAT] " << d.file.substr(0, d.file.size() - 4) << "\n";
  out << "[LUMINAIRE] " << d.description << "\n";
  if (d.tiltIncluded) {
    // Lamp output by lamp tilt: geometry 1 (vertical base-up lamp).
    out << "TILT=INCLUDE\n1\n7\n";
    writeValues(out, {0, 15, 30, 45, 60, 75, 90});
    writeValues(out, {1, 0.98, 0.95, 0.9, 0.85, 0.8, 0.75});
  } else {
    out << "TILT=NONE\n";
  }
  // Lamps, lumens per lamp (-1: absolute photometry), multiplier, counts,
  // type, units (1 feet), luminous opening (a point).
  out << "1 -1 1 " << d.vertical.size() << " " << d.horizontal.size() << " " << d.photometricType << " 1 0 0 0\n";
  // Ballast factor, ballast-lamp photometric factor, input watts.
  out << "1 1 100\n";
  writeValues(out, d.vertical);
  writeValues(out, d.horizontal);
  for (double h : d.horizontal) {
    std::vector<double> row;
    for (double v : d.vertical) row.push_back(d.candela(v, h));
    writeValues(out, row);
  }
  return out.str();
}

std::vector<Distribution> distributions() {
  const auto down = steps(0, 90, 1);
  return {
      {"isotropic.ies",
       "isotropic point source, I = 1000 cd",
       1,
       steps(0, 180, 5),
       {0.0},
       [](double, double) { return 1000.0; }},
      {"lambertian.ies",
       "Lambertian emitter, I = 1000 cos V",
       1,
       down,
       {0.0},
       [](double v, double) { return 1000.0 * cosd(v); }},
      {"narrow_beam.ies",
       "narrow beam, I = 20000 cos^40 V",
       1,
       down,
       {0.0},
       [](double v, double) { return 20000.0 * std::pow(cosd(v), 40); }},
      {"asymmetric_quadrant.ies", "quadrant symmetric, I = 1000 cos V (1 + 0.5 cos 2H)", 1, steps(0, 90, 5),
       steps(0, 90, 15), [](double v, double h) { return 1000.0 * cosd(v) * (1.0 + 0.5 * cosd(2 * h)); }},
      {"asymmetric_bilateral.ies", "bilateral, I = 1000 cos V (1 + 0.5 cos H)", 1, steps(0, 90, 5), steps(0, 180, 15),
       [](double v, double h) { return 1000.0 * cosd(v) * (1.0 + 0.5 * cosd(h)); }},
      {"asymmetric_full.ies", "no symmetry, I = 1000 cos V (1 + 0.5 cos H + 0.25 sin H)", 1, steps(0, 90, 5),
       steps(0, 360, 15), [](double v, double h) { return 1000.0 * cosd(v) * (1.0 + 0.5 * cosd(h) + 0.25 * sind(h)); }},
      {"floodlight_type_b.ies", "type B floodlight, I = 10000 cos^8 V cos^2 H", 2, steps(-90, 90, 5), steps(0, 90, 5),
       [](double v, double h) { return 10000.0 * std::pow(cosd(v), 8) * std::pow(cosd(h), 2); }, true},
  };
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int write(const fs::path& dir) {
  for (const Distribution& d : distributions()) {
    std::ofstream out(dir / d.file, std::ios::binary);
    out << render(d);
    if (!out) {
      std::cerr << "cannot write " << (dir / d.file).string() << "\n";
      return 1;
    }
  }
  return 0;
}

int check(const fs::path& dir) {
  std::map<std::string, std::string> expected;
  for (const Distribution& d : distributions()) expected[d.file] = render(d);
  int failures = 0;
  for (const auto& [file, text] : expected) {
    const fs::path path = dir / file;
    if (!fs::exists(path)) {
      std::cerr << file << ": missing\n";
      ++failures;
    } else if (readFile(path) != text) {
      std::cerr << file << ": differs from what qs_write_photometry writes\n";
      ++failures;
    }
  }
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".ies" && expected.count(name) == 0) {
      std::cerr << name << ": not written by qs_write_photometry\n";
      ++failures;
    }
  }
  if (failures == 0) std::cout << expected.size() << " photometric files match\n";
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) return write(argv[1]);
  if (argc == 3 && std::string(argv[1]) == "--check") return check(argv[2]);
  std::cerr << "usage: qs_write_photometry DIR | --check DIR\n";
  return 2;
}
