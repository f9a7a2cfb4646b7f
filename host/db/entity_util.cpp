#include "db/entity_util.h"

#include <algorithm>
#include <cmath>

#include "db/db_database.h"
#include "db/dxf_items.h"
#include "db/entity_circle.h"
#include "db/entity_leader.h"
#include "db/entity_line.h"
#include "db/entity_polyline.h"
#include "db/entity_polyline2d.h"
#include "ge/angle.h"
#include "lisp/group_codes.h"

namespace qs::db::ent {

using qs::ge::kPi;
using qs::ge::kTwoPi;

void addThickness(AcDbExtents& extents, const AcGeVector3d& normal, double thickness) {
  if (thickness == 0.0 || extents.isEmpty()) return;
  AcDbExtents top = extents;
  top.transformBy(AcGeMatrix3d::translation(normal * thickness));
  extents.addExt(top);
}

AcGeVector3d unitNormal(const AcGeVector3d& normal) {
  AcGeVector3d n = normal.normal();
  return n.isZeroLength() ? AcGeVector3d::kZAxis : n;
}

AcGePoint3d toOcs(const AcGePoint3d& wcs, const AcGeVector3d& normal) {
  AcGeVector3d x, y;
  const AcGeVector3d n = unitNormal(normal);
  qs::ge::arbitraryAxes(n, x, y);
  const AcGeVector3d v = wcs.asVector();
  return {v.dotProduct(x), v.dotProduct(y), v.dotProduct(n)};
}

AcGePoint3d toWcs(const AcGePoint3d& ocs, const AcGeVector3d& normal) {
  AcGeVector3d x, y;
  const AcGeVector3d n = unitNormal(normal);
  qs::ge::arbitraryAxes(n, x, y);
  return AcGePoint3d::kOrigin + x * ocs.x + y * ocs.y + n * ocs.z;
}

double angleInPlane(const AcGeVector3d& v, const AcGeVector3d& normal) {
  AcGeVector3d x, y;
  qs::ge::arbitraryAxes(unitNormal(normal), x, y);
  return qs::ge::normalizeAngle(std::atan2(v.dotProduct(y), v.dotProduct(x)));
}

AcGeVector3d directionInPlane(double angle, const AcGeVector3d& normal) {
  AcGeVector3d x, y;
  qs::ge::arbitraryAxes(unitNormal(normal), x, y);
  return x * std::cos(angle) + y * std::sin(angle);
}

AcGeVector3d linearPart(const AcGeMatrix3d& m, const AcGeVector3d& v) {
  return {m.entry[0][0] * v.x + m.entry[0][1] * v.y + m.entry[0][2] * v.z,
          m.entry[1][0] * v.x + m.entry[1][1] * v.y + m.entry[1][2] * v.z,
          m.entry[2][0] * v.x + m.entry[2][1] * v.y + m.entry[2][2] * v.z};
}

double linearDet(const AcGeMatrix3d& m) {
  const auto& e = m.entry;
  return e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) - e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
         e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
}

double uniformScale(const AcGeMatrix3d& m) {
  const AcGeVector3d x = linearPart(m, AcGeVector3d::kXAxis);
  const AcGeVector3d y = linearPart(m, AcGeVector3d::kYAxis);
  const AcGeVector3d z = linearPart(m, AcGeVector3d::kZAxis);
  const double s = x.length();
  if (s <= 0.0) return 0.0;
  const double tol = 1e-9 * s;
  if (std::abs(y.length() - s) > tol || std::abs(z.length() - s) > tol) return 0.0;
  if (std::abs(x.dotProduct(y)) > tol * s || std::abs(y.dotProduct(z)) > tol * s ||
      std::abs(x.dotProduct(z)) > tol * s)
    return 0.0;
  return s;
}

double uniformScaleInPlane(const AcGeMatrix3d& m, const AcGeVector3d& normal) {
  AcGeVector3d x, y;
  qs::ge::arbitraryAxes(unitNormal(normal), x, y);
  const AcGeVector3d tx = linearPart(m, x);
  const AcGeVector3d ty = linearPart(m, y);
  const double s = tx.length();
  if (s <= 0.0) return 0.0;
  const double tol = 1e-9 * s;
  if (std::abs(ty.length() - s) > tol || std::abs(tx.dotProduct(ty)) > tol * s) return 0.0;
  return s;
}

Acad::ErrorStatus readVersion(AcDbDwgFiler* filer, Adesk::Int16 known, Adesk::Int16& version) {
  Acad::ErrorStatus es = filer->readInt16(&version);
  if (es != Acad::eOk) return es;
  if (version > known) return Acad::eMakeMeProxy;
  return Acad::eOk;
}

Acad::ErrorStatus readId(AcDbDwgFiler* filer, AcDbObjectId& id) {
  AcDbHardPointerId hard;
  Acad::ErrorStatus es = filer->readHardPointerId(&hard);
  id = hard;
  if (es == Acad::eUnknownHandle) {
    id.setNull();
    filer->resetFilerStatus();
    return Acad::eOk;
  }
  return es;
}

Acad::ErrorStatus readDxfSection(AcDbDxfFiler* filer, const char* subclass,
                                 const std::function<void(const DxfValue&)>& onItem) {
  // Lists made by hand (entmake) may carry no subclass markers: then the
  // items from here on belong to the section.
  filer->atSubclassData(subclass);
  // One buffer on the stack for every item: reading an entity allocates
  // nothing for its numbers.
  qs::db::DxfValue item;
  DxfValue v;
  while (true) {
    const Acad::ErrorStatus es = item.read(filer);
    if (es == Acad::eEndOfObject || es == Acad::eEndOfFile) return Acad::eOk;
    // A group this host does not know: skipped, as every reader does.
    if (es == Acad::eInvalidDxfCode) continue;
    if (es != Acad::eOk) return es;
    const resbuf* rb = item.operator->();
    v.code = rb->restype;
    if (v.code == 100 || v.code == 0) {
      filer->pushBackItem();
      return Acad::eOk;
    }
    v.text.clear();
    v.real = 0.0;
    v.integer = 0;
    v.point = AcGePoint3d();
    v.id = AcDbObjectId();
    switch (qs::lisp::groupValueKind(v.code)) {
      case qs::lisp::GroupValue::String:
        if (rb->resval.rstring != nullptr) v.text = rb->resval.rstring;
        break;
      case qs::lisp::GroupValue::Real:
        v.real = rb->resval.rreal;
        break;
      case qs::lisp::GroupValue::Point:
        v.point.set(rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]);
        // Elevation and thickness (38, 39) are reals in the group-code table
        // of drawing files; either way the first coordinate holds the value.
        v.real = rb->resval.rreal;
        break;
      case qs::lisp::GroupValue::Int16:
        v.integer = rb->resval.rint;
        break;
      case qs::lisp::GroupValue::Int32:
        v.integer = rb->resval.rlong;
        break;
      case qs::lisp::GroupValue::Ename:
        acdbGetObjectId(v.id, rb->resval.rlname);
        break;
      default:
        break;
    }
    onItem(v);
  }
}

void writeLongString(AcDbDxfFiler* filer, const std::string& text) {
  constexpr size_t kChunk = 250;
  size_t pos = 0;
  while (text.size() - pos > kChunk) {
    size_t end = pos + kChunk;
    // Never split a UTF-8 sequence: back up to the start of a character.
    while (end > pos && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    filer->writeItem(3, text.substr(pos, end - pos));
    pos = end;
  }
  filer->writeItem(1, text.substr(pos));
}

std::string recordName(AcDbObjectId id, const char* fallback) {
  if (id.isNull()) return fallback;
  AcDbSymbolTableRecord* rec = nullptr;
  if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) return fallback;
  std::string name = rec->getName();
  rec->close();
  return name;
}

AcDbObjectId textStyleByName(AcDbDatabase* db, const std::string& name) {
  AcDbObjectId id;
  if (db == nullptr || name.empty()) return id;
  AcDbTextStyleTable* table = nullptr;
  if (db->getTextStyleTable(table, AcDb::kForRead) != Acad::eOk) return id;
  table->getAt(name.c_str(), id);
  table->close();
  return id;
}

AcDbObjectId blockByName(AcDbDatabase* db, const std::string& name) {
  AcDbObjectId id;
  if (db == nullptr || name.empty()) return id;
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return id;
  table->getAt(name.c_str(), id);
  table->close();
  return id;
}

double toDegrees(double radians) { return radians * 180.0 / kPi; }
double toRadians(double degrees) { return degrees * kPi / 180.0; }

bool isEqualNumber(double a, double b, double tol) { return std::abs(a - b) <= tol; }

// --- pieces ---------------------------------------------------------------------------

Piece Piece::line(const AcGePoint3d& a, const AcGePoint3d& b) {
  Piece p;
  p.kind = kLine;
  p.a = a;
  p.b = b;
  return p;
}

Piece Piece::arc(const AcGePoint3d& center, const AcGeVector3d& normal, double radius, double start,
                 double sweep) {
  Piece p;
  p.kind = kArc;
  p.center = center;
  p.normal = unitNormal(normal);
  p.radius = radius;
  p.start = start;
  p.sweep = sweep;
  p.a = p.pointAt(0.0);
  p.b = p.pointAt(1.0);
  return p;
}

AcGePoint3d Piece::pointAt(double t) const {
  if (kind == kLine) return a + (b - a) * t;
  return center + directionInPlane(start + sweep * t, normal) * radius;
}

double Piece::length() const { return kind == kLine ? a.distanceTo(b) : std::abs(sweep) * radius; }

AcGeVector3d Piece::derivative(double t) const {
  if (kind == kLine) return b - a;
  const AcGeVector3d radial = directionInPlane(start + sweep * t, normal);
  return normal.crossProduct(radial) * (radius * sweep);
}

double Piece::closestParam(const AcGePoint3d& p, double& distance) const {
  double t = 0.0;
  if (kind == kLine) {
    const AcGeVector3d d = b - a;
    const double len2 = d.lengthSqrd();
    t = len2 > 0.0 ? std::clamp((p - a).dotProduct(d) / len2, 0.0, 1.0) : 0.0;
  } else if (std::abs(sweep) > 0.0) {
    const AcGeVector3d v = p - center;
    const AcGeVector3d inPlane = v - normal * v.dotProduct(normal);
    if (inPlane.isZeroLength()) {
      t = 0.0;
    } else {
      // Angle travelled from the start in the direction of the sweep.
      double ang = angleInPlane(inPlane, normal) - start;
      if (sweep < 0.0) ang = -ang;
      ang = qs::ge::normalizeAngle(ang);
      const double span = std::abs(sweep);
      if (ang <= span) {
        t = ang / span;
      } else {
        // Outside the arc: the nearer end wins.
        t = pointAt(0.0).distanceTo(p) <= pointAt(1.0).distanceTo(p) ? 0.0 : 1.0;
      }
    }
  }
  distance = pointAt(t).distanceTo(p);
  return t;
}

void Piece::addExtents(AcDbExtents& ext) const {
  ext.addPoint(startPoint());
  ext.addPoint(endPoint());
  if (kind == kLine) return;
  // Each coordinate of the arc is c + r (cos a x_k + sin a y_k); its extremes
  // lie where tan a = y_k / x_k.
  AcGeVector3d x, y;
  qs::ge::arbitraryAxes(normal, x, y);
  for (unsigned k = 0; k < 3; ++k) {
    const double xk = x[k];
    const double yk = y[k];
    if (std::abs(xk) < 1e-15 && std::abs(yk) < 1e-15) continue;
    const double a0 = std::atan2(yk, xk);
    for (double candidate : {a0, a0 + kPi}) {
      double rel = candidate - start;
      if (sweep < 0.0) rel = -rel;
      rel = qs::ge::normalizeAngle(rel);
      if (rel <= std::abs(sweep) + 1e-12) ext.addPoint(center + directionInPlane(candidate, normal) * radius);
    }
  }
}

bool curvePieces(const AcDbEntity* entity, std::vector<Piece>& pieces) {
  if (const AcDbLine* l = AcDbLine::cast(entity)) {
    pieces = l->pieces();
    return true;
  }
  if (const AcDbArc* a = AcDbArc::cast(entity)) {
    pieces = a->pieces();
    return true;
  }
  if (const AcDbCircle* c = AcDbCircle::cast(entity)) {
    pieces = c->pieces();
    return true;
  }
  if (const AcDbPolyline* p = AcDbPolyline::cast(entity)) {
    pieces = p->pieces();
    return true;
  }
  if (const AcDb2dPolyline* p = AcDb2dPolyline::cast(entity)) {
    pieces = p->pieces();
    return true;
  }
  if (const AcDbLeader* p = AcDbLeader::cast(entity)) {
    pieces = p->pieces();
    return true;
  }
  return false;
}

void extendPieces(std::vector<Piece>& pieces, bool closed) {
  if (pieces.empty() || closed) return;
  auto open = [](Piece& p, bool atStart) {
    if (p.kind == Piece::kArc) {
      p.fullCircle = true;
    } else if (atStart) {
      p.openStart = true;
    } else {
      p.openEnd = true;
    }
  };
  open(pieces.front(), true);
  open(pieces.back(), false);
}

namespace {

double scaleOf(const Piece& p) {
  double s = 1.0;
  for (const AcGePoint3d& q : {p.a, p.b, p.center})
    s = std::max({s, std::abs(q.x), std::abs(q.y), std::abs(q.z)});
  return std::max(s, p.radius);
}

// Whether a parameter of a line piece lies within the piece.
bool lineAccepts(const Piece& p, double t, double tol) {
  const double len = std::max(p.length(), 1e-300);
  const double tt = tol / len;
  if (!p.openStart && t < -tt) return false;
  if (!p.openEnd && t > 1.0 + tt) return false;
  return true;
}

bool arcAccepts(const Piece& p, const AcGePoint3d& q, double tol) {
  if (p.fullCircle || std::abs(p.sweep) >= kTwoPi - 1e-12) return true;
  double rel = angleInPlane(q - p.center, p.normal) - p.start;
  if (p.sweep < 0.0) rel = -rel;
  rel = qs::ge::normalizeAngle(rel);
  const double angTol = tol / std::max(p.radius, 1e-300);
  return rel <= std::abs(p.sweep) + angTol || rel >= kTwoPi - angTol;
}

void addUnique(AcGePoint3dArray& out, const AcGePoint3d& p, double tol) {
  for (const AcGePoint3d& q : out)
    if (q.distanceTo(p) <= tol) return;
  out.append(p);
}

void lineLine(const Piece& a, const Piece& b, double tol, AcGePoint3dArray& out) {
  const AcGeVector3d u = a.b - a.a;
  const AcGeVector3d v = b.b - b.a;
  const AcGeVector3d w = a.a - b.a;
  const double uu = u.dotProduct(u), uv = u.dotProduct(v), vv = v.dotProduct(v);
  const double uw = u.dotProduct(w), vw = v.dotProduct(w);
  const double den = uu * vv - uv * uv;
  if (uu <= 0.0 || vv <= 0.0 || std::abs(den) <= 1e-18 * uu * vv) return;  // parallel
  const double s = (uv * vw - vv * uw) / den;
  const double t = (uu * vw - uv * uw) / den;
  const AcGePoint3d pa = a.a + u * s;
  const AcGePoint3d pb = b.a + v * t;
  if (pa.distanceTo(pb) > tol) return;
  if (lineAccepts(a, s, tol) && lineAccepts(b, t, tol)) addUnique(out, pa, tol);
}

// Points where a line meets the circle of an arc, in the arc's plane.
void lineCircle(const Piece& line, const Piece& arc, double tol, std::vector<std::pair<AcGePoint3d, double>>& hits) {
  const AcGeVector3d d = line.b - line.a;
  const double dn = d.dotProduct(arc.normal);
  const double off = (line.a - arc.center).dotProduct(arc.normal);
  if (std::abs(dn) > 1e-12 * d.length()) {
    const double t = -off / dn;
    const AcGePoint3d p = line.a + d * t;
    if (std::abs(p.distanceTo(arc.center) - arc.radius) <= tol) hits.emplace_back(p, t);
    return;
  }
  if (std::abs(off) > tol) return;
  // In the plane: solve |a + t d - c| = r.
  const AcGeVector3d f = line.a - arc.center;
  const double A = d.dotProduct(d);
  if (A <= 0.0) return;
  const double tFoot = -f.dotProduct(d) / A;
  const AcGePoint3d foot = line.a + d * tFoot;
  const double dist = foot.distanceTo(arc.center);
  if (std::abs(dist - arc.radius) <= tol) {
    hits.emplace_back(foot, tFoot);
    return;
  }
  if (dist > arc.radius) return;
  const double half = std::sqrt(arc.radius * arc.radius - dist * dist) / std::sqrt(A);
  hits.emplace_back(line.a + d * (tFoot - half), tFoot - half);
  hits.emplace_back(line.a + d * (tFoot + half), tFoot + half);
}

void lineArc(const Piece& line, const Piece& arc, double tol, AcGePoint3dArray& out) {
  std::vector<std::pair<AcGePoint3d, double>> hits;
  lineCircle(line, arc, tol, hits);
  for (const auto& [p, t] : hits)
    if (lineAccepts(line, t, tol) && arcAccepts(arc, p, tol)) addUnique(out, p, tol);
}

void arcArc(const Piece& a, const Piece& b, double tol, AcGePoint3dArray& out) {
  std::vector<AcGePoint3d> candidates;
  const bool parallel = a.normal.crossProduct(b.normal).length() <= 1e-12;
  if (parallel) {
    if (std::abs((b.center - a.center).dotProduct(a.normal)) > tol) return;
    const AcGeVector3d cc = b.center - a.center;
    const double d = cc.length();
    if (d <= tol) return;  // concentric: no single points
    const double r1 = a.radius, r2 = b.radius;
    if (d > r1 + r2 + tol || d < std::abs(r1 - r2) - tol) return;
    const AcGeVector3d u = cc / d;
    const double along = (d * d + r1 * r1 - r2 * r2) / (2.0 * d);
    if (std::abs(d - (r1 + r2)) <= tol || std::abs(d - std::abs(r1 - r2)) <= tol) {
      candidates.push_back(a.center + u * along);
    } else {
      const double h = std::sqrt(std::max(0.0, r1 * r1 - along * along));
      const AcGeVector3d side = a.normal.crossProduct(u);
      candidates.push_back(a.center + u * along + side * h);
      candidates.push_back(a.center + u * along - side * h);
    }
  } else {
    // Planes meet in a line; the points lie on it and on both circles.
    const AcGeVector3d dir = a.normal.crossProduct(b.normal);
    const double da = a.normal.dotProduct(a.center.asVector());
    const double db = b.normal.dotProduct(b.center.asVector());
    const AcGeVector3d base = (b.normal.crossProduct(dir) * da + dir.crossProduct(a.normal) * db) / dir.lengthSqrd();
    const AcGePoint3d p0 = base.asPoint();
    Piece carrier = Piece::line(p0, p0 + dir);
    carrier.openStart = carrier.openEnd = true;
    std::vector<std::pair<AcGePoint3d, double>> hits;
    lineCircle(carrier, a, tol, hits);
    for (const auto& h : hits)
      if (std::abs(h.first.distanceTo(b.center) - b.radius) <= tol) candidates.push_back(h.first);
  }
  for (const AcGePoint3d& p : candidates)
    if (arcAccepts(a, p, tol) && arcAccepts(b, p, tol)) addUnique(out, p, tol);
}

}  // namespace

void intersectPieces(const std::vector<Piece>& a, const std::vector<Piece>& b, AcGePoint3dArray& points) {
  for (const Piece& pa : a) {
    for (const Piece& pb : b) {
      const double tol = 1e-9 * std::max(scaleOf(pa), scaleOf(pb));
      AcGePoint3dArray found;
      if (pa.kind == Piece::kLine && pb.kind == Piece::kLine) {
        lineLine(pa, pb, tol, found);
      } else if (pa.kind == Piece::kLine) {
        lineArc(pa, pb, tol, found);
      } else if (pb.kind == Piece::kLine) {
        lineArc(pb, pa, tol, found);
      } else {
        arcArc(pa, pb, tol, found);
      }
      for (const AcGePoint3d& p : found) addUnique(points, p, tol * 10.0);
    }
  }
}

Acad::ErrorStatus intersectCurves(const std::vector<Piece>& mine, bool selfClosed, const AcDbEntity* other,
                                  AcDb::Intersect type, AcGePoint3dArray& points) {
  std::vector<Piece> theirs;
  if (other == nullptr) return Acad::eNullEntityPointer;
  if (!curvePieces(other, theirs)) return Acad::eNotApplicable;
  std::vector<Piece> ours = mine;
  if (type == AcDb::kExtendThis || type == AcDb::kExtendBoth) extendPieces(ours, selfClosed);
  if (type == AcDb::kExtendArg || type == AcDb::kExtendBoth) {
    const AcDbCurve* c = AcDbCurve::cast(other);
    extendPieces(theirs, c != nullptr && c->isClosed());
  }
  intersectPieces(ours, theirs, points);
  return Acad::eOk;
}

void arcQuadrants(const Piece& arc, AcGePoint3dArray& out) {
  for (int k = 0; k < 4; ++k) {
    const AcGePoint3d q = arc.center + directionInPlane(k * kPi / 2.0, arc.normal) * arc.radius;
    if (arcAccepts(arc, q, 1e-9 * scaleOf(arc))) out.append(q);
  }
}

void pieceSnaps(const std::vector<Piece>& pieces, AcDb::OsnapMode mode, const AcGePoint3d& pick,
                const AcGePoint3d& last, AcGePoint3dArray& snaps) {
  switch (mode) {
    case AcDb::kOsModeEnd:
      for (size_t i = 0; i < pieces.size(); ++i) {
        if (i == 0 || !pieces[i].startPoint().isEqualTo(pieces[i - 1].endPoint())) snaps.append(pieces[i].startPoint());
        snaps.append(pieces[i].endPoint());
      }
      break;
    case AcDb::kOsModeMid:
      for (const Piece& p : pieces) snaps.append(p.midPoint());
      break;
    case AcDb::kOsModeCen:
      for (const Piece& p : pieces)
        if (p.kind == Piece::kArc) snaps.append(p.center);
      break;
    case AcDb::kOsModeQuad:
      for (const Piece& p : pieces)
        if (p.kind == Piece::kArc) arcQuadrants(p, snaps);
      break;
    case AcDb::kOsModeNear: {
      double best = 0.0;
      AcGePoint3d bestPoint;
      bool found = false;
      for (const Piece& p : pieces) {
        double d = 0.0;
        const double t = p.closestParam(pick, d);
        if (!found || d < best) {
          best = d;
          bestPoint = p.pointAt(t);
          found = true;
        }
      }
      if (found) snaps.append(bestPoint);
      break;
    }
    case AcDb::kOsModePerp:
      for (const Piece& p : pieces) {
        if (p.kind == Piece::kLine) {
          const AcGeVector3d d = p.b - p.a;
          if (d.isZeroLength()) continue;
          const double t = (last - p.a).dotProduct(d) / d.lengthSqrd();
          if (t >= -1e-12 && t <= 1.0 + 1e-12) snaps.append(p.a + d * t);
        } else {
          const AcGeVector3d v = last - p.center;
          const AcGeVector3d inPlane = v - p.normal * v.dotProduct(p.normal);
          if (inPlane.isZeroLength()) continue;
          const AcGeVector3d u = inPlane.normal();
          for (const AcGePoint3d& q : {p.center + u * p.radius, p.center - u * p.radius})
            if (arcAccepts(p, q, 1e-9 * scaleOf(p))) snaps.append(q);
        }
      }
      break;
    default:
      break;
  }
}

// --- chains -------------------------------------------------------------------------------

namespace {
// The piece a parameter falls in and the fraction within it.
bool locate(const std::vector<Piece>& pieces, double param, size_t& index, double& t) {
  const double n = static_cast<double>(pieces.size());
  if (pieces.empty() || param < -1e-12 || param > n + 1e-12) return false;
  double whole = std::floor(param);
  if (whole >= n) whole = n - 1.0;
  if (whole < 0.0) whole = 0.0;
  index = static_cast<size_t>(whole);
  t = std::clamp(param - whole, 0.0, 1.0);
  return true;
}
}  // namespace

Acad::ErrorStatus Chain::pointAt(double param, AcGePoint3d& p) const {
  size_t i = 0;
  double t = 0.0;
  if (!locate(pieces, param, i, t)) return Acad::eInvalidInput;
  p = pieces[i].pointAt(t);
  return Acad::eOk;
}

Acad::ErrorStatus Chain::paramAt(const AcGePoint3d& p, double& param) const {
  double best = 0.0;
  bool found = false;
  for (size_t i = 0; i < pieces.size(); ++i) {
    double d = 0.0;
    const double t = pieces[i].closestParam(p, d);
    if (d <= 1e-9 * std::max(1.0, scaleOf(pieces[i])) && (!found || d < best)) {
      best = d;
      param = static_cast<double>(i) + t;
      found = true;
    }
  }
  return found ? Acad::eOk : Acad::eInvalidInput;
}

Acad::ErrorStatus Chain::distAt(double param, double& dist) const {
  size_t i = 0;
  double t = 0.0;
  if (!locate(pieces, param, i, t)) return Acad::eInvalidInput;
  dist = 0.0;
  for (size_t k = 0; k < i; ++k) dist += pieces[k].length();
  dist += pieces[i].length() * t;
  return Acad::eOk;
}

Acad::ErrorStatus Chain::paramAtDist(double dist, double& param) const {
  if (pieces.empty() || dist < -1e-12) return Acad::eInvalidInput;
  double run = 0.0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const double len = pieces[i].length();
    if (dist <= run + len + 1e-12 || i + 1 == pieces.size()) {
      if (dist > run + len + 1e-9 * std::max(1.0, run + len)) return Acad::eInvalidInput;
      param = static_cast<double>(i) + (len > 0.0 ? std::clamp((dist - run) / len, 0.0, 1.0) : 0.0);
      return Acad::eOk;
    }
    run += len;
  }
  return Acad::eInvalidInput;
}

Acad::ErrorStatus Chain::derivAt(double param, AcGeVector3d& d) const {
  size_t i = 0;
  double t = 0.0;
  if (!locate(pieces, param, i, t)) return Acad::eInvalidInput;
  d = pieces[i].derivative(t);
  return Acad::eOk;
}

AcGePoint3d Chain::closest(const AcGePoint3d& p) const {
  double best = 0.0;
  AcGePoint3d result = p;
  bool found = false;
  for (const Piece& piece : pieces) {
    double d = 0.0;
    const double t = piece.closestParam(p, d);
    if (!found || d < best) {
      best = d;
      result = piece.pointAt(t);
      found = true;
    }
  }
  return result;
}

}  // namespace qs::db::ent
