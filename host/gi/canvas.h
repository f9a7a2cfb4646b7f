// A drawing surface for plain 2-D geometry in world coordinates, written to
// SVG, PNG or PDF through cairo.
//
// The world box is fitted into the page with its aspect ratio kept and a
// margin on every side; world y points up, device y down. Pages are sized in
// pixels at 96 dpi; the vector formats get the same page in points (3/4 of a
// pixel each), so a drawing looks alike in all three formats.
//
// Drawing is dark on white: index colour 7 draws black.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gi/types.h"

namespace qs::gi {

enum class Format { Svg, Png, Pdf };

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// The colour of an entry of the 255-colour index palette. 1..9 are the
// standard colours (7 being black on this white page, 8 mid grey 128,128,128
// and 9 light grey 192,192,192); 10..249 are 24 hues in steps of 15 degrees,
// ten shades each from bright to dark, odd shades paler; 250..255 are greys
// from dark to light. Anything else (0 "by block", 256 "by layer", which the
// caller should have resolved) draws as 7.
Rgb indexColor(int index);

struct Color {
  static Color index(int i) { return Color{indexColor(i)}; }
  static Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Color{Rgb{r, g, b}}; }
  Rgb value;
};

// Lineweights are in hundredths of a millimetre; -1, -2 and -3 (default, by
// layer, by block) all draw with the default of 0.25 mm.
constexpr int kDefaultLineweight = 25;

struct Style {
  Color color = Color::index(7);
  int lineweight = -1;
  // Alternating dash and gap lengths in world units; empty draws a continuous
  // line. Signs are ignored and a zero dash draws a dot.
  std::vector<double> dashes;
};

// Device width in pixels of a lineweight: millimetres at 96 dpi, never
// thinner than one pixel so that hairlines stay visible.
double lineweightPixels(int lineweight);

// The outcome of writing a file; the message names the file.
struct [[nodiscard]] Status {
  std::string error;
  bool ok() const { return error.empty(); }
};

// A sheet of paper: its size in points (1/72 in), the printable part of it
// (device points from the top-left corner, y down), where a world point lands
// and at what scale. PNG pages are rasterised at dpi.
struct PaperPage {
  double widthPt = 792.0;
  double heightPt = 612.0;
  Box printable{0.0, 0.0, 792.0, 612.0};
  double pointsPerUnit = 1.0;
  Pt worldAnchor;  // this world point ...
  Pt pageAnchor;   // ... lands here on the page (points, y down)
  double dpi = 96.0;
};

// One line of text to be set in a real font: baseline start, direction
// angle, cap height and the width the line must fill, all in world units.
struct TextRun {
  std::string utf8;
  Pt origin;
  double angle = 0.0;
  double capHeight = 1.0;
  double width = 0.0;
  double oblique = 0.0;
  std::string family;  // empty: a sans-serif face
  bool bold = false;
  bool italic = false;
};

class Canvas {
 public:
  // Never fails outright: a surface that cannot be created (unwritable path,
  // empty page, non-finite world box) ignores drawing and finish() reports why.
  static Canvas create(const std::string& path, Format format, const Box& world, int pixelWidth,
                       int pixelHeight, double margin = 0.05);

  // A page of paper at a given scale; nothing outside the printable area
  // is drawn.
  static Canvas createPaper(const std::string& path, Format format, const PaperPage& page);

  Canvas(Canvas&&) noexcept;
  Canvas& operator=(Canvas&&) noexcept;
  ~Canvas();

  void line(Pt a, Pt b, const Style& style);
  void polyline(std::span<const Pt> points, bool closed, const Style& style);
  void polygonFill(std::span<const Pt> points, const Style& style);
  void circle(Pt center, double radius, const Style& style);
  // Counterclockwise from startAngle to endAngle (radians); equal angles draw
  // the full circle.
  void arc(Pt center, double radius, double startAngle, double endAngle, const Style& style);
  // Stroke-font glyphs as laid out by the text functions.
  void text(const std::vector<Polyline>& strokes, const Style& style);
  // Text set in a system font that has its characters (found through
  // fontconfig) and stretched to the run's width, so that it sits where the
  // stroke font would have put it. PDF keeps it as text, SVG as <text>
  // elements. False when no font could be had: draw the strokes instead.
  bool realText(const TextRun& run, const Style& style);
  // A dot a few pixels across, whatever the zoom.
  void point(Pt p, const Style& style);

  // World to device pixels, and the number of pixels per world unit.
  Pt toDevice(Pt world) const;
  // The world box the page shows (on paper: its printable part).
  Box visibleWorld() const;
  double scale() const;

  // Writes the file (PNG) or completes it (SVG, PDF). Further drawing is
  // ignored. Calling it again returns the first result.
  Status finish();

 private:
  struct Impl;
  explicit Canvas(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qs::gi
