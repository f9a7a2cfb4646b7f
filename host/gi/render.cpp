#include "gi/render.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "db/db_database.h"
#include "gi/draw_collectors.h"

namespace qs::gi {

namespace {

// Draws primitives onto the canvas, looking down the z axis.
class CanvasDraw : public DrawContext {
 public:
  CanvasDraw(AcDbDatabase* db, Canvas& canvas, bool darkBackground)
      : DrawContext(db, kAcGiStandardDisplay), canvas_(canvas), dark_(darkBackground) {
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
    std::vector<Polyline> strokes;
    strokes.reserve(text.strokes.size());
    for (const auto& stroke : text.strokes) strokes.push_back(flat(stroke));
    canvas_.text(strokes, style());
    return false;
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
    if (highlighted_) s.dashes = {8.0 / canvas_.scale(), 4.0 / canvas_.scale()};
    return s;
  }

  Canvas& canvas_;
  bool dark_;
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

}  // namespace qs::gi
