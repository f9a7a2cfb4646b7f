#include "photometrics/contour_lisp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/doc_state.h"
#include "core/drawing_utils.h"
#include "core/layer_utils.h"
#include "core/lisp_framework.h"
#include "db/entity_polyline.h"
#include "db/entity_polyline2d.h"
#include "db/entity_text.h"
#include "db/project_connection.h"
#include "db/project_option.h"
#include "ed/ucs.h"
#include "photometrics/contours.h"

namespace qs::elec {

namespace {

constexpr std::size_t kMaxLevels = 10;
constexpr double kLuxPerFootCandle = 10.7639;

// What differs between a photometric and an egress calculation.
struct Mode {
  const char* contourLayerKey;
  const char* textLayerKey;
  const char* textStyleKey;
  const char* unitOption;
  const char* contourTag;
  const char* textTag;
};

constexpr Mode kPhotometric{"PHOTOMETRIC CONTOUR", "PHOTOMETRIC TEXT", "PHOTOMETRIC",
                            "PHOTO_ILLUMINATION_UNIT", "PHOTO CONTOUR", "PHOTO TEXT"};
constexpr Mode kEgress{"EGRESS CONTOUR", "EGRESS TEXT", "EGRESS", "PHOTO_ILLUMINATION_UNIT-E", "EGRESS CONTOUR",
                       "EGRESS TEXT"};

GlobalRecord* sharedGlobal() {
  qsPerDocData* doc = application() != nullptr ? application()->currentDocData() : nullptr;
  return doc != nullptr && doc->project() != nullptr ? doc->project()->sharedGlobal() : nullptr;
}

// Values stay in foot-candles only when the project says so.
double unitFactor(const Mode& mode) {
  return projectOption(sharedGlobal(), mode.unitOption) == "FOOT-CANDLE" ? 1.0 : kLuxPerFootCandle;
}

// The elements of a list argument, each handed to read in turn; an empty
// list (nil) has none. A list of two or three numbers may come as a point.
template <class Read>
bool readEach(const resbuf*& c, Read&& read) {
  if (c == nullptr) return false;
  if (c->restype == RTNIL) {
    c = c->rbnext;
    return true;
  }
  if (c->restype == RTPOINT || c->restype == RT3DPOINT) {
    const int n = c->restype == RTPOINT ? 2 : 3;
    for (int i = 0; i < n; ++i) {
      resbuf number{};
      number.restype = RTREAL;
      number.resval.rreal = c->resval.rpoint[i];
      const resbuf* at = &number;
      if (!read(at)) return false;
    }
    c = c->rbnext;
    return true;
  }
  const resbuf* at = c;
  if (!enterList(at)) return false;
  while (at != nullptr && at->restype != RTLE) {
    if (!read(at)) return false;
  }
  if (!leaveList(at)) return false;
  c = at;
  return true;
}

struct LevelStyle {
  AcDbObjectId layer;  // null: the mode's contour layer
  int colour = -1;     // -1: the layer's colour
};

AcGeVector3d ucsNormal() {
  const AcGeVector3d z = qs::ed::currentUcs().zAxis();
  return z.length() > 0.0 ? z.normal() : AcGeVector3d(0.0, 0.0, 1.0);
}

// One tagged text per (point value) entry, formatted by format; shared by
// the two list functions.
template <class Format>
int printPoints(bool convertUnits, Format&& format) {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  bool photometric = true;
  std::int32_t unused = 0;
  std::int32_t decimals = 0;
  if (!readBool(c, photometric) || !readInt(c, unused) || !readInt(c, decimals)) return kStatusWrongType;
  const Mode& mode = photometric ? kPhotometric : kEgress;
  struct Entry {
    AcGePoint3d at;
    double value;
  };
  std::vector<Entry> entries;
  const bool ok = readEach(c, [&](const resbuf*& e) {
    Entry entry{};
    const resbuf* at = e;
    if (!enterList(at) || !readPoint(at, entry.at) || !readReal(at, entry.value) || !leaveList(at)) return false;
    e = at;
    entries.push_back(entry);
    return true;
  });
  if (!ok) return kStatusWrongType;

  AcDbObjectId layer;
  AcDbObjectId style;
  double height = 0.0;
  if (!layerForKey(mode.textLayerKey, false, 0, layer) || !textStyleForKey(mode.textStyleKey, style, height)) {
    return kStatusOk;
  }
  const double factor = convertUnits ? unitFactor(mode) : 1.0;
  const AcGeVector3d normal = ucsNormal();
  ResultList result;
  result.beginList();
  for (const Entry& e : entries) {
    auto text = std::make_unique<AcDbText>(e.at, format(e.value * factor, decimals).c_str(), style, height);
    text->setLayer(layer);
    text->setHorizontalMode(AcDb::kTextCenter);
    text->setVerticalMode(AcDb::kTextVertMid);
    text->setAlignmentPoint(e.at);
    text->setNormal(normal);
    setModuleXData(text.get(), mode.textTag, "YES");
    AcDbObjectId id;
    if (!appendToModelSpaceAndClose(text.get(), id)) continue;
    text.release();
    result.addPair("x", id);
  }
  result.finishList();
  return kStatusOk;
}

}  // namespace

int doDrawContour() {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  bool photometric = true;
  std::int32_t rows = 0;
  std::int32_t columns = 0;
  if (!readBool(c, photometric) || !readInt(c, rows) || !readInt(c, columns)) return kStatusWrongType;
  const Mode& mode = photometric ? kPhotometric : kEgress;

  // Levels beyond the tenth are not read.
  std::vector<double> levels;
  if (!readEach(c, [&](const resbuf*& e) {
        double level = 0.0;
        if (!readReal(e, level)) return false;
        if (levels.size() < kMaxLevels) levels.push_back(level);
        return true;
      })) {
    return kStatusWrongType;
  }
  std::vector<LevelStyle> styles;
  if (!readEach(c, [&](const resbuf*& e) {
        LevelStyle s;
        if (e->restype == RTSTR) {
          std::string name;
          readString(e, name);
          if (!layerIdByName(name, s.layer)) s.layer = AcDbObjectId();
        } else {
          double colour = 0.0;
          // A colour number has to be a number a colour can be; past the
          // integers (or not a number) it is refused, not converted.
          if (!readReal(e, colour) || !(colour > -2147483649.0 && colour < 2147483648.0)) return false;
          s.colour = static_cast<int>(colour);
        }
        if (styles.size() < kMaxLevels) styles.push_back(s);
        return true;
      })) {
    return kStatusWrongType;
  }
  if (rows < 0 || columns < 0) return kStatusWrongType;
  photometry::Grid grid;
  grid.rows = static_cast<std::size_t>(rows);
  grid.columns = static_cast<std::size_t>(columns);
  // Room for the grid only as the list really holds it, whatever the counts
  // claim; entries are placed by their own (row, column).
  std::vector<std::pair<std::size_t, photometry::GridPoint>> entries;
  if (!readEach(c, [&](const resbuf*& e) {
        const resbuf* at = e;
        AcGePoint3d index;
        AcGePoint3d position;
        photometry::GridPoint p;
        if (!enterList(at) || !readListPoint(at, index) || !readListPoint(at, position) || !readReal(at, p.value) ||
            !leaveList(at)) {
          return false;
        }
        e = at;
        const double r = index.x;
        const double k = index.y;
        p.x = position.x;
        p.y = position.y;
        if (r < 0 || k < 0 || r >= rows || k >= columns) return false;
        entries.emplace_back(static_cast<std::size_t>(r) * grid.columns + static_cast<std::size_t>(k), p);
        return true;
      })) {
    return kStatusWrongType;
  }
  if (entries.size() != grid.rows * grid.columns) return kStatusWrongType;
  grid.points.assign(entries.size(), photometry::GridPoint{0.0, 0.0, -1.0});
  const double factor = unitFactor(mode);
  for (auto& [index, p] : entries) {
    if (p.value >= 0.0) p.value *= factor;
    grid.points[index] = p;
  }

  AcDbObjectId contourLayer;
  const bool haveContourLayer = layerForKey(mode.contourLayerKey, false, 0, contourLayer);
  ResultList result;
  result.beginList();
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const LevelStyle style = i < styles.size() ? styles[i] : LevelStyle{};
    const AcDbObjectId layer = style.layer.isNull() ? contourLayer : style.layer;
    if (layer.isNull() || (style.layer.isNull() && !haveContourLayer)) continue;
    for (const photometry::ContourLine& line : photometry::contourLines(grid, levels[i])) {
      if (line.vertices.size() < 2) continue;
      // The joined line as a lightweight polyline, then as the old-style
      // polyline that can carry a fitted spline; only that one is kept.
      AcDbPolyline joined(static_cast<unsigned int>(line.vertices.size()));
      for (std::size_t k = 0; k < line.vertices.size(); ++k) {
        joined.addVertexAt(static_cast<unsigned int>(k), AcGePoint2d(line.vertices[k].x, line.vertices[k].y));
      }
      joined.setClosed(line.closed);
      std::unique_ptr<AcDb2dPolyline> contour(AcDb2dPolyline::fromPolyline(joined));
      if (contour == nullptr) continue;
      contour->setLayer(layer);
      if (style.colour >= 1 && style.colour != 259) contour->setColorIndex(static_cast<Adesk::UInt16>(style.colour));
      setModuleXData(contour.get(), mode.contourTag, "YES");
      contour->splineFit();
      AcDbObjectId id;
      if (!appendToModelSpaceAndClose(contour.get(), id)) continue;
      contour.release();
      result.addPair("x", id);
    }
  }
  result.finishList();
  return kStatusOk;
}

int doPrintPointList() {
  return printPoints(true, [](double value, int decimals) { return formatFixed(value, decimals); });
}

int doPrintPointLegendList() {
  const bool metric = projectOption(sharedGlobal(), "PHOTO-IS_METRIC") == "YES";
  return printPoints(false, [metric](double value, int precision) {
    return metric ? formatMetricLength(value, precision) : formatFeetInches(value, precision);
  });
}

}  // namespace qs::elec
