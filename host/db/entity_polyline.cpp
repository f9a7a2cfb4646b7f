#include "db/entity_polyline.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "db/entity_circle.h"
#include "db/entity_line.h"
#include "lisp/ads.h"

using qs::db::ent::Piece;
namespace ent = qs::db::ent;

namespace {
constexpr Adesk::Int16 kPolylineVersion = 1;
// The most vertices a DXF vertex count reserves room for before they are read.
constexpr int kVertexReserveLimit = 1 << 16;
}

QS_RX_DEFINE_MEMBERS(AcDbPolyline, AcDbCurve, "LWPOLYLINE", []() -> AcRxObject* { return new AcDbPolyline; })

AcDbPolyline::AcDbPolyline() = default;
AcDbPolyline::AcDbPolyline(unsigned int reserve) { verts_.reserve(reserve); }

unsigned int AcDbPolyline::numVerts() const {
  assertReadEnabled();
  return static_cast<unsigned int>(verts_.size());
}

Acad::ErrorStatus AcDbPolyline::addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge,
                                            double startWidth, double endWidth) {
  if (index > verts_.size()) return Acad::eInvalidIndex;
  assertWriteEnabled();
  verts_.insert(verts_.begin() + index, Vertex{pt, bulge, startWidth, endWidth});
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::removeVertexAt(unsigned int index) {
  if (index >= verts_.size()) return Acad::eInvalidIndex;
  assertWriteEnabled();
  verts_.erase(verts_.begin() + index);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::reset(bool reuse, unsigned int numVerts) {
  assertWriteEnabled();
  if (!reuse) {
    verts_.clear();
  } else if (numVerts < verts_.size()) {
    verts_.resize(numVerts);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int index, AcGePoint2d& pt) const {
  assertReadEnabled();
  if (index >= verts_.size()) return Acad::eInvalidIndex;
  pt = verts_[index].pt;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int index, AcGePoint3d& pt) const {
  assertReadEnabled();
  if (index >= verts_.size()) return Acad::eInvalidIndex;
  pt = toWorld(verts_[index].pt);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setPointAt(unsigned int index, const AcGePoint2d& pt) {
  if (index >= verts_.size()) return Acad::eInvalidIndex;
  assertWriteEnabled();
  verts_[index].pt = pt;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getBulgeAt(unsigned int index, double& bulge) const {
  assertReadEnabled();
  if (index >= verts_.size()) return Acad::eInvalidIndex;
  bulge = verts_[index].bulge;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setBulgeAt(unsigned int index, double bulge) {
  if (index >= verts_.size()) return Acad::eInvalidIndex;
  assertWriteEnabled();
  verts_[index].bulge = bulge;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const {
  assertReadEnabled();
  if (index >= verts_.size()) return Acad::eInvalidIndex;
  startWidth = verts_[index].startWidth;
  endWidth = verts_[index].endWidth;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setWidthsAt(unsigned int index, double startWidth, double endWidth) {
  if (index >= verts_.size()) return Acad::eInvalidIndex;
  if (startWidth < 0.0 || endWidth < 0.0) return Acad::eNegativeValueNotAllowed;
  assertWriteEnabled();
  verts_[index].startWidth = startWidth;
  verts_[index].endWidth = endWidth;
  return Acad::eOk;
}

unsigned int AcDbPolyline::numSegments() const {
  const auto n = static_cast<unsigned int>(verts_.size());
  if (n < 2) return 0;
  return closed_ ? n : n - 1;
}

AcDbPolyline::SegType AcDbPolyline::segType(unsigned int index) const {
  assertReadEnabled();
  if (verts_.empty()) return kEmpty;
  if (verts_.size() == 1) return kPoint;
  if (index >= numSegments()) return kEmpty;
  const Vertex& a = verts_[index];
  const Vertex& b = verts_[(index + 1) % verts_.size()];
  if (a.pt.isEqualTo(b.pt)) return kCoincident;
  return a.bulge != 0.0 ? kArc : kLine;
}

Acad::ErrorStatus AcDbPolyline::getLineSegAt(unsigned int index, AcGeLineSeg3d& seg) const {
  if (segType(index) != kLine) return Acad::eInvalidInput;
  seg.set(toWorld(verts_[index].pt), toWorld(verts_[(index + 1) % verts_.size()].pt));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getLineSegAt(unsigned int index, AcGeLineSeg2d& seg) const {
  if (segType(index) != kLine) return Acad::eInvalidInput;
  seg.set(verts_[index].pt, verts_[(index + 1) % verts_.size()].pt);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getArcSegAt(unsigned int index, AcGeCircArc2d& arc) const {
  if (segType(index) != kArc) return Acad::eInvalidInput;
  const Vertex& a = verts_[index];
  if (!qs::ge::arcFromBulge(a.pt, verts_[(index + 1) % verts_.size()].pt, a.bulge, arc)) return Acad::eInvalidInput;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getArcSegAt(unsigned int index, AcGeCircArc3d& arc) const {
  AcGeCircArc2d a2;
  Acad::ErrorStatus es = getArcSegAt(index, a2);
  if (es != Acad::eOk) return es;
  AcGeVector3d x, y;
  qs::ge::arbitraryAxes(normal_, x, y);
  arc.set(toWorld(a2.center()), normal_, x, a2.radius(), a2.startAng(), a2.endAng());
  return Acad::eOk;
}

bool AcDbPolyline::hasBulges() const {
  assertReadEnabled();
  return std::any_of(verts_.begin(), verts_.end(), [](const Vertex& v) { return v.bulge != 0.0; });
}

bool AcDbPolyline::hasWidth() const {
  assertReadEnabled();
  return std::any_of(verts_.begin(), verts_.end(),
                     [](const Vertex& v) { return v.startWidth != 0.0 || v.endWidth != 0.0; });
}

bool AcDbPolyline::isClosed() const {
  assertReadEnabled();
  return closed_;
}
void AcDbPolyline::setClosed(bool closed) {
  assertWriteEnabled();
  closed_ = closed;
}
double AcDbPolyline::elevation() const {
  assertReadEnabled();
  return elevation_;
}
void AcDbPolyline::setElevation(double elevation) {
  assertWriteEnabled();
  elevation_ = elevation;
}
AcGeVector3d AcDbPolyline::normal() const {
  assertReadEnabled();
  return normal_;
}
Acad::ErrorStatus AcDbPolyline::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  assertWriteEnabled();
  normal_ = n.normal();
  return Acad::eOk;
}
double AcDbPolyline::thickness() const {
  assertReadEnabled();
  return thickness_;
}
Acad::ErrorStatus AcDbPolyline::setThickness(double t) {
  assertWriteEnabled();
  thickness_ = t;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getConstantWidth(double& width) const {
  assertReadEnabled();
  width = verts_.empty() ? 0.0 : verts_.front().startWidth;
  for (const Vertex& v : verts_)
    if (v.startWidth != width || v.endWidth != width) return Acad::eInvalidInput;
  return Acad::eOk;
}

double AcDbPolyline::constantWidth() const {
  double w = 0.0;
  return getConstantWidth(w) == Acad::eOk ? w : 0.0;
}

Acad::ErrorStatus AcDbPolyline::setConstantWidth(double width) {
  if (width < 0.0) return Acad::eNegativeValueNotAllowed;
  assertWriteEnabled();
  for (Vertex& v : verts_) v.startWidth = v.endWidth = width;
  return Acad::eOk;
}

bool AcDbPolyline::hasPlinegen() const {
  assertReadEnabled();
  return plinegen_;
}
void AcDbPolyline::setPlinegen(bool on) {
  assertWriteEnabled();
  plinegen_ = on;
}

AcGePoint3d AcDbPolyline::toWorld(const AcGePoint2d& p) const {
  return ent::toWcs(AcGePoint3d(p, elevation_), normal_);
}

AcGePoint2d AcDbPolyline::toPlane(const AcGePoint3d& p) const { return ent::toOcs(p, normal_).convert2d(); }

bool AcDbPolyline::segmentPiece(unsigned int i, Piece& piece) const {
  const Vertex& a = verts_[i];
  const AcGePoint2d& p2 = verts_[(i + 1) % verts_.size()].pt;
  AcGeCircArc2d arc;
  if (a.bulge != 0.0 && qs::ge::arcFromBulge(a.pt, p2, a.bulge, arc)) {
    const double start = (a.pt - arc.center()).angle();
    piece = Piece::arc(toWorld(arc.center()), normal_, arc.radius(), start, 4.0 * std::atan(a.bulge));
    return true;
  }
  piece = Piece::line(toWorld(a.pt), toWorld(p2));
  return !a.pt.isEqualTo(p2);
}

std::vector<Piece> AcDbPolyline::pieces() const {
  std::vector<Piece> out;
  for (unsigned int i = 0; i < numSegments(); ++i) {
    Piece p;
    segmentPiece(i, p);
    out.push_back(p);
  }
  return out;
}

ent::Chain AcDbPolyline::chain() const { return ent::Chain{pieces()}; }

Acad::ErrorStatus AcDbPolyline::getStartParam(double& param) const {
  if (verts_.empty()) return Acad::eInvalidInput;
  param = 0.0;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::getEndParam(double& param) const {
  if (verts_.empty()) return Acad::eInvalidInput;
  param = static_cast<double>(numSegments());
  return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::getStartPoint(AcGePoint3d& point) const {
  if (verts_.empty()) return Acad::eInvalidInput;
  point = toWorld(verts_.front().pt);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::getEndPoint(AcGePoint3d& point) const {
  if (verts_.empty()) return Acad::eInvalidInput;
  point = toWorld(closed_ ? verts_.front().pt : verts_.back().pt);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::getPointAtParam(double param, AcGePoint3d& point) const {
  if (verts_.size() == 1 && std::abs(param) < 1e-12) return getStartPoint(point);
  return chain().pointAt(param, point);
}
Acad::ErrorStatus AcDbPolyline::getParamAtPoint(const AcGePoint3d& point, double& param) const {
  return chain().paramAt(point, param);
}
Acad::ErrorStatus AcDbPolyline::getDistAtParam(double param, double& dist) const {
  return chain().distAt(param, dist);
}
Acad::ErrorStatus AcDbPolyline::getParamAtDist(double dist, double& param) const {
  return chain().paramAtDist(dist, param);
}
Acad::ErrorStatus AcDbPolyline::getFirstDeriv(double param, AcGeVector3d& deriv) const {
  return chain().derivAt(param, deriv);
}
Acad::ErrorStatus AcDbPolyline::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool) const {
  if (verts_.empty()) return Acad::eInvalidInput;
  closest = verts_.size() == 1 ? toWorld(verts_[0].pt) : chain().closest(given);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getArea(double& area) const {
  assertReadEnabled();
  double twice = 0.0;
  const size_t n = verts_.size();
  for (size_t i = 0; i < n; ++i) {
    const AcGePoint2d& a = verts_[i].pt;
    const AcGePoint2d& b = verts_[(i + 1) % n].pt;
    twice += a.x * b.y - b.x * a.y;
  }
  double signedArea = twice / 2.0;
  // Each arc adds (or for a clockwise arc removes) the segment between it
  // and its chord.
  for (size_t i = 0; i < n; ++i) {
    const double b = verts_[i].bulge;
    if (b == 0.0 || (i + 1 == n && n < 2)) continue;
    const double chord = verts_[i].pt.distanceTo(verts_[(i + 1) % n].pt);
    if (chord <= 0.0) continue;
    const double theta = 4.0 * std::atan(std::abs(b));
    const double r = chord / (2.0 * std::sin(theta / 2.0));
    const double segment = 0.5 * r * r * (theta - std::sin(theta));
    signedArea += b > 0.0 ? segment : -segment;
  }
  area = std::abs(signedArea);
  return Acad::eOk;
}

// The outline of a wide segment in the polyline's plane: along one side
// from its start to its end, back along the other; the width changes
// linearly from the start width to the end width. Arcs are followed in
// steps of at most 1/32 of a turn.
std::vector<AcGePoint2d> AcDbPolyline::wideSegmentOutline(unsigned int i) const {
  const Vertex& a = verts_[i];
  const AcGePoint2d& b = verts_[(i + 1) % verts_.size()].pt;
  std::vector<AcGePoint2d> left;
  std::vector<AcGePoint2d> right;
  AcGeCircArc2d arc;
  if (a.bulge != 0.0 && qs::ge::arcFromBulge(a.pt, b, a.bulge, arc)) {
    const double start = (a.pt - arc.center()).angle();
    const double sweep = 4.0 * std::atan(a.bulge);
    const int steps = std::max(2, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 16.0))));
    for (int k = 0; k <= steps; ++k) {
      const double t = static_cast<double>(k) / steps;
      const double half = (a.startWidth + (a.endWidth - a.startWidth) * t) / 2.0;
      const AcGeVector2d radial(std::cos(start + sweep * t), std::sin(start + sweep * t));
      left.push_back(arc.center() + radial * (arc.radius() + half));
      right.push_back(arc.center() + radial * std::max(0.0, arc.radius() - half));
    }
  } else {
    if (a.pt.isEqualTo(b)) return {};
    const AcGeVector2d along = (b - a.pt).normal();
    const AcGeVector2d across(-along.y, along.x);
    left = {a.pt + across * (a.startWidth / 2.0), b + across * (a.endWidth / 2.0)};
    right = {a.pt - across * (a.startWidth / 2.0), b - across * (a.endWidth / 2.0)};
  }
  left.insert(left.end(), right.rbegin(), right.rend());
  return left;
}

bool AcDbPolyline::subWorldDraw(AcGiWorldDraw* wd) const {
  AcGiWorldGeometry& geo = wd->geometry();
  if (verts_.size() == 1) {
    const AcGePoint3d p = toWorld(verts_[0].pt);
    const AcGePoint3d pts[2] = {p, p};
    geo.polyline(2, pts, &normal_);
    return true;
  }
  // Straight runs go out as one polyline each, arcs as arcs; a segment with
  // a width is a filled outline.
  std::vector<AcGePoint3d> run;
  auto flush = [&]() {
    if (run.size() >= 2) geo.polyline(static_cast<Adesk::UInt32>(run.size()), run.data(), &normal_);
    run.clear();
  };
  const std::vector<Piece> segments = pieces();
  for (unsigned int i = 0; i < segments.size(); ++i) {
    const Piece& p = segments[i];
    if (verts_[i].startWidth > 0.0 || verts_[i].endWidth > 0.0) {
      flush();
      std::vector<AcGePoint3d> outline;
      for (const AcGePoint2d& q : wideSegmentOutline(i)) outline.push_back(toWorld(q));
      if (outline.size() < 3) continue;
      AcGiSubEntityTraits& traits = wd->subEntityTraits();
      const AcGiFillType fill = traits.fillType();
      traits.setFillType(kAcGiFillAlways);
      geo.polygon(static_cast<Adesk::UInt32>(outline.size()), outline.data());
      traits.setFillType(fill);
      continue;
    }
    if (p.kind == Piece::kLine) {
      if (run.empty()) run.push_back(p.a);
      run.push_back(p.b);
      continue;
    }
    flush();
    const double sweep = std::abs(p.sweep);
    const double start = p.sweep >= 0.0 ? p.start : p.start + p.sweep;
    geo.circularArc(p.center, p.radius, p.normal, ent::directionInPlane(start, p.normal), sweep);
  }
  flush();
  return true;
}

Acad::ErrorStatus AcDbPolyline::subTransformBy(const AcGeMatrix3d& xform) {
  const double s = ent::uniformScaleInPlane(xform, normal_);
  if (s <= 0.0 && hasBulges()) return Acad::eNotApplicable;
  AcGeVector3d x, y;
  qs::ge::arbitraryAxes(normal_, x, y);
  const AcGeVector3d tx = ent::linearPart(xform, x);
  const AcGeVector3d ty = ent::linearPart(xform, y);
  AcGeVector3d n = tx.crossProduct(ty);
  if (n.isZeroLength()) return Acad::eNotApplicable;
  n = n.normal();
  // Keep the normal on the side the old one maps to; a reflection within the
  // plane then shows as arcs turning the other way.
  const bool flips = n.dotProduct(ent::linearPart(xform, normal_)) < 0.0;
  if (flips) n = -n;
  assertWriteEnabled();
  std::vector<AcGePoint3d> world;
  for (const Vertex& v : verts_) world.push_back(toWorld(v.pt).transformBy(xform));
  const AcGePoint3d origin = toWorld(AcGePoint2d::kOrigin).transformBy(xform);
  normal_ = n;
  elevation_ = ent::toOcs(origin, normal_).z;
  const double widthScale = s > 0.0 ? s : std::sqrt(tx.crossProduct(ty).length());
  for (size_t i = 0; i < verts_.size(); ++i) {
    verts_[i].pt = toPlane(world[i]);
    if (flips) verts_[i].bulge = -verts_[i].bulge;
    verts_[i].startWidth *= widthScale;
    verts_[i].endWidth *= widthScale;
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
  for (const Vertex& v : verts_) gripPoints.append(toWorld(v.pt));
  for (const Piece& p : pieces()) gripPoints.append(p.midPoint());
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  assertWriteEnabled();
  const int n = static_cast<int>(verts_.size());
  std::vector<bool> moves(verts_.size(), false);
  for (int i : indices) {
    if (i >= 0 && i < n) {
      moves[static_cast<size_t>(i)] = true;
    } else if (i >= n && i < n + static_cast<int>(numSegments())) {
      const int k = i - n;
      moves[static_cast<size_t>(k)] = true;
      moves[static_cast<size_t>((k + 1) % n)] = true;
    }
  }
  for (size_t i = 0; i < verts_.size(); ++i)
    if (moves[i]) verts_[i].pt = toPlane(toWorld(verts_[i].pt) + offset);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::subGetStretchPoints(AcGePoint3dArray& stretchPoints) const {
  for (const Vertex& v : verts_) stretchPoints.append(toWorld(v.pt));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  assertWriteEnabled();
  for (int i : indices)
    if (i >= 0 && i < static_cast<int>(verts_.size()))
      verts_[static_cast<size_t>(i)].pt = toPlane(toWorld(verts_[static_cast<size_t>(i)].pt) + offset);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker, const AcGePoint3d& pickPoint,
                                                  const AcGePoint3d& lastPoint, const AcGeMatrix3d&,
                                                  AcGePoint3dArray& snapPoints, AcDbIntArray&) const {
  if (verts_.size() == 1) {
    if (mode == AcDb::kOsModeEnd || mode == AcDb::kOsModeNear) snapPoints.append(toWorld(verts_[0].pt));
    return Acad::eOk;
  }
  ent::pieceSnaps(pieces(), mode, pickPoint, lastPoint, snapPoints);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::subGetGeomExtents(AcDbExtents& extents) const {
  if (verts_.empty()) return Acad::eInvalidExtents;
  for (const Vertex& v : verts_) extents.addPoint(toWorld(v.pt));
  for (const Piece& p : pieces()) p.addExtents(extents);
  ent::addThickness(extents, normal_, thickness_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::subIntersectWith(const AcDbEntity* other, AcDb::Intersect type,
                                                 AcGePoint3dArray& points, Adesk::GsMarker thisMarker,
                                                 Adesk::GsMarker otherMarker) const {
  Acad::ErrorStatus es = ent::intersectCurves(pieces(), closed_, other, type, points);
  if (es == Acad::eNotApplicable) return AcDbCurve::subIntersectWith(other, type, points, thisMarker, otherMarker);
  return es;
}

Acad::ErrorStatus AcDbPolyline::subExplode(AcDbVoidPtrArray& entitySet) const {
  for (unsigned int i = 0; i < numSegments(); ++i) {
    Piece p;
    if (!segmentPiece(i, p)) continue;
    AcDbCurve* piece = nullptr;
    if (p.kind == Piece::kLine) {
      auto* line = new AcDbLine(p.a, p.b);
      line->setNormal(normal_);
      line->setThickness(thickness_);
      piece = line;
    } else {
      const double start = p.sweep >= 0.0 ? p.start : p.start + p.sweep;
      auto* arc = new AcDbArc(p.center, normal_, p.radius, start, start + std::abs(p.sweep));
      arc->setThickness(thickness_);
      piece = arc;
    }
    piece->setPropertiesFrom(this);
    entitySet.append(piece);
  }
  return Acad::eOk;
}

void AcDbPolyline::subList() const {
  AcDbCurve::subList();
  acutPrintf("%16s %s\n", closed_ ? "Closed" : "Open", "");
  if (constantWidth() != 0.0) acutPrintf("%16s %10.4f\n", "Constant width", constantWidth());
  double area = 0.0;
  getArea(area);
  acutPrintf("%16s %10.4f\n", "area", area);
  double len = 0.0;
  for (const Piece& p : pieces()) len += p.length();
  acutPrintf("%16s %10.4f\n", closed_ ? "perimeter" : "length", len);
  for (const Vertex& v : verts_) {
    const AcGePoint3d w = toWorld(v.pt);
    acutPrintf("%16s X=%10.4f  Y=%10.4f  Z=%10.4f\n", "at point", w.x, w.y, w.z);
    if (v.bulge != 0.0) acutPrintf("%16s %10.4f\n", "bulge", v.bulge);
  }
}

Acad::ErrorStatus AcDbPolyline::dwgOutFields(AcDbDwgFiler* filer) const {
  Acad::ErrorStatus es = AcDbCurve::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeInt16(kPolylineVersion);
  filer->writeInt32(static_cast<Adesk::Int32>(verts_.size()));
  for (const Vertex& v : verts_) {
    filer->writePoint2d(v.pt);
    filer->writeDouble(v.bulge);
    filer->writeDouble(v.startWidth);
    filer->writeDouble(v.endWidth);
  }
  filer->writeBool(closed_);
  filer->writeBool(plinegen_);
  filer->writeDouble(elevation_);
  filer->writeDouble(thickness_);
  filer->writeVector3d(normal_);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbPolyline::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbCurve::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  Adesk::Int16 version = 0;
  if ((es = ent::readVersion(filer, kPolylineVersion, version)) != Acad::eOk) return es;
  Adesk::Int32 count = 0;
  if ((es = filer->readInt32(&count)) != Acad::eOk) return es;
  if (count < 0) return Acad::eInvalidInput;
  verts_.clear();
  for (Adesk::Int32 i = 0; i < count; ++i) {
    Vertex v;
    if ((es = filer->readPoint2d(&v.pt)) != Acad::eOk) return es;
    if ((es = filer->readDouble(&v.bulge)) != Acad::eOk) return es;
    if ((es = filer->readDouble(&v.startWidth)) != Acad::eOk) return es;
    if ((es = filer->readDouble(&v.endWidth)) != Acad::eOk) return es;
    verts_.push_back(v);
  }
  if ((es = filer->readBool(&closed_)) != Acad::eOk) return es;
  if ((es = filer->readBool(&plinegen_)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&elevation_)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&thickness_)) != Acad::eOk) return es;
  return filer->readVector3d(&normal_);
}

Acad::ErrorStatus AcDbPolyline::dxfOutFields(AcDbDxfFiler* filer) const {
  Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeSubclassMarker("AcDbPolyline");
  filer->writeItem(90, static_cast<int>(verts_.size()));
  filer->writeItem(70, (closed_ ? 1 : 0) | (plinegen_ ? 128 : 0));
  double constant = 0.0;
  const bool isConstant = getConstantWidth(constant) == Acad::eOk;
  if (isConstant) filer->writeItem(43, constant);
  if (elevation_ != 0.0) filer->writeItem(38, elevation_);
  if (thickness_ != 0.0) filer->writeItem(39, thickness_);
  for (const Vertex& v : verts_) {
    filer->writeItem(10, v.pt);
    if (!isConstant) {
      filer->writeItem(40, v.startWidth);
      filer->writeItem(41, v.endWidth);
    }
    if (v.bulge != 0.0) filer->writeItem(42, v.bulge);
  }
  if (!normal_.isEqualTo(AcGeVector3d::kZAxis)) filer->writeItem(210, normal_);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbPolyline::dxfInFields(AcDbDxfFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbCurve::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  verts_.clear();
  closed_ = plinegen_ = false;
  elevation_ = thickness_ = 0.0;
  normal_ = AcGeVector3d::kZAxis;
  double constant = 0.0;
  std::vector<bool> widthGiven;
  es = ent::readDxfSection(filer, "AcDbPolyline", [&](const ent::DxfValue& v) {
    switch (v.code) {
      // The vertex count only sizes the first allocation: the vertices that
      // follow are what counts, and a damaged or hostile count must not ask
      // for gigabytes up front.
      case 90: verts_.reserve(static_cast<size_t>(std::clamp(v.integer, 0, kVertexReserveLimit))); break;
      case 70:
        closed_ = (v.integer & 1) != 0;
        plinegen_ = (v.integer & 128) != 0;
        break;
      case 43: constant = v.real; break;
      case 38: elevation_ = v.real; break;
      case 39: thickness_ = v.real; break;
      case 10:
        verts_.push_back(Vertex{v.point.convert2d(), 0.0, 0.0, 0.0});
        widthGiven.push_back(false);
        break;
      case 40:
        if (!verts_.empty()) {
          verts_.back().startWidth = v.real;
          widthGiven.back() = true;
        }
        break;
      case 41:
        if (!verts_.empty()) {
          verts_.back().endWidth = v.real;
          widthGiven.back() = true;
        }
        break;
      case 42:
        if (!verts_.empty()) verts_.back().bulge = v.real;
        break;
      case 210: normal_ = ent::unitNormal(v.point.asVector()); break;
      default: break;
    }
  });
  for (size_t i = 0; i < verts_.size(); ++i)
    if (!widthGiven[i]) verts_[i].startWidth = verts_[i].endWidth = constant;
  return es;
}
