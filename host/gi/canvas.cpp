#include "gi/canvas.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <sstream>

#include "gi/stroke_font.h"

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

// A face of a system font that has every character of the text if one does;
// else the best sans-serif face fontconfig offers. Faces are kept for the
// life of the process, one per font file.
struct FontChoice {
  cairo_font_face_t* face = nullptr;
  std::string family;
  double capHeight = 0.0;  // per unit of font size
};

const FontChoice* fontFor(const std::u32string& text, const std::string& familyWanted = "", bool bold = false,
                          bool italic = false) {
  static std::map<std::string, FontChoice> faces;
  static bool initialised = FcInit() != FcFalse;
  if (!initialised) return nullptr;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return nullptr;
  // The family asked for first, sans-serif behind it for what it lacks.
  if (!familyWanted.empty()) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyWanted.c_str()));
  }
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  if (bold) FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
  if (italic) FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
  FcCharSet* chars = FcCharSetCreate();
  for (char32_t c : text) {
    if (c > 0x20) FcCharSetAddChar(chars, static_cast<FcChar32>(c));
  }
  FcPatternAddCharSet(pattern, FC_CHARSET, chars);
  FcCharSetDestroy(chars);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return nullptr;
  FcChar8* file = nullptr;
  int index = 0;
  FcChar8* family = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
    FcPatternDestroy(match);
    return nullptr;
  }
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  const std::string key = reinterpret_cast<const char*>(file) + std::string("#") + std::to_string(index);
  auto it = faces.find(key);
  if (it == faces.end()) {
    FontChoice choice;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) {
      choice.family = reinterpret_cast<const char*>(family);
    }
    choice.face = cairo_ft_font_face_create_for_pattern(match);
    if (cairo_font_face_status(choice.face) != CAIRO_STATUS_SUCCESS) {
      FcPatternDestroy(match);
      return nullptr;
    }
    // Cap height measured on a capital H: the text height of a drawing is
    // the height of its capitals.
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(probe);
    cairo_set_font_face(cr, choice.face);
    cairo_set_font_size(cr, 100.0);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, "H", &ext);
    choice.capHeight = ext.height > 0.0 ? ext.height / 100.0 : 0.72;
    cairo_destroy(cr);
    cairo_surface_destroy(probe);
    it = faces.emplace(key, choice).first;
  }
  FcPatternDestroy(match);
  return &it->second;
}

std::string xmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters are not allowed in XML 1.0.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
        break;
    }
  }
  return out;
}

}  // namespace

namespace {
// Text goes last, above the drawing, into the file cairo has already closed;
// on paper it is clipped to the printable area as the drawing is.
bool addSvgTexts(const std::string& path, const std::vector<std::string>& texts, const Box* clip) {
  std::string svg;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    svg = buf.str();
  }
  const size_t end = svg.rfind("</svg>");
  if (end == std::string::npos) return false;
  std::string add = "<g>\n";
  if (clip != nullptr) {
    char rect[256];
    std::snprintf(rect, sizeof rect,
                  "<clipPath id=\"qs-printable\"><rect x=\"%.6g\" y=\"%.6g\" width=\"%.6g\" height=\"%.6g\"/>"
                  "</clipPath>\n<g clip-path=\"url(#qs-printable)\">\n",
                  clip->xmin, clip->ymin, clip->width(), clip->height());
    add = rect;
  }
  for (const std::string& t : texts) add += t + "\n";
  add += "</g>\n";
  svg.insert(end, add);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << svg;
  return static_cast<bool>(out);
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
  // Device units per millimetre of lineweight, and the thinnest line.
  double unitsPerMm = kPixelsPerMm;
  double minLineWidth = 1.0;
  // Text kept for the SVG file as <text> elements, added when it is finished.
  std::vector<std::string> svgTexts;
  // The printable part of a paper page (device units); nothing outside it
  // is drawn.
  bool clipped = false;
  Box clip;
  double deviceWidth = 0.0;  // the page in device units
  double deviceHeight = 0.0;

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
    const int lw = style.lineweight < 0 ? kDefaultLineweight : style.lineweight;
    const double width = std::max(minLineWidth, lw / 100.0 * unitsPerMm);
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
  impl->deviceWidth = pixelWidth;
  impl->deviceHeight = pixelHeight;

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

Canvas Canvas::createPaper(const std::string& path, Format format, const PaperPage& page) {
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->format = format;
  const std::string what = std::string(formatName(format)) + " file '" + path + "'";
  const bool finite = std::isfinite(page.widthPt) && std::isfinite(page.heightPt) &&
                      std::isfinite(page.pointsPerUnit) && page.pointsPerUnit > 0.0 && std::isfinite(page.dpi);
  if (!finite || !(page.widthPt > 0.0) || !(page.heightPt > 0.0) || !(page.dpi > 0.0)) {
    impl->error = "cannot create " + what + ": the paper size and scale must be positive";
    return Canvas(std::move(impl));
  }
  impl->scale = page.pointsPerUnit;
  impl->worldCenter = page.worldAnchor;
  impl->pageCenter = page.pageAnchor;
  impl->deviceWidth = page.widthPt;
  impl->deviceHeight = page.heightPt;
  impl->unitsPerMm = 72.0 / 25.4;
  const double pixelsPerPoint = page.dpi / 72.0;
  switch (format) {
    case Format::Png: {
      const double w = std::ceil(page.widthPt * pixelsPerPoint);
      const double h = std::ceil(page.heightPt * pixelsPerPoint);
      if (w * h > 400e6) {
        impl->error = "cannot create " + what + ": the page is too large at this resolution";
        return Canvas(std::move(impl));
      }
      impl->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(w), static_cast<int>(h));
      impl->minLineWidth = 1.0 / pixelsPerPoint;
      break;
    }
    case Format::Svg:
      impl->surface = cairo_svg_surface_create(path.c_str(), page.widthPt, page.heightPt);
      impl->minLineWidth = 0.25;
      break;
    case Format::Pdf:
      impl->surface = cairo_pdf_surface_create(path.c_str(), page.widthPt, page.heightPt);
      impl->minLineWidth = 0.25;
      break;
  }
  if (const cairo_status_t st = cairo_surface_status(impl->surface); st != CAIRO_STATUS_SUCCESS) {
    impl->error = "cannot create " + what + ": " + cairo_status_to_string(st);
    impl->release();
    return Canvas(std::move(impl));
  }
  impl->cr = cairo_create(impl->surface);
  if (format == Format::Png) cairo_scale(impl->cr, pixelsPerPoint, pixelsPerPoint);
  cairo_set_source_rgb(impl->cr, 1.0, 1.0, 1.0);
  cairo_paint(impl->cr);
  const Box& p = page.printable;
  impl->clipped = true;
  impl->clip = p;
  cairo_rectangle(impl->cr, p.xmin, p.ymin, p.width(), p.height());
  cairo_clip(impl->cr);
  return Canvas(std::move(impl));
}

Pt Canvas::toDevice(Pt world) const { return impl_->toDevice(world); }

double Canvas::scale() const { return impl_->scale; }

Box Canvas::visibleWorld() const {
  const Impl& im = *impl_;
  const Box dev = im.clipped ? im.clip : Box{0.0, 0.0, im.deviceWidth, im.deviceHeight};
  auto toWorld = [&](double dx, double dy) {
    return Pt{im.worldCenter.x + (dx - im.pageCenter.x) / im.scale, im.worldCenter.y - (dy - im.pageCenter.y) / im.scale};
  };
  const Pt a = toWorld(dev.xmin, dev.ymax);
  const Pt b = toWorld(dev.xmax, dev.ymin);
  return {a.x, a.y, b.x, b.y};
}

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

bool Canvas::realText(const TextRun& run, const Style& style) {
  if (!impl_->drawable()) return true;
  const std::u32string cps = decodeUtf8(run.utf8);
  if (cps.empty()) return true;
  const FontChoice* font = fontFor(cps, run.family, run.bold, run.italic);
  if (font == nullptr || font->capHeight <= 0.0) return false;
  cairo_t* cr = impl_->cr;
  const double size = run.capHeight * impl_->scale / font->capHeight;
  if (!std::isfinite(size) || size <= 0.0) return true;
  cairo_save(cr);
  const Pt o = impl_->toDevice(run.origin);
  cairo_translate(cr, o.x, o.y);
  cairo_rotate(cr, -run.angle);
  cairo_matrix_t shear;
  cairo_matrix_init(&shear, 1.0, 0.0, -std::tan(run.oblique), 1.0, 0.0, 0.0);
  cairo_transform(cr, &shear);
  cairo_set_font_face(cr, font->face);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, run.utf8.c_str(), &ext);
  const double target = run.width * impl_->scale;
  if (ext.x_advance > 0.0 && target > 0.0) cairo_scale(cr, target / ext.x_advance, 1.0);
  const Rgb c = style.color.value;
  if (impl_->format == Format::Svg) {
    // cairo would write the glyphs as outlines; a <text> element keeps
    // the words findable and selectable.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    char head[1024];
    std::snprintf(head, sizeof head,
                  "<text transform=\"matrix(%.6g %.6g %.6g %.6g %.6g %.6g)\" x=\"0\" y=\"0\" "
                  "font-family=\"%s\" font-size=\"%.6g\"%s%s textLength=\"%.6g\" lengthAdjust=\"spacingAndGlyphs\" "
                  "fill=\"rgb(%d,%d,%d)\" xml:space=\"preserve\">",
                  m.xx, m.yx, m.xy, m.yy, m.x0, m.y0, xmlEscape(font->family).c_str(), size,
                  run.bold ? " font-weight=\"bold\"" : "", run.italic ? " font-style=\"italic\"" : "",
                  ext.x_advance > 0.0 ? ext.x_advance : 0.0, c.r, c.g, c.b);
    impl_->svgTexts.push_back(head + xmlEscape(run.utf8) + "</text>");
  } else {
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
    cairo_move_to(cr, 0.0, 0.0);
    cairo_show_text(cr, run.utf8.c_str());
  }
  cairo_restore(cr);
  return true;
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
    if (st == CAIRO_STATUS_SUCCESS && !im.svgTexts.empty() && !addSvgTexts(im.path, im.svgTexts, im.clipped ? &im.clip : nullptr)) {
      im.result.error = "cannot write " + what + ": its text could not be added";
      im.release();
      return im.result;
    }
  }
  if (st != CAIRO_STATUS_SUCCESS) im.result.error = "cannot write " + what + ": " + cairo_status_to_string(st);
  im.release();
  return im.result;
}

}  // namespace qs::gi
