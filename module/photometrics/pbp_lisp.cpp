/*
 * Reads point-by-point illuminance requests from the host's Lisp arguments, runs the calculation
 * and hands each point back with its value. doPointbyPointCalcs reads one flat request for a
 * single luminaire and passes it to computeIlluminance. doRoomPointbyPointCalcs reads a list of
 * luminaires and sums them over the same points with a PointByPointSet. Both commands pick the
 * drawing unit from a project option. Unless the first argument is the text "NO SOLIDS", both
 * collect obstruction polylines from model space by their extended data.
 */
#include "photometrics/pbp_lisp.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/doc_state.h"
#include "core/lisp_framework.h"
#include "db/db_symbol_tables.h"
#include "db/entity_polyline2d.h"
#include "db/project_connection.h"
#include "db/project_option.h"
#include "photometrics/pbp_calc.h"

namespace qs::elec {

using photometry::CalcPoint;
using photometry::Obstruction;
using photometry::ObstructionKind;

namespace {

// Both two-dimensional (RTPOINT) and three-dimensional (RT3DPOINT) point buffers count as a point
// element.
bool isPointBuffer(const resbuf* c) { return c != nullptr && (c->restype == RTPOINT || c->restype == RT3DPOINT); }

// One number of a list, integer or real.
bool readNumber(const resbuf*& c, double& out) {
  // Short and long integers widen to double; on any other type c is not advanced.
  if (c == nullptr) return false;
  switch (c->restype) {
    case RTREAL:
      out = c->resval.rreal;
      break;
    case RTSHORT:
      out = c->resval.rint;
      break;
    case RTLONG:
      out = c->resval.rlong;
      break;
    default:
      return false;
  }
  c = c->rbnext;
  return true;
}

// Past one element of a list: an atom, or a nested list to its end. False
// when the data ends first.
bool skipElement(const resbuf*& c) {
  // Depth counts the opening RTLB itself, so for ( 1 ( 2 ) ) depth runs 1, 2, 1, 0 and c ends just
  // past the outer RTLE.
  if (c == nullptr) return false;
  if (c->restype != RTLB) {
    c = c->rbnext;
    return true;
  }
  int depth = 0;
  for (; c != nullptr; c = c->rbnext) {
    if (c->restype == RTLB) {
      ++depth;
    } else if (c->restype == RTLE && --depth == 0) {
      c = c->rbnext;
      return true;
    }
  }
  return false;
}

// Exactly count numbers in a list. The host hands a list of two or three
// reals over as one point, whose coordinates are then the numbers.
bool readNumbers(const resbuf*& c, std::int64_t count, std::vector<double>& out) {
  out.clear();
  // A count of zero or less refuses, so a table with no vertical or no horizontal angles fails the
  // request.
  if (count < 1) return false;
  if (isPointBuffer(c)) {
    const int dimensions = c->restype == RTPOINT ? 2 : 3;
    // A point buffer matches only its own dimension: a count of 3 against an RTPOINT fails.
    if (count != dimensions) return false;
    out.assign(c->resval.rpoint, c->resval.rpoint + dimensions);
    c = c->rbnext;
    return true;
  }
  if (!enterList(c)) return false;
  // The list itself bounds what is stored, whatever the count claims.
  out.reserve(static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 16)));
  for (std::int64_t i = 0; i < count; ++i) {
    double value = 0.0;
    if (!readNumber(c, value)) return false;
    out.push_back(value);
  }
  // leaveList has to find the list's end right after the count-th number, so surplus numbers also
  // fail.
  return leaveList(c);
}

// The calculation points: a list whose point elements are taken, as points
// or as lists of two or three numbers; other elements are skipped. nil is
// the empty list.
bool readPoints(const resbuf*& c, std::vector<CalcPoint>& out) {
  // nil as the points argument gives no points and is not an error.
  if (c != nullptr && c->restype == RTNIL) {
    c = c->rbnext;
    return true;
  }
  if (!enterList(c)) return false;
  while (c != nullptr && c->restype != RTLE) {
    AcGePoint3d p;
    const resbuf* at = c;
    // The element is tried through a copy of the cursor, so a failed attempt leaves c at the
    // element's start for skipElement.
    const bool point = isPointBuffer(at) ? readPoint(at, p) : enterList(at) && readPoint(at, p) && leaveList(at);
    if (point) {
      out.push_back({p.x, p.y, p.z, 0.0});
      c = at;
    } else if (!skipElement(c)) {
      return false;
    }
  }
  return leaveList(c);
}

struct Request {
  // These defaults stand when the first argument is text, which only decides whether obstructions
  // are used.
  bool photometric = true;
  bool useObstructions = true;
  bool useCeilings = false;
  photometry::Luminaire luminaire;
  photometry::PhotometricData data;
  std::vector<CalcPoint> points;
};

bool readRequest(const resbuf*& c, Request& r) {
  // Any text other than "NO SOLIDS" keeps obstructions on; a boolean instead chooses between the
  // photometric and the other unit option.
  if (c != nullptr && c->restype == RTSTR) {
    std::string kind;
    readString(c, kind);
    r.useObstructions = kind != "NO SOLIDS";
  } else if (!readBool(c, r.photometric)) {
    return false;
  }
  // Both text arguments of the request are read only to get past them.
  std::string unused;
  AcGePoint3d position;
  if (!readString(c, unused) || !readPoint(c, position)) return false;
  r.luminaire.x = position.x;
  r.luminaire.y = position.y;
  r.luminaire.z = position.z;
  photometry::Luminaire& l = r.luminaire;
  if (!readReal(c, l.rotation) || !readReal(c, l.tilt1) || !readReal(c, l.tilt2)) return false;
  for (photometry::ScalingPair& pair : l.scaling) {
    if (!readReal(c, pair.a) || !readReal(c, pair.b)) return false;
  }
  bool addPi = false;
  if (!readString(c, unused) || !readBool(c, r.useCeilings) || !readBool(c, addPi)) return false;
  // Half a turn is added to the rotation, which is in radians.
  if (addPi) l.rotation += photometry::kPi;
  if (!readPoints(c, r.points)) return false;
  std::int32_t verticalCount = 0;
  std::int32_t horizontalCount = 0;
  if (!readInt(c, r.data.photometricType) || !readReal(c, r.data.multiplier) || !readInt(c, verticalCount) ||
      !readInt(c, horizontalCount)) {
    return false;
  }
  // The candela count is multiplied in 64 bits, so two 32-bit counts cannot overflow. For example,
  // 37 vertical by 5 horizontal angles needs exactly 185 values.
  return readNumbers(c, verticalCount, r.data.vertical) && readNumbers(c, horizontalCount, r.data.horizontal) &&
         readNumbers(c, std::int64_t{verticalCount} * horizontalCount, r.data.candela);
}

// One luminaire of a room request: (position rotation tilt1 tilt2 a1 b1 a2
// b2 a3 b3 addPi photometricType multiplier verticalCount horizontalCount
// verticalAngles horizontalAngles candela).
bool readRoomLuminaire(const resbuf*& c, photometry::Luminaire& l, photometry::PhotometricData& data) {
  // Each luminaire is its own list, and its position is read as a list of numbers rather than a
  // point argument.
  if (!enterList(c)) return false;
  AcGePoint3d position;
  if (!readListPoint(c, position) || !readReal(c, l.rotation) || !readReal(c, l.tilt1) || !readReal(c, l.tilt2)) {
    return false;
  }
  l.x = position.x;
  l.y = position.y;
  l.z = position.z;
  for (photometry::ScalingPair& pair : l.scaling) {
    if (!readReal(c, pair.a) || !readReal(c, pair.b)) return false;
  }
  bool addPi = false;
  if (!readBool(c, addPi)) return false;
  if (addPi) l.rotation += photometry::kPi;
  std::int32_t verticalCount = 0;
  std::int32_t horizontalCount = 0;
  if (!readInt(c, data.photometricType) || !readReal(c, data.multiplier) || !readInt(c, verticalCount) ||
      !readInt(c, horizontalCount)) {
    return false;
  }
  return readNumbers(c, verticalCount, data.vertical) && readNumbers(c, horizontalCount, data.horizontal) &&
         readNumbers(c, std::int64_t{verticalCount} * horizontalCount, data.candela) && leaveList(c);
}

// --- extended data of an obstruction -------------------------------------------------

// The element after the first string element equal to key.
const resbuf* valueOf(const resbuf* xdata, const char* key) {
  // 1000 is the extended-data code for text; a key and its value are consecutive elements.
  for (const resbuf* rb = xdata; rb != nullptr; rb = rb->rbnext) {
    if (rb->restype == 1000 && rb->resval.rstring != nullptr && std::strcmp(rb->resval.rstring, key) == 0) {
      return rb->rbnext;
    }
  }
  return nullptr;
}

std::string textOf(const resbuf* xdata, const char* key) {
  const resbuf* v = valueOf(xdata, key);
  // An absent key or a value that is not text gives the empty string.
  return v != nullptr && v->restype == 1000 && v->resval.rstring != nullptr ? v->resval.rstring : "";
}

// An elevation: an integer, or a real or text holding one; 0 when absent.
double elevationOf(const resbuf* xdata, const char* key) {
  const resbuf* v = valueOf(xdata, key);
  if (v == nullptr) return 0.0;
  switch (v->restype) {
    // 1070 and 1071 are integers, 1040 to 1042 reals; text is read with strtod, which gives 0 when
    // it holds no leading number.
    case 1070:
      return v->resval.rint;
    case 1071:
      return v->resval.rlong;
    case 1040:
    case 1041:
    case 1042:
      return v->resval.rreal;
    case 1000:
      return v->resval.rstring != nullptr ? std::strtod(v->resval.rstring, nullptr) : 0.0;
    default:
      return 0.0;
  }
}

bool obstructionOf(const AcDb2dPolyline& polyline, Obstruction& out) {
  // The extended data belongs to the caller and is released before the outline is read.
  resbuf* xdata = polyline.xData("QUILLON");
  static const struct {
    const char* key;
    ObstructionKind kind;
  } kKinds[] = {
      {"LOO LINE", ObstructionKind::Line}, {"LOO SOLID", ObstructionKind::Solid}, {"LOO BOX", ObstructionKind::Box}};
  bool tagged = false;
  // The first of Line, Solid and Box whose tag reads "YES" decides the kind.
  for (const auto& k : kKinds) {
    if (textOf(xdata, k.key) == "YES") {
      out.kind = k.kind;
      tagged = true;
      break;
    }
  }
  const std::string mode = textOf(xdata, "boundaryObstructions");
  out.ceiling = mode == "ceiling";
  out.bottom = elevationOf(xdata, "Z1");
  out.top = elevationOf(xdata, "Z2");
  acutRelRb(xdata);
  // Untagged polylines and those whose mode is "none" are not obstructions, even though some
  // fields of out are already set.
  if (!tagged || mode == "none") return false;
  out.closed = polyline.isClosed();
  out.outline.clear();
  // Only x and y of each vertex are kept; the vertical extent comes from Z1 and Z2.
  for (int i = 0; i < polyline.numVerts(); ++i) {
    const AcGePoint3d p = polyline.vertexPosition(*polyline.vertexAt(i));
    out.outline.push_back({p.x, p.y});
  }
  return true;
}

}  // namespace

std::vector<Obstruction> collectObstructions(AcDbDatabase* db) {
  std::vector<Obstruction> found;
  AcDbBlockTable* table = nullptr;
  // A null database or an unreadable block table gives an empty list.
  if (db == nullptr || db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return found;
  AcDbSymbolTableRecord* record = nullptr;
  const Acad::ErrorStatus es = table->getAt(ACDB_MODEL_SPACE, record, AcDb::kForRead);
  // The table is closed as soon as model space has been looked up.
  table->close();
  if (es != Acad::eOk) return found;
  const auto* space = AcDbBlockTableRecord::cast(record);
  if (space != nullptr) {
    for (const AcDbObjectId& id : space->entityIds()) {
      AcDbEntity* entity = nullptr;
      // An entity that cannot be opened is skipped.
      if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) continue;
      Obstruction o;
      if (const auto* polyline = AcDb2dPolyline::cast(entity); polyline != nullptr && obstructionOf(*polyline, o)) {
        found.push_back(std::move(o));
      }
      // Each opened entity is closed whether or not it became an obstruction.
      entity->close();
    }
  }
  record->close();
  return found;
}

namespace {

// The drawing's unit for the kind of calculation, and its obstructions when used.
photometry::UnitFlags unitsFor(bool photometric, bool useObstructions, std::vector<Obstruction>& obstructions) {
  // Without a document no obstructions are collected, and a null global record goes to
  // projectOption.
  qsPerDocData* doc = application() != nullptr ? application()->currentDocData() : nullptr;
  GlobalRecord* global = doc != nullptr && doc->project() != nullptr ? doc->project()->sharedGlobal() : nullptr;
  if (useObstructions && doc != nullptr) obstructions = collectObstructions(doc->database());
  // A value that names no unit sets no flag, which means one inch per drawing unit.
  return photometry::unitFlagsFor(projectOption(global, photometric ? "PHOTO_BASEUNIT" : "PHOTO_BASEUNIT-E"));
}

void returnPoints(const std::vector<CalcPoint>& points) {
  ResultList result;
  result.beginList();
  // Each point goes back in the coordinates it was read in, paired with its value.
  for (const CalcPoint& p : points) result.addPair(AcGePoint3d(p.x, p.y, p.z), p.value);
  result.finishList();
}

}  // namespace

int doPointbyPointCalcs() {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  Request r;
  // A malformed request is refused before any obstruction or option is read.
  if (!readRequest(c, r)) return kStatusWrongType;
  std::vector<Obstruction> obstructions;
  const photometry::UnitFlags units = unitsFor(r.photometric, r.useObstructions, obstructions);
  photometry::computeIlluminance(r.data, r.luminaire, units, r.points, &obstructions, r.useCeilings);
  returnPoints(r.points);
  return kStatusOk;
}

int doRoomPointbyPointCalcs() {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  bool photometric = true;
  bool useObstructions = true;
  if (c != nullptr && c->restype == RTSTR) {
    std::string kind;
    readString(c, kind);
    useObstructions = kind != "NO SOLIDS";
  } else if (!readBool(c, photometric)) {
    return kStatusWrongType;
  }
  bool useCeilings = false;
  std::vector<CalcPoint> points;
  if (!readBool(c, useCeilings) || !readPoints(c, points)) return kStatusWrongType;
  // Every luminaire is read before anything is computed: a malformed one
  // refuses the whole call.
  std::vector<std::pair<photometry::Luminaire, photometry::PhotometricData>> luminaires;
  // nil, as the last argument, may arrive as nothing at all.
  if (c == nullptr || c->restype == RTNIL) {
    if (c != nullptr) c = c->rbnext;
  } else {
    if (!enterList(c)) return kStatusWrongType;
    while (c != nullptr && c->restype != RTLE) {
      // The pair is added before it is read; a failure returns at once, so nothing reads a partly
      // filled luminaire.
      auto& [l, data] = luminaires.emplace_back();
      // A luminaire whose table is incomplete refuses the whole call, since the calculation needs
      // complete data.
      if (!readRoomLuminaire(c, l, data) || !data.isComplete()) return kStatusWrongType;
    }
    if (!leaveList(c)) return kStatusWrongType;
  }
  std::vector<Obstruction> obstructions;
  const photometry::UnitFlags units = unitsFor(photometric, useObstructions, obstructions);
  photometry::PointByPointSet set(units);
  // Luminaires are added in list order, which is the order their contributions are summed.
  for (const auto& [l, data] : luminaires) set.add(data, l);
  // With an empty luminaire list every point's value comes back as 0.
  set.run(points, &obstructions, useCeilings);
  returnPoints(points);
  return kStatusOk;
}

}  // namespace qs::elec
