#include "gi/stroke_font.h"

#include "gi/mtext_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>

namespace qs::gi {

namespace {

// Glyphs are drawn on a grid of 12 units per cap height (x-height 8,
// descender -4) so that most coordinates are whole numbers.
constexpr double kGrid = 12.0;

// A glyph's strokes as text: strokes are separated by ';', the points of a
// stroke by spaces. A point is "x,y". "Acx,cy,rx,ry,a0,a1" appends an
// elliptical arc from angle a0 to a1 (degrees; a1 < a0 runs clockwise), so
// round letters need no hand-computed points.
struct GlyphDef {
  char32_t cp;
  double advance;  // grid units
  const char* strokes;
};

constexpr GlyphDef kGlyphs[] = {
    {U' ', 6, ""},
    {U'!', 4, "2,12 2,3.5; 2,0 2,0.6"},
    {U'"', 6, "2,12 2,8.5; 4,12 4,8.5"},
    {U'#', 10, "3.8,11 2.6,1; 7.4,11 6.2,1; 1.4,8 9,8; 1,4 8.6,4"},
    {U'$', 10, "A5,8.25,3.5,2.25,30,270 A5,3.75,3.8,2.25,90,-150; 5,12 5,0"},
    {U'%', 11, "1,0 10,12; A3,9.5,2,2.5,0,360; A8,2.5,2,2.5,0,360"},
    {U'&', 10,
     "9,0 2.8,7.6 2.5,8.5 2.6,10 3.4,11.6 4.6,12 5.9,11.6 6.6,10.4 6.3,9 5,7.6 1.8,5 1,3.5 "
     "1.2,1.6 2.4,0.3 4,0 5.8,0.5 7.6,2.3 8.7,5"},
    {U'\'', 4, "2,12 2,8.5"},
    {U'(', 6, "A7.5,5.5,5,8,125,235"},
    {U')', 6, "A-1.5,5.5,5,8,55,-55"},
    {U'*', 8, "4,11 4,5; 1.4,9.5 6.6,6.5; 1.4,6.5 6.6,9.5"},
    {U'+', 10, "5,10 5,2; 1,6 9,6"},
    {U',', 4, "2.4,0.6 2.4,0 1.4,-2"},
    {U'-', 8, "1.5,5 6.5,5"},
    {U'.', 4, "2,0 2,0.6"},
    {U'/', 7, "1,0 6,12"},
    {U'0', 10, "A5,8.5,3.5,3.5,0,180 1.5,3.5 A5,3.5,3.5,3.5,180,360 8.5,8.5"},
    {U'1', 10, "2.5,9.5 5.5,12 5.5,0"},
    {U'2', 10, "A5,8.5,3.5,3.5,160,-35 1.5,0 8.5,0"},
    {U'3', 10, "A5,9.25,3.2,2.75,150,-90 A5,3.25,3.5,3.25,90,-150"},
    {U'4', 10, "6.5,0 6.5,12 1,3.5 9,3.5"},
    {U'5', 10, "8,12 2.2,12 1.9,6.7 A4.8,4,3.7,4,137,-150"},
    {U'6', 10, "A6.5,4,5,8,60,180 A5,4,3.5,4,180,540"},
    {U'7', 10, "1.5,12 8.5,12 3.5,0"},
    {U'8', 10, "A5,9,3,3,-90,270; A5,3,3.5,3,90,450"},
    {U'9', 10, "A5,8,3.5,4,0,360 A3.5,8,5,8,0,-120"},
    {U':', 4, "2,8 2,7.4; 2,0 2,0.6"},
    {U';', 4, "2,8 2,7.4; 2.4,0.6 2.4,0 1.4,-2"},
    {U'<', 9, "8,10 1,6 8,2"},
    {U'=', 10, "1,8 9,8; 1,4 9,4"},
    {U'>', 9, "1,10 8,6 1,2"},
    {U'?', 9, "A4.5,9,3.5,3,160,-90 4.5,3.5; 4.5,0 4.5,0.6"},
    {U'@', 13, "A6.5,6,2.5,3,0,360; 9,9 9,4 A10.25,4,1.25,1.5,180,360 11.5,6 A6.5,6,5,6,0,300"},
    {U'A', 10, "1,0 5,12 9,0; 2.5,4.5 7.5,4.5"},
    {U'B', 10, "1,0 1,12 5.5,12 A5.5,9,3,3,90,-90 1,6; 1,6 6,6 A6,3,3,3,90,-90 1,0"},
    {U'C', 10, "A5,8,4,4,30,180 1,4 A5,4,4,4,180,330"},
    {U'D', 10, "1,0 1,12 5,12 A5,8,4,4,90,0 9,4 A5,4,4,4,0,-90 1,0"},
    {U'E', 10, "9,12 1,12 1,0 9,0; 1,6 7,6"},
    {U'F', 10, "9,12 1,12 1,0; 1,6 7,6"},
    {U'G', 10, "A5,8,4,4,30,180 1,4 A5,4,4,4,180,360 9,6 5.5,6"},
    {U'H', 10, "1,0 1,12; 9,0 9,12; 1,6 9,6"},
    {U'I', 6, "3,0 3,12; 1.5,12 4.5,12; 1.5,0 4.5,0"},
    {U'J', 10, "8,12 8,4 A4.5,4,3.5,4,0,-180"},
    {U'K', 10, "1,0 1,12; 9,12 1,4; 3.5,6.5 9,0"},
    {U'L', 9, "1,12 1,0 8,0"},
    {U'M', 11, "1,0 1,12 5.5,3 10,12 10,0"},
    {U'N', 10, "1,0 1,12 9,0 9,12"},
    {U'O', 10, "A5,8,4,4,0,180 1,4 A5,4,4,4,180,360 9,8"},
    {U'P', 10, "1,0 1,12 6,12 A6,8.75,3,3.25,90,-90 1,5.5"},
    {U'Q', 10, "A5,8,4,4,0,180 1,4 A5,4,4,4,180,360 9,8; 6,3 9.5,-0.5"},
    {U'R', 10, "1,0 1,12 6,12 A6,8.75,3,3.25,90,-90 1,5.5; 5.5,5.5 9,0"},
    {U'S', 10, "A5,9,3.5,3,30,270 A5,3,3.8,3,90,-150"},
    {U'T', 10, "1,12 9,12; 5,12 5,0"},
    {U'U', 10, "1,12 1,4 A5,4,4,4,180,360 9,12"},
    {U'V', 10, "1,12 5,0 9,12"},
    {U'W', 12, "1,12 3.5,0 6,9 8.5,0 11,12"},
    {U'X', 10, "1,12 9,0; 9,12 1,0"},
    {U'Y', 10, "1,12 5,6 9,12; 5,6 5,0"},
    {U'Z', 10, "1,12 9,12 1,0 9,0"},
    {U'[', 5, "4,12.5 1.5,12.5 1.5,-1.5 4,-1.5"},
    {U'\\', 7, "1,12 6,0"},
    {U']', 5, "1,12.5 3.5,12.5 3.5,-1.5 1,-1.5"},
    {U'^', 8, "1,8 4,12 7,8"},
    {U'_', 10, "0.5,-2 9.5,-2"},
    {U'`', 5, "1.5,12 3.5,9.5"},
    {U'a', 9, "A4.5,4,3.5,4,0,360; 8,8 8,0"},
    {U'b', 9, "1,12 1,0; A4.5,4,3.5,4,0,360"},
    {U'c', 9, "A4.5,4,3.5,4,40,320"},
    {U'd', 9, "8,12 8,0; A4.5,4,3.5,4,0,360"},
    {U'e', 9, "1,4 8,4 A4.5,4,3.5,4,0,320"},
    {U'f', 6, "A4.5,10,2,2,45,180 2.5,0; 0.5,8 5,8"},
    {U'g', 9, "A4.5,4,3.5,4,0,360; 8,8 8,-1 A4.5,-1,3.5,3,0,-150"},
    {U'h', 9, "1,12 1,0; A4.5,5,3.5,3,180,0 8,0"},
    {U'i', 4, "2,8 2,0; 2,11 2,11.6"},
    {U'j', 5, "3.5,8 3.5,-2 A1.5,-2,2,2,0,-110; 3.5,11 3.5,11.6"},
    {U'k', 8, "1,12 1,0; 7,8 1,2.5; 3.2,4.5 7.5,0"},
    {U'l', 4, "2,12 2,0"},
    {U'm', 13, "1,8 1,0; A3.75,5,2.75,3,180,0 6.5,0; A9.25,5,2.75,3,180,0 12,0"},
    {U'n', 9, "1,8 1,0; A4.5,5,3.5,3,180,0 8,0"},
    {U'o', 9, "A4.5,4,3.5,4,0,360"},
    {U'p', 9, "1,8 1,-4; A4.5,4,3.5,4,0,360"},
    {U'q', 9, "8,8 8,-4; A4.5,4,3.5,4,0,360"},
    {U'r', 7.5, "1,8 1,0; A4.5,4.5,3.5,3.5,180,60"},
    {U's', 9, "A4.5,6,3,2,30,270 A4.5,2,3.3,2,90,-150"},
    {U't', 6, "2.5,11 2.5,1.5 A4,1.5,1.5,1.5,180,300; 0.5,8 5,8"},
    {U'u', 9, "1,8 1,3 A4.5,3,3.5,3,180,360; 8,8 8,0"},
    {U'v', 8, "1,8 4,0 7,8"},
    {U'w', 11, "1,8 3,0 5.5,6 8,0 10,8"},
    {U'x', 8, "1,8 7,0; 7,8 1,0"},
    {U'y', 8, "1,8 4.3,0; 7,8 3.4,-2.6 3,-3.3 2.4,-3.8 1.5,-4"},
    {U'z', 8, "1,8 7,8 1,0 7,0"},
    {U'{', 6, "4.5,12.5 3.5,12 3,11 3,7.2 1.5,5.5 3,3.8 3,0 3.5,-1 4.5,-1.5"},
    {U'|', 4, "2,12.5 2,-1.5"},
    {U'}', 6, "1.5,12.5 2.5,12 3,11 3,7.2 4.5,5.5 3,3.8 3,0 2.5,-1 1.5,-1.5"},
    {U'~', 10, "A3,5.5,2,1.2,180,0 A7,5.5,2,1.2,180,360"},
    {0x00A0, 6, ""},  // non-breaking space
    {0x00B0, 6, "A3,10,1.75,1.75,0,360"},
    {0x00B1, 10, "5,11 5,3; 1,7 9,7; 1,0 9,0"},
    {0x00B2, 6, "A3,10.25,1.9,1.9,160,-35 1.1,6.5 4.9,6.5"},
    {0x00B3, 6, "A3,10.75,1.7,1.25,150,-90 A3,8,1.9,1.5,90,-150"},
    {0x00D8, 10, "A5,8,4,4,0,180 1,4 A5,4,4,4,180,360 9,8; 1,-0.5 9,12.5"},
    {0x2300, 10, "A5,6,3.5,3.5,0,360; 1,1 9,11"},
};

constexpr GlyphDef kFallback = {0xFFFD, 10, "1,0 1,12 9,12 9,0 1,0"};

// Each arc segment spans at most this many degrees: fine enough that round
// letters look round at the sizes drawings use, coarse enough to stay cheap.
constexpr double kArcStepDeg = 15.0;

void appendPoint(Polyline& line, Pt p) {
  if (!line.empty() && std::abs(line.back().x - p.x) < 1e-12 && std::abs(line.back().y - p.y) < 1e-12) {
    return;
  }
  line.push_back(p);
}

// Parses the comma-separated numbers of one token. from_chars, unlike
// strtod, ignores the process locale, so a host running under a locale with a
// decimal comma still reads "2.5" as two and a half.
std::vector<double> numbers(std::string_view token) {
  std::vector<double> out;
  const char* p = token.data();
  const char* end = token.data() + token.size();
  while (p < end) {
    double v = 0.0;
    const auto [next, ec] = std::from_chars(p, end, v);
    if (ec != std::errc{}) break;
    p = next;
    out.push_back(v);
    if (p < end && *p == ',') ++p;
  }
  return out;
}

Glyph buildGlyph(const GlyphDef& def) {
  Glyph g;
  g.advance = def.advance / kGrid;
  std::string_view rest = def.strokes;
  while (!rest.empty()) {
    const size_t semi = rest.find(';');
    std::string_view stroke = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
    Polyline line;
    while (!stroke.empty()) {
      const size_t start = stroke.find_first_not_of(' ');
      if (start == std::string_view::npos) break;
      stroke.remove_prefix(start);
      const size_t stop = std::min(stroke.find(' '), stroke.size());
      const std::string_view token = stroke.substr(0, stop);
      stroke.remove_prefix(stop);
      if (token.front() == 'A') {
        std::vector<double> v = numbers(token.substr(1));
        v.resize(6, 0.0);
        const double sweep = v[5] - v[4];
        const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / kArcStepDeg)));
        for (int i = 0; i <= steps; ++i) {
          const double a = (v[4] + sweep * i / steps) * std::numbers::pi / 180.0;
          appendPoint(line, {(v[0] + v[2] * std::cos(a)) / kGrid, (v[1] + v[3] * std::sin(a)) / kGrid});
        }
      } else {
        std::vector<double> v = numbers(token);
        v.resize(2, 0.0);
        appendPoint(line, {v[0] / kGrid, v[1] / kGrid});
      }
    }
    if (!line.empty()) g.strokes.push_back(std::move(line));
  }
  return g;
}

// Code points below this are looked up in a table: laying out text looks
// up every character, twice (measuring, then placing), and most are here.
constexpr char32_t kTabled = 0x800;

// Built in place, since the table points into it.
struct Font {
  Font() {
    for (const GlyphDef& def : kGlyphs) glyphs.emplace(def.cp, buildGlyph(def));
    fallback = buildGlyph(kFallback);
    tabled.fill(&fallback);
    for (const auto& [cp, g] : glyphs) {
      if (cp < kTabled) tabled[cp] = &g;
    }
  }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  std::map<char32_t, Glyph> glyphs;
  Glyph fallback;
  std::array<const Glyph*, kTabled> tabled{};
};

const Font& font() {
  static const Font f;
  return f;
}

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

const Glyph& glyph(char32_t cp) {
  const Font& f = font();
  if (cp < kTabled) return *f.tabled[cp];
  const auto it = f.glyphs.find(cp);
  return it == f.glyphs.end() ? f.fallback : it->second;
}

const Glyph& fallbackGlyph() { return font().fallback; }

bool hasGlyph(char32_t cp) { return font().glyphs.contains(cp); }

double advance(char32_t cp) { return glyph(cp).advance; }

std::u32string decodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    } else if ((b0 & 0xE0) == 0xC0) {
      len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      len = 4, cp = b0 & 0x07, min = 0x10000;
    }
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      ok = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3F);
    }
    ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (ok) {
      out.push_back(cp);
      i += len;
    } else {
      out.push_back(kReplacement);
      ++i;
    }
  }
  return out;
}

std::string encodeUtf8(char32_t cp) {
  std::string out;
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

double measureLine(std::string_view utf8, double height, double widthFactor) {
  double units = 0.0;
  for (char32_t cp : decodeUtf8(utf8)) units += advance(cp);
  return units * height * widthFactor;
}

double lineSpacing(double height, double factor) { return 5.0 / 3.0 * height * factor; }

bool isUnboundedWidth(double boxWidth) { return !(boxWidth > 0.0) || boxWidth >= 10000.0; }

std::vector<std::string> wrapParagraph(std::string_view utf8, double height, double boxWidth,
                                       double widthFactor) {
  if (isUnboundedWidth(boxWidth)) return {std::string(utf8)};
  // A hair of tolerance so that a line measuring exactly the box width fits
  // despite rounding in the sum of advances.
  const double limit = boxWidth * (1.0 + 1e-9);
  std::vector<std::string> lines;
  std::string line;
  size_t pos = 0;
  bool first = true;
  while (true) {
    const size_t space = utf8.find(' ', pos);
    const std::string_view word =
        utf8.substr(pos, space == std::string_view::npos ? std::string_view::npos : space - pos);
    if (first) {
      line = word;
      first = false;
    } else {
      std::string candidate = line + ' ';
      candidate += word;
      // Runs of spaces are kept inside a line, and a line never breaks before
      // its first word.
      const bool blank = line.find_first_not_of(' ') == std::string::npos;
      if (word.empty() || blank || measureLine(candidate, height, widthFactor) <= limit) {
        line = std::move(candidate);
      } else {
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(std::move(line));
        line = word;
      }
    }
    if (space == std::string_view::npos) break;
    pos = space + 1;
  }
  lines.push_back(std::move(line));
  return lines;
}

namespace {

// Appends the code point written as hex digits at s[pos..pos+4), if valid.
bool appendUnicodeEscape(std::string_view s, size_t pos, std::string& out) {
  if (pos + 4 > s.size()) return false;
  char32_t cp = 0;
  for (size_t k = pos; k < pos + 4; ++k) {
    const char c = s[k];
    int d = 0;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return false;
    }
    cp = cp * 16 + d;
  }
  out += encodeUtf8(cp);
  return true;
}

// Resolves a %% code at s[i] (s[i] == '%'); returns the characters consumed,
// 0 when there is no code there.
size_t percentCode(std::string_view s, size_t i, std::string& out) {
  if (i + 2 >= s.size() || s[i + 1] != '%') return 0;
  const char c = s[i + 2];
  switch (c) {
    case 'd':
    case 'D':
      out += encodeUtf8(0x00B0);
      return 3;
    case 'p':
    case 'P':
      out += encodeUtf8(0x00B1);
      return 3;
    case 'c':
    case 'C':
      out += encodeUtf8(0x2300);
      return 3;
    case '%':
      out += '%';
      return 3;
    case 'u':
    case 'U':
    case 'o':
    case 'O':
      return 3;
    default:
      break;
  }
  if (i + 4 < s.size() && std::isdigit(static_cast<unsigned char>(c)) &&
      std::isdigit(static_cast<unsigned char>(s[i + 3])) && std::isdigit(static_cast<unsigned char>(s[i + 4]))) {
    out += encodeUtf8(static_cast<char32_t>((c - '0') * 100 + (s[i + 3] - '0') * 10 + (s[i + 4] - '0')));
    return 5;
  }
  return 0;
}

}  // namespace

size_t resolvePercentCode(std::string_view s, size_t i, std::string& out) { return percentCode(s, i, out); }
bool resolveUnicodeEscape(std::string_view s, size_t pos, std::string& out) {
  return appendUnicodeEscape(s, pos, out);
}

std::string decodeTextCodes(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '%') {
      if (const size_t n = percentCode(text, i, out)) {
        i += n;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// The plain text of each paragraph, from the one reading of the formatting
// codes that drawing uses too: a stack reads "top/bottom" (a superscript or
// subscript alone has no bar).
std::vector<std::string> parseMText(std::string_view s) {
  std::vector<std::string> paragraphs;
  for (const MTextParagraph& p : parseMTextRuns(s, MTextStyle{})) {
    std::string& out = paragraphs.emplace_back();
    for (const MTextRun& run : p.runs) {
      if (!run.stacked) {
        out += run.text;
        continue;
      }
      out += run.top;
      if (!run.top.empty() && !run.bottom.empty()) out += '/';
      out += run.bottom;
    }
  }
  if (paragraphs.empty()) paragraphs.emplace_back();
  return paragraphs;
}

namespace {

// Rotation and translation from a text's own frame to world coordinates.
struct Frame {
  Pt origin;
  double cosA = 1.0;
  double sinA = 0.0;

  Frame(Pt o, double angle) : origin(o), cosA(std::cos(angle)), sinA(std::sin(angle)) {}
  Pt operator()(Pt p) const {
    return {origin.x + p.x * cosA - p.y * sinA, origin.y + p.x * sinA + p.y * cosA};
  }
};

// Appends the strokes of one line whose baseline starts at (x, y) in the
// text's own frame.
void placeLine(std::string_view utf8, double x, double y, double height, double widthFactor,
               double shear, const Frame& frame, std::vector<Polyline>& out, double tracking = 1.0) {
  for (char32_t cp : decodeUtf8(utf8)) {
    const Glyph& g = glyph(cp);
    for (const Polyline& stroke : g.strokes) {
      Polyline placed;
      placed.reserve(stroke.size());
      for (const Pt& p : stroke) {
        const double gx = p.x * height * widthFactor + p.y * height * shear;
        placed.push_back(frame({x + gx, y + p.y * height}));
      }
      out.push_back(std::move(placed));
    }
    x += g.advance * height * widthFactor * tracking;
  }
}

std::array<Pt, 4> boxCorners(const Frame& frame, double left, double bottom, double width, double height) {
  return {frame({left, bottom + height}), frame({left + width, bottom + height}), frame({left + width, bottom}),
          frame({left, bottom})};
}

}  // namespace

TextLayout layoutText(const std::vector<std::string>& paragraphs, const MTextParams& params) {
  TextLayout out;
  const double h = params.height;
  for (const std::string& para : paragraphs) {
    for (std::string& line : wrapParagraph(para, h, params.width)) out.lines.push_back(std::move(line));
  }
  std::vector<double> widths;
  for (const std::string& line : out.lines) {
    widths.push_back(measureLine(line, h));
    out.width = std::max(out.width, widths.back());
  }
  const double pitch = lineSpacing(h, params.lineSpacingFactor);
  const size_t n = out.lines.size();
  out.height = n == 0 ? 0.0 : static_cast<double>(n - 1) * pitch + h;

  const int attachment = params.attachment >= 1 && params.attachment <= 9 ? params.attachment : 1;
  const int column = (attachment - 1) % 3;  // 0 left, 1 center, 2 right
  const int row = (attachment - 1) / 3;     // 0 top, 1 middle, 2 bottom
  // In the text's own frame, with the insertion point at the origin.
  const double left = -0.5 * column * out.width;
  const double top = 0.5 * row * out.height;

  const Frame frame(params.insertion, params.rotation);
  for (size_t i = 0; i < n; ++i) {
    const double x = left + 0.5 * column * (out.width - widths[i]);
    const double baseline = top - h - static_cast<double>(i) * pitch;
    placeLine(out.lines[i], x, baseline, h, 1.0, 0.0, frame, out.strokes);
  }
  out.box = boxCorners(frame, left, top - out.height, out.width, out.height);
  return out;
}

TextLayout layoutSingleLine(std::string_view text, const TextParams& params) {
  TextLayout out;
  out.lines.emplace_back(text);
  double h = params.height;
  double widthFactor = params.widthFactor;
  double rotation = params.rotation;
  Pt anchor = params.alignPoint;
  double x = 0.0;
  double y = 0.0;
  const double tracking = params.tracking > 0.0 && std::isfinite(params.tracking) ? params.tracking : 1.0;
  const double natural = measureLine(text, h, widthFactor) * tracking;

  if (params.hAlign == HAlign::Aligned || params.hAlign == HAlign::Fit) {
    const double dx = params.alignPoint.x - params.position.x;
    const double dy = params.alignPoint.y - params.position.y;
    const double span = std::hypot(dx, dy);
    anchor = params.position;
    if (span > 0.0 && natural > 0.0) {
      rotation = std::atan2(dy, dx);
      if (params.hAlign == HAlign::Aligned) {
        h *= span / natural;
      } else {
        widthFactor *= span / natural;
      }
    }
  } else if (params.hAlign == HAlign::Left && params.vAlign == VAlign::Baseline) {
    anchor = params.position;
  } else if (params.hAlign == HAlign::Middle) {
    x = -0.5 * natural;
    y = -0.5 * h;
  } else {
    if (params.hAlign == HAlign::Center) x = -0.5 * natural;
    if (params.hAlign == HAlign::Right) x = -natural;
    switch (params.vAlign) {
      case VAlign::Baseline:
        break;
      case VAlign::Bottom:
        y = descent(h);
        break;
      case VAlign::Middle:
        y = -0.5 * h;
        break;
      case VAlign::Top:
        y = -ascent(h);
        break;
    }
  }

  const Frame frame(anchor, rotation);
  placeLine(text, x, y, h, widthFactor, std::tan(params.oblique), frame, out.strokes, tracking);
  out.width = measureLine(text, h, widthFactor) * tracking;
  out.height = h;
  out.box = boxCorners(frame, x, y, out.width, h);
  return out;
}

}  // namespace qs::gi
