#include "gi/canvas.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace qs::gi {

namespace {

constexpr double kPixelsPerMm = 96.0 / 25.4;
constexpr double kPointsPerPixel = 0.75;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

Rgb fromHsv(double hueDeg, double s, double v) {
  const double c = v * s;
  const double hp = std::fmod(hueDeg, 360.0) / 60.0;
  const double x = c * (1.0 - std::abs(std::fmod(hp, 2.0) - 1.0));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(hp)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  const double m = v - c;
  auto byte = [m](double u) { return static_cast<std::uint8_t>(std::lround((u + m) * 255.0)); };
  return {byte(r), byte(g), byte(b)};
}

const char* formatName(Format f) {
  switch (f) {
    case Format::Svg: return "SVG";
    case Format::Png: return "PNG";
    case Format::Pdf: return "PDF";
  }
  return "?";
}

}  // namespace

Rgb indexColor(int index) {
  static constexpr std::array<Rgb, 10> kStandard = {{
      {0, 0, 0},        // 0 stands in for 7
      {255, 0, 0},      // red
      {255, 255, 0},    // yellow
      {0, 255, 0},      // green
      {0, 255, 255},    // cyan
      {0, 0, 255},      // blue
      {255, 0, 255},    // magenta
      {0, 0, 0},        // white on dark screens, black on this white page
      {128, 128, 128},  // dark grey
      {192, 192, 192},  // light grey
  }};
  if (index >= 1 && index <= 9) return kStandard[index];
  if (index >= 10 && index <= 249) {
    const int hue = (index - 10) / 10;
    const int shade = (index - 10) % 10;
    static constexpr double kValue[] = {1.0, 0.8, 0.6, 0.5, 0.3};
    return fromHsv(hue * 15.0, shade % 2 == 0 ? 1.0 : 0.5, kValue[shade / 2]);
  }
  if (index >= 250 && index <= 255) {
    const auto v = static_cast<std::uint8_t>(51 + (index - 250) * 35);
    return {v, v, v};
  }
  return kStandard[7];
}

double lineweightPixels(int lineweight) {
  const int lw = lineweight < 0 ? kDefaultLineweight : lineweight;
  return std::max(1.0, lw / 100.0 * kPixelsPerMm);
}

struct Canvas::Impl {
  std::string path;
  Format format = Format::Png;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  double scale = 1.0;
  Pt worldCenter;
  Pt pageCenter;
  std::string error;  // set when the surface cannot be used
  bool finished = false;
  Status result;

  ~Impl() { release(); }

  void release() {
    if (cr != nullptr) cairo_destroy(cr);
    if (surface != nullptr) cairo_surface_destroy(surface);
    cr = nullptr;
    surface = nullptr;
  }

  bool drawable() const { return cr != nullptr && !finished; }

  Pt toDevice(Pt w) const {
    return {pageCenter.x + (w.x - worldCenter.x) * scale, pageCenter.y - (w.y - worldCenter.y) * scale};
  }

  void applyStroke(const Style& style) {
    const Rgb c = style.color.value;
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
    const double width = lineweightPixels(style.lineweight);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    std::vector<double> dashes;
    double period = 0.0;
    for (double d : style.dashes) {
      dashes.push_back(std::abs(d) * scale);
      period += dashes.back();
    }
    // A pattern finer than the pen would be a smear costing thousands of
    // dashes per line; draw it continuous instead.
    if (!std::isfinite(period) || period < 2.0 * width) dashes.clear();
    cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0.0);
  }

  void fillColor(const Style& style) {
    const Rgb c = style.color.value;
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
  }

  void addPath(std::span<const Pt> points, bool closed) {
    if (points.empty()) return;
    const Pt first = toDevice(points[0]);
    cairo_move_to(cr, first.x, first.y);
    // A lone point still shows as a dot thanks to the round caps.
    if (points.size() == 1) cairo_line_to(cr, first.x, first.y);
    for (size_t i = 1; i < points.size(); ++i) {
      const Pt p = toDevice(points[i]);
      cairo_line_to(cr, p.x, p.y);
    }
    if (closed) cairo_close_path(cr);
  }
};

Canvas::Canvas(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Canvas::Canvas(Canvas&&) noexcept = default;
Canvas& Canvas::operator=(Canvas&&) noexcept = default;
Canvas::~Canvas() = default;

Canvas Canvas::create(const std::string& path, Format format, const Box& world, int pixelWidth,
                      int pixelHeight, double margin) {
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->format = format;
  const std::string what = std::string(formatName(format)) + " file '" + path + "'";
  const bool finiteBox = std::isfinite(world.xmin) && std::isfinite(world.ymin) && std::isfinite(world.xmax) &&
                         std::isfinite(world.ymax) && world.xmin <= world.xmax && world.ymin <= world.ymax;
  if (pixelWidth <= 0 || pixelHeight <= 0) {
    impl->error = "cannot create " + what + ": the page size must be positive";
    return Canvas(std::move(impl));
  }
  if (!finiteBox) {
    impl->error = "cannot create " + what + ": the world box is empty or not finite";
    return Canvas(std::move(impl));
  }

  margin = std::clamp(std::isfinite(margin) ? margin : 0.0, 0.0, 0.45);
  const double availW = pixelWidth * (1.0 - 2.0 * margin);
  const double availH = pixelHeight * (1.0 - 2.0 * margin);
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double sx = world.width() > 0.0 ? availW / world.width() : kInf;
  const double sy = world.height() > 0.0 ? availH / world.height() : kInf;
  impl->scale = std::isfinite(std::min(sx, sy)) ? std::min(sx, sy) : 1.0;
  impl->worldCenter = {0.5 * (world.xmin + world.xmax), 0.5 * (world.ymin + world.ymax)};
  impl->pageCenter = {0.5 * pixelWidth, 0.5 * pixelHeight};

  switch (format) {
    case Format::Png:
      impl->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixelWidth, pixelHeight);
      break;
    case Format::Svg:
      impl->surface =
          cairo_svg_surface_create(path.c_str(), pixelWidth * kPointsPerPixel, pixelHeight * kPointsPerPixel);
      break;
    case Format::Pdf:
      impl->surface =
          cairo_pdf_surface_create(path.c_str(), pixelWidth * kPointsPerPixel, pixelHeight * kPointsPerPixel);
      break;
  }
  if (const cairo_status_t st = cairo_surface_status(impl->surface); st != CAIRO_STATUS_SUCCESS) {
    impl->error = "cannot create " + what + ": " + cairo_status_to_string(st);
    impl->release();
    return Canvas(std::move(impl));
  }
  impl->cr = cairo_create(impl->surface);
  if (format != Format::Png) cairo_scale(impl->cr, kPointsPerPixel, kPointsPerPixel);
  cairo_set_source_rgb(impl->cr, 1.0, 1.0, 1.0);
  cairo_paint(impl->cr);
  return Canvas(std::move(impl));
}

Pt Canvas::toDevice(Pt world) const { return impl_->toDevice(world); }

double Canvas::scale() const { return impl_->scale; }

void Canvas::line(Pt a, Pt b, const Style& style) {
  const std::array<Pt, 2> pts = {a, b};
  polyline(pts, false, style);
}

void Canvas::polyline(std::span<const Pt> points, bool closed, const Style& style) {
  if (!impl_->drawable() || points.empty()) return;
  impl_->applyStroke(style);
  cairo_new_path(impl_->cr);
  impl_->addPath(points, closed);
  cairo_stroke(impl_->cr);
}

void Canvas::polygonFill(std::span<const Pt> points, const Style& style) {
  if (!impl_->drawable() || points.size() < 3) return;
  impl_->fillColor(style);
  cairo_new_path(impl_->cr);
  impl_->addPath(points, true);
  cairo_set_fill_rule(impl_->cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(impl_->cr);
}

void Canvas::circle(Pt center, double radius, const Style& style) {
  arc(center, radius, 0.0, kTwoPi, style);
}

void Canvas::arc(Pt center, double radius, double startAngle, double endAngle, const Style& style) {
  if (!impl_->drawable() || !(radius >= 0.0) || !std::isfinite(startAngle) || !std::isfinite(endAngle)) return;
  double sweep = std::fmod(endAngle - startAngle, kTwoPi);
  if (sweep <= 1e-12) sweep += kTwoPi;
  impl_->applyStroke(style);
  const Pt c = impl_->toDevice(center);
  cairo_new_path(impl_->cr);
  // Device y points down, so a counterclockwise world arc runs through
  // decreasing device angles.
  cairo_arc_negative(impl_->cr, c.x, c.y, radius * impl_->scale, -startAngle, -(startAngle + sweep));
  cairo_stroke(impl_->cr);
}

void Canvas::text(const std::vector<Polyline>& strokes, const Style& style) {
  if (!impl_->drawable() || strokes.empty()) return;
  impl_->applyStroke(style);
  cairo_new_path(impl_->cr);
  // One path for the whole text, so crossing strokes do not darken twice.
  for (const Polyline& s : strokes) impl_->addPath(s, false);
  cairo_stroke(impl_->cr);
}

void Canvas::point(Pt p, const Style& style) {
  if (!impl_->drawable()) return;
  impl_->fillColor(style);
  const Pt d = impl_->toDevice(p);
  cairo_new_path(impl_->cr);
  cairo_arc(impl_->cr, d.x, d.y, std::max(1.5, lineweightPixels(style.lineweight)), 0.0, kTwoPi);
  cairo_fill(impl_->cr);
}

Status Canvas::finish() {
  Impl& im = *impl_;
  if (im.finished) return im.result;
  im.finished = true;
  const std::string what = std::string(formatName(im.format)) + " file '" + im.path + "'";
  if (!im.error.empty()) {
    im.result.error = im.error;
    return im.result;
  }
  cairo_status_t st = cairo_status(im.cr);
  if (st != CAIRO_STATUS_SUCCESS) {
    im.result.error = "cannot draw " + what + ": " + cairo_status_to_string(st);
    im.release();
    return im.result;
  }
  if (im.format == Format::Png) {
    cairo_surface_flush(im.surface);
    st = cairo_surface_write_to_png(im.surface, im.path.c_str());
  } else {
    // The vector surfaces write as they go; finishing flushes the rest and
    // closes the file, and only then are write errors known.
    cairo_destroy(im.cr);
    im.cr = nullptr;
    cairo_surface_finish(im.surface);
    st = cairo_surface_status(im.surface);
  }
  if (st != CAIRO_STATUS_SUCCESS) im.result.error = "cannot write " + what + ": " + cairo_status_to_string(st);
  im.release();
  return im.result;
}

}  // namespace qs::gi
