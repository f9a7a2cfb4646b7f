#include "gi/render.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "db/db_database.h"
#include "db/db_proxy.h"
#include "db/db_symbol_tables.h"
#include "db/entity_blockref.h"
#include "gi/draw_collectors.h"
#include "gi/kept_draw.h"
#include "gi/stroke_font.h"

namespace qs::gi {

namespace {

// Draws primitives onto the canvas, looking down the z axis.
class CanvasDraw : public DrawContext {
 public:
  CanvasDraw(AcDbDatabase* db, Canvas& canvas, bool darkBackground, PlotColors colors = PlotColors::Screen,
             bool fontText = false)
      : DrawContext(db, kAcGiStandardDisplay), canvas_(canvas), dark_(darkBackground), colors_(colors),
        fontText_(fontText) {
    setSkipHiddenLayers(true);
    // A quarter of a pixel: curves look smooth at any zoom.
    setDeviation(0.25 / canvas.scale());
  }

 protected:
  bool emitPolyline(std::span<const AcGePoint3d> points, bool closed) override {
    const std::vector<Pt> pts = flat(points);
    canvas_.polyline(pts, closed, style());
    return false;
  }

  bool emitPolygon(std::span<const AcGePoint3d> points, bool filled) override {
    const std::vector<Pt> pts = flat(points);
    if (filled) {
      canvas_.polygonFill(pts, style());
    } else {
      canvas_.polyline(pts, true, style());
    }
    return false;
  }

  bool emitArc(const ArcPrim& arc) override {
    // Arcs in planes seen face-on are drawn as true arcs; tilted ones are
    // ellipses on the page and go as polylines.
    if (std::abs(arc.normal.z) < 1.0 - 1e-9) return DrawContext::emitArc(arc);
    const Pt center{arc.center.x, arc.center.y};
    const Style s = style();
    if (arc.full) {
      canvas_.circle(center, arc.radius, s);
      return false;
    }
    const double start = std::atan2(arc.startVector.y, arc.startVector.x);
    if (arc.normal.z > 0.0) {
      canvas_.arc(center, arc.radius, start, start + arc.sweep, s);
    } else {
      // Counterclockwise about -z is clockwise on the page.
      canvas_.arc(center, arc.radius, start - arc.sweep, start, s);
    }
    return false;
  }

  bool emitText(const TextPrim& text) override {
    // Text seen face-on and not distorted is set in a real font; mirrored,
    // tilted or sheared text keeps its strokes.
    if (fontText_ && text.similar && text.normal.z > 1.0 - 1e-9 && realText(text)) return false;
    std::vector<Polyline> strokes;
    strokes.reserve(text.strokes.size());
    for (const auto& stroke : text.strokes) strokes.push_back(flat(stroke));
    Style s = style();
    // One weight of strokes: bold is a heavier pen.
    if (text.bold) s.lineweight = std::max(2 * (s.lineweight < 0 ? kDefaultLineweight : s.lineweight), 50);
    canvas_.text(strokes, s);
    return false;
  }

  bool emitInfinite(const AcGePoint3d& base, const AcGeVector3d& direction, bool ray) override {
    // Clipped to the page, a little beyond it so that line caps stay off it.
    Box view = canvas_.visibleWorld();
    const double pad = 0.01 * std::max(view.width(), view.height()) + 1e-9;
    view = {view.xmin - pad, view.ymin - pad, view.xmax + pad, view.ymax + pad};
    const double dx = direction.x, dy = direction.y;
    if (std::hypot(dx, dy) < 1e-12) return false;  // seen end on
    double t0 = ray ? 0.0 : -std::numeric_limits<double>::infinity();
    double t1 = std::numeric_limits<double>::infinity();
    auto clip = [&](double p, double d, double lo, double hi) {
      if (std::abs(d) < 1e-300) return p >= lo && p <= hi;
      double a = (lo - p) / d, b = (hi - p) / d;
      if (a > b) std::swap(a, b);
      t0 = std::max(t0, a);
      t1 = std::min(t1, b);
      return t0 <= t1;
    };
    if (!clip(base.x, dx, view.xmin, view.xmax) || !clip(base.y, dy, view.ymin, view.ymax)) return false;
    canvas_.line({base.x + dx * t0, base.y + dy * t0}, {base.x + dx * t1, base.y + dy * t1}, style());
    return false;
  }

  bool realText(const TextPrim& text) {
    TextRun run;
    run.origin = {text.position.x, text.position.y};
    run.angle = std::atan2(text.direction.y, text.direction.x);
    run.capHeight = text.height;
    run.oblique = text.oblique;
    run.family = text.typeface;
    run.bold = text.bold;
    run.italic = text.italic;
    if (std::abs(text.tracking - 1.0) < 1e-9) {
      run.utf8 = text.text;
      run.width = measureLine(text.text, text.height, text.widthFactor);
      return canvas_.realText(run, style());
    }
    // Spread characters are set one by one where the strokes put them.
    const Pt along{std::cos(run.angle), std::sin(run.angle)};
    const Pt start = run.origin;
    double x = 0.0;
    bool ok = true;
    for (char32_t cp : decodeUtf8(text.text)) {
      run.utf8 = encodeUtf8(cp);
      run.width = advance(cp) * text.height * text.widthFactor;
      run.origin = {start.x + along.x * x, start.y + along.y * x};
      if (cp != U' ' && !canvas_.realText(run, style())) ok = false;
      if (!ok) return false;
      x += run.width * text.tracking;
    }
    return true;
  }

 public:
  // The entity about to be drawn is highlighted: everything it draws is
  // dashed, eight pixels on, four off.
  void setHighlighted(bool on) { highlighted_ = on; }

 private:
  static std::vector<Pt> flat(std::span<const AcGePoint3d> points) {
    std::vector<Pt> out;
    out.reserve(points.size());
    for (const AcGePoint3d& p : points) out.push_back({p.x, p.y});
    return out;
  }

  Style style() const {
    Style s = resolved().style;
    if (dark_ && resolved().colorIndex == 7) s.color = Color::rgb(255, 255, 255);
    s.color.value = plotColor(s.color.value, colors_);
    if (highlighted_) s.dashes = {8.0 / canvas_.scale(), 4.0 / canvas_.scale()};
    return s;
  }

  Canvas& canvas_;
  bool dark_;
  PlotColors colors_;
  bool fontText_;
  bool highlighted_ = false;
};

std::vector<AcDbObjectId> modelSpaceEntities(AcDbDatabase& db) {
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, db.modelSpaceId(), AcDb::kForRead) != Acad::eOk) return {};
  std::vector<AcDbObjectId> ids = space->entityIds();
  space->close();
  return ids;
}

template <class Fn>
void forEachEntity(const std::vector<AcDbObjectId>& ids, Fn fn) {
  for (const AcDbObjectId& id : ids) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    fn(*entity);
    entity->close();
  }
}

}  // namespace

bool formatFromPath(const std::string& path, Format& format) {
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == "svg") {
    format = Format::Svg;
  } else if (ext == "png") {
    format = Format::Png;
  } else if (ext == "pdf") {
    format = Format::Pdf;
  } else {
    return false;
  }
  return true;
}

std::string renderModelSpace(AcDbDatabase& db, const std::string& outPath, const RenderOptions& options) {
  Format format = Format::Png;
  if (!formatFromPath(outPath, format)) {
    return "cannot tell the picture format of '" + outPath + "': name it .svg, .png or .pdf";
  }
  return renderModelSpace(db, outPath, format, options);
}

std::optional<Box> modelSpaceExtents(AcDbDatabase& db) {
  ExtentsDraw extents(&db);
  extents.setSkipHiddenLayers(true);
  // The collector takes arcs' true extremes; only arcs that a transform
  // distorts are divided, and a coarse division is enough to fit the view.
  extents.setRelativeDeviation(1e-3);
  forEachEntity(modelSpaceEntities(db), [&](const AcDbEntity& e) { extents.draw(&e); });
  const AcDbExtents& ext = extents.extents();
  if (ext.isEmpty()) return std::nullopt;
  return Box{ext.minPoint().x, ext.minPoint().y, ext.maxPoint().x, ext.maxPoint().y};
}

std::string renderModelSpace(AcDbDatabase& db, const std::string& outPath, Format format,
                             const RenderOptions& options) {
  const std::vector<AcDbObjectId> ids = modelSpaceEntities(db);
  Box world{0.0, 0.0, 1.0, 1.0};
  if (options.window) {
    world = *options.window;
  } else if (const std::optional<Box> ext = modelSpaceExtents(db)) {
    world = *ext;
  }

  Canvas canvas = Canvas::create(outPath, format, world, options.pixelWidth, options.pixelHeight, options.margin);
  const Rgb bg = options.background;
  if (!(bg == Rgb{255, 255, 255})) {
    // The canvas starts white; cover the whole page with the background.
    const Pt origin = canvas.toDevice({0.0, 0.0});
    const double s = canvas.scale();
    auto toWorld = [&](double dx, double dy) { return Pt{(dx - origin.x) / s, -(dy - origin.y) / s}; };
    const double w = options.pixelWidth;
    const double h = options.pixelHeight;
    const std::array<Pt, 4> page = {toWorld(-1, -1), toWorld(w + 1, -1), toWorld(w + 1, h + 1), toWorld(-1, h + 1)};
    canvas.polygonFill(page, Style{Color{bg}, -1, {}});
  }
  const bool dark = 0.299 * bg.r + 0.587 * bg.g + 0.114 * bg.b < 128.0;
  CanvasDraw draw(&db, canvas, dark);
  forEachEntity(ids, [&](const AcDbEntity& e) {
    draw.setHighlighted(e.isHighlighted());
    draw.draw(&e);
  });
  return canvas.finish().error;
}

Rgb plotColor(Rgb c, PlotColors mode) {
  switch (mode) {
    case PlotColors::Screen: return c;
    case PlotColors::Monochrome: return Rgb{0, 0, 0};
    case PlotColors::Color: break;
  }
  // Colours brighter than this are hard to see on white: they keep their
  // hue and come down to a readable brightness, as a pen plotter's would.
  constexpr double kLightest = 140.0;
  constexpr double kTarget = 120.0;
  const double luma = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
  if (luma <= kLightest) return c;
  const double k = kTarget / luma;
  auto down = [k](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * k)); };
  return Rgb{down(c.r), down(c.g), down(c.b)};
}

namespace {

// The world box a plot shows, or the error.
std::string plotArea(AcDbDatabase& db, const std::vector<AcDbObjectId>& ids, const PlotSettings& settings,
                     Box& area) {
  switch (settings.area) {
    case PlotSettings::Area::Window: {
      const Box& w = settings.window;
      area = {std::min(w.xmin, w.xmax), std::min(w.ymin, w.ymax), std::max(w.xmin, w.xmax), std::max(w.ymin, w.ymax)};
      if (!(area.width() > 0.0) || !(area.height() > 0.0)) return "the plot window is empty";
      return "";
    }
    case PlotSettings::Area::View: {
      AcDbViewTable* table = nullptr;
      if (db.getViewTable(table, AcDb::kForRead) != Acad::eOk) return "the drawing has no view table";
      AcDbSymbolTableRecord* record = nullptr;
      const Acad::ErrorStatus es = table->getAt(settings.view.c_str(), record, AcDb::kForRead);
      table->close();
      if (es != Acad::eOk || record == nullptr) return "the drawing has no view named \"" + settings.view + "\"";
      auto* view = AcDbViewTableRecord::cast(record);
      if (view != nullptr) {
        const AcGePoint2d c = view->centerPoint();
        area = {c.x - 0.5 * view->width(), c.y - 0.5 * view->height(), c.x + 0.5 * view->width(),
                c.y + 0.5 * view->height()};
      }
      record->close();
      if (view == nullptr || !(area.width() > 0.0) || !(area.height() > 0.0)) {
        return "the view \"" + settings.view + "\" has no size";
      }
      return "";
    }
    case PlotSettings::Area::Extents: break;
  }
  ExtentsDraw extents(&db);
  extents.setSkipHiddenLayers(true);
  extents.setRelativeDeviation(1e-3);
  forEachEntity(ids, [&](const AcDbEntity& e) { extents.draw(&e); });
  const AcDbExtents& ext = extents.extents();
  area = Box{0.0, 0.0, 1.0, 1.0};
  if (!ext.isEmpty()) area = {ext.minPoint().x, ext.minPoint().y, ext.maxPoint().x, ext.maxPoint().y};
  return "";
}

}  // namespace

std::string plotModelSpace(AcDbDatabase& db, const std::string& outPath, const PlotSettings& settings) {
  Format format = Format::Png;
  if (!formatFromPath(outPath, format)) {
    return "cannot tell the picture format of '" + outPath + "': name it .svg, .png or .pdf";
  }
  const std::vector<AcDbObjectId> ids = modelSpaceEntities(db);
  Box area;
  if (std::string error = plotArea(db, ids, settings, area); !error.empty()) return error;

  PaperPage page;
  const bool plain = !(settings.paperWidthPt > 0.0 && settings.paperHeightPt > 0.0);
  double shortSide = plain ? 900.0 : settings.paperWidthPt;
  double longSide = plain ? 1200.0 : settings.paperHeightPt;
  page.widthPt = settings.landscape ? longSide : shortSide;
  page.heightPt = settings.landscape ? shortSide : longSide;
  constexpr double kPtPerMm = 72.0 / 25.4;
  double m[4];
  for (int i = 0; i < 4; ++i) {
    const double dflt = plain ? 0.05 * (i % 2 == 0 ? page.widthPt : page.heightPt) : 10.0 * kPtPerMm;
    m[i] = settings.margins[i] >= 0.0 ? settings.margins[i] * kPtPerMm : dflt;
  }
  // left, bottom, right, top; the page's y runs down.
  page.printable = {m[0], m[3], page.widthPt - m[2], page.heightPt - m[1]};
  if (!(page.printable.width() > 0.0) || !(page.printable.height() > 0.0)) {
    return "the margins leave nothing of the paper to plot on";
  }
  double scale = settings.pointsPerUnit;
  if (!(scale > 0.0)) {
    if (settings.scaleText.empty() || settings.scaleText == "fit") {
      constexpr double kInf = std::numeric_limits<double>::infinity();
      const double sx = area.width() > 0.0 ? page.printable.width() / area.width() : kInf;
      const double sy = area.height() > 0.0 ? page.printable.height() / area.height() : kInf;
      scale = std::isfinite(std::min(sx, sy)) ? std::min(sx, sy) : 1.0;
    } else {
      std::string error;
      if (!parseScale(settings.scaleText, db.insunits(), scale, error)) return error;
    }
  }
  page.pointsPerUnit = scale;
  page.worldAnchor = {0.5 * (area.xmin + area.xmax), 0.5 * (area.ymin + area.ymax)};
  page.pageAnchor = {0.5 * (page.printable.xmin + page.printable.xmax), 0.5 * (page.printable.ymin + page.printable.ymax)};
  page.dpi = settings.dpi;

  Canvas canvas = Canvas::createPaper(outPath, format, page);
  CanvasDraw draw(&db, canvas, false, settings.colors, settings.fontText);
  forEachEntity(ids, [&](const AcDbEntity& e) {
    draw.setHighlighted(e.isHighlighted());
    draw.draw(&e);
  });
  return canvas.finish().error;
}

namespace {

// What the picture leaves out, by kind: the entities drawn directly and,
// through block references, those of their blocks, once for every time a
// block is drawn. Each block is counted once and remembered; a block that
// contains itself adds nothing the second time, as it is drawn once.
class NotDrawnCounter {
 public:
  using Counts = std::map<std::string, unsigned long long>;

  void count(const std::vector<AcDbObjectId>& ids, Counts& out) {
    forEachEntity(ids, [&](const AcDbEntity& e) {
      if (const auto* ref = AcDbBlockReference::cast(&e)) {
        for (const auto& [kind, n] : ofBlock(ref->blockTableRecord())) add(out[kind], n);
        return;
      }
      const auto* proxy = AcDbProxyEntity::cast(&e);
      if (proxy == nullptr) return;
      const qs::db::ProxyData& d = proxy->proxyData();
      if (!d.graphics.empty()) return;
      if (!d.record.empty() || !keptKindDrawn(d.dxfName)) add(out[d.dxfName.empty() ? "ACAD_PROXY_ENTITY" : d.dxfName], 1);
    });
  }

 private:
  // Nested blocks multiply; a count this large is past meaning anyway.
  static void add(unsigned long long& to, unsigned long long n) {
    to = n > std::numeric_limits<unsigned long long>::max() - to ? std::numeric_limits<unsigned long long>::max() : to + n;
  }

  const Counts& ofBlock(const AcDbObjectId& id) {
    static const Counts kNone;
    if (auto it = blocks_.find(id); it != blocks_.end()) return it->second;
    if (!open_.insert(id).second) return kNone;
    Counts counts;
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, id, AcDb::kForRead) == Acad::eOk) {
      const std::vector<AcDbObjectId> ids = block->entityIds();
      block->close();
      count(ids, counts);
    }
    open_.erase(id);
    return blocks_[id] = std::move(counts);
  }

  std::map<AcDbObjectId, Counts> blocks_;
  std::set<AcDbObjectId> open_;
};

}  // namespace

std::string notDrawnSummary(AcDbDatabase& db) {
  NotDrawnCounter::Counts counts;
  NotDrawnCounter().count(modelSpaceEntities(db), counts);
  if (counts.empty()) return "";
  std::string out = "not drawn:";
  const char* sep = " ";
  for (const auto& [kind, n] : counts) {
    out += sep + std::to_string(n) + " " + kind;
    sep = ", ";
  }
  return out;
}

}  // namespace qs::gi
