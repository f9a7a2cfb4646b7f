#include "db/entity_polyline2d.h"

#include "db/db_slot.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "db/entity_circle.h"
#include "db/entity_line.h"
#include "db/entity_polyline.h"
#include "lisp/ads.h"

using qs::db::ent::Piece;
namespace ent = qs::db::ent;

namespace {
constexpr Adesk::Int16 kVertexVersion = 1;
constexpr Adesk::Int16 kPolyline2dVersion = 1;
// Points generated per span of a fitted spline.
constexpr int kSplineSegments = 8;

int vertexFlags(AcDb::Vertex2dType type) {
  switch (type) {
    case AcDb::k2dCurveFitVertex: return 1;
    case AcDb::k2dSplineFitVertex: return 8;
    case AcDb::k2dSplineCtlVertex: return 16;
    default: return 0;
  }
}

AcDb::Vertex2dType vertexTypeFromFlags(int flags) {
  if (flags & 16) return AcDb::k2dSplineCtlVertex;
  if (flags & 8) return AcDb::k2dSplineFitVertex;
  if (flags & 1) return AcDb::k2dCurveFitVertex;
  return AcDb::k2dVertex;
}

// A point of the B-spline of degree p with these control points and knots.
AcGePoint2d evalBSpline(const std::vector<AcGePoint2d>& ctrl, const std::vector<double>& knots, int p, double u) {
  const int n = static_cast<int>(ctrl.size());
  // The knot span that holds u (the last span for the domain's end).
  int k = p;
  while (k < n - 1 && u >= knots[static_cast<size_t>(k + 1)]) ++k;
  std::vector<AcGePoint2d> d(static_cast<size_t>(p + 1));
  for (int j = 0; j <= p; ++j) d[static_cast<size_t>(j)] = ctrl[static_cast<size_t>(j + k - p)];
  for (int r = 1; r <= p; ++r) {
    for (int j = p; j >= r; --j) {
      const double lo = knots[static_cast<size_t>(j + k - p)];
      const double hi = knots[static_cast<size_t>(j + 1 + k - r)];
      const double a = hi > lo ? (u - lo) / (hi - lo) : 0.0;
      const AcGePoint2d& prev = d[static_cast<size_t>(j - 1)];
      AcGePoint2d& cur = d[static_cast<size_t>(j)];
      cur = AcGePoint2d(prev.x * (1.0 - a) + cur.x * a, prev.y * (1.0 - a) + cur.y * a);
    }
  }
  return d[static_cast<size_t>(p)];
}

// Points along a clamped (open) or periodic (closed) uniform B-spline.
std::vector<AcGePoint2d> sampleSpline(const std::vector<AcGePoint2d>& pts, int degree, bool closed, int segments) {
  std::vector<AcGePoint2d> out;
  const int n = static_cast<int>(pts.size());
  const int p = std::min(degree, n - 1);
  if (p < 1) return pts;
  std::vector<AcGePoint2d> ctrl = pts;
  std::vector<double> knots;
  double u0 = 0.0, u1 = 0.0;
  int spans = 0;
  if (closed) {
    for (int i = 0; i < p; ++i) ctrl.push_back(pts[static_cast<size_t>(i)]);
    for (int i = 0; i <= n + 2 * p; ++i) knots.push_back(i);
    u0 = p;
    u1 = n + p;
    spans = n;
  } else {
    for (int i = 0; i <= p; ++i) knots.push_back(0.0);
    for (int i = 1; i < n - p; ++i) knots.push_back(i);
    for (int i = 0; i <= p; ++i) knots.push_back(n - p);
    u0 = 0.0;
    u1 = n - p;
    spans = n - p;
  }
  const int count = spans * segments;
  // A closed spline repeats its first point at the end; the closing segment
  // of the polyline stands for it.
  const int last = closed ? count - 1 : count;
  for (int i = 0; i <= last; ++i) {
    const double u = u0 + (u1 - u0) * static_cast<double>(i) / count;
    out.push_back(evalBSpline(ctrl, knots, p, u));
  }
  if (!closed) {
    out.front() = pts.front();
    out.back() = pts.back();
  }
  return out;
}
}  // namespace

// --- AcDbVertex / AcDb2dVertex -----------------------------------------------------------

QS_RX_DEFINE_MEMBERS(AcDbVertex, AcDbEntity, "", nullptr)
QS_RX_DEFINE_MEMBERS(AcDb2dVertex, AcDbVertex, "VERTEX", []() -> AcRxObject* { return new AcDb2dVertex; })

AcDb2dVertex::AcDb2dVertex() = default;
AcDb2dVertex::AcDb2dVertex(const AcGePoint3d& position, double bulge, double startWidth, double endWidth)
    : position_(position), bulge_(bulge), startWidth_(startWidth), endWidth_(endWidth) {}

AcGePoint3d AcDb2dVertex::position() const {
  assertReadEnabled();
  return position_;
}
Acad::ErrorStatus AcDb2dVertex::setPosition(const AcGePoint3d& p) {
  assertWriteEnabled();
  position_ = p;
  return Acad::eOk;
}
double AcDb2dVertex::bulge() const {
  assertReadEnabled();
  return bulge_;
}
Acad::ErrorStatus AcDb2dVertex::setBulge(double b) {
  assertWriteEnabled();
  bulge_ = b;
  return Acad::eOk;
}
double AcDb2dVertex::startWidth() const {
  assertReadEnabled();
  return startWidth_;
}
Acad::ErrorStatus AcDb2dVertex::setStartWidth(double w) {
  if (w < 0.0) return Acad::eNegativeValueNotAllowed;
  assertWriteEnabled();
  startWidth_ = w;
  return Acad::eOk;
}
double AcDb2dVertex::endWidth() const {
  assertReadEnabled();
  return endWidth_;
}
Acad::ErrorStatus AcDb2dVertex::setEndWidth(double w) {
  if (w < 0.0) return Acad::eNegativeValueNotAllowed;
  assertWriteEnabled();
  endWidth_ = w;
  return Acad::eOk;
}
AcDb::Vertex2dType AcDb2dVertex::vertexType() const {
  assertReadEnabled();
  return type_;
}
Acad::ErrorStatus AcDb2dVertex::setVertexType(AcDb::Vertex2dType type) {
  assertWriteEnabled();
  type_ = type;
  return Acad::eOk;
}
bool AcDb2dVertex::isTangentUsed() const {
  assertReadEnabled();
  return tangentUsed_;
}
double AcDb2dVertex::tangent() const {
  assertReadEnabled();
  return tangent_;
}
Acad::ErrorStatus AcDb2dVertex::setTangent(double angle) {
  assertWriteEnabled();
  tangent_ = angle;
  tangentUsed_ = true;
  return Acad::eOk;
}
Acad::ErrorStatus AcDb2dVertex::useTangent() {
  assertWriteEnabled();
  tangentUsed_ = true;
  return Acad::eOk;
}
Acad::ErrorStatus AcDb2dVertex::ignoreTangent() {
  assertWriteEnabled();
  tangentUsed_ = false;
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dVertex::dwgOutFields(AcDbDwgFiler* filer) const {
  Acad::ErrorStatus es = AcDbVertex::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeInt16(kVertexVersion);
  filer->writePoint3d(position_);
  filer->writeDouble(bulge_);
  filer->writeDouble(startWidth_);
  filer->writeDouble(endWidth_);
  filer->writeDouble(tangent_);
  filer->writeBool(tangentUsed_);
  filer->writeInt16(static_cast<Adesk::Int16>(type_));
  return filer->filerStatus();
}

Acad::ErrorStatus AcDb2dVertex::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbVertex::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  Adesk::Int16 version = 0;
  if ((es = ent::readVersion(filer, kVertexVersion, version)) != Acad::eOk) return es;
  if ((es = filer->readPoint3d(&position_)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&bulge_)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&startWidth_)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&endWidth_)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&tangent_)) != Acad::eOk) return es;
  if ((es = filer->readBool(&tangentUsed_)) != Acad::eOk) return es;
  Adesk::Int16 type = 0;
  if ((es = filer->readInt16(&type)) != Acad::eOk) return es;
  if (type < AcDb::k2dVertex || type > AcDb::k2dCurveFitVertex) return Acad::eInvalidInput;
  type_ = static_cast<AcDb::Vertex2dType>(type);
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dVertex::dxfOutFields(AcDbDxfFiler* filer) const {
  Acad::ErrorStatus es = AcDbVertex::dxfOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeSubclassMarker("AcDbVertex");
  filer->writeSubclassMarker("AcDb2dVertex");
  filer->writeItem(10, position_);
  if (startWidth_ != 0.0) filer->writeItem(40, startWidth_);
  if (endWidth_ != 0.0) filer->writeItem(41, endWidth_);
  if (bulge_ != 0.0) filer->writeItem(42, bulge_);
  filer->writeItem(70, vertexFlags(type_) | (tangentUsed_ ? 2 : 0));
  if (tangentUsed_) filer->writeItem(50, ent::toDegrees(tangent_));
  return filer->filerStatus();
}

Acad::ErrorStatus AcDb2dVertex::dxfInFields(AcDbDxfFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbVertex::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  bulge_ = startWidth_ = endWidth_ = tangent_ = 0.0;
  tangentUsed_ = false;
  type_ = AcDb::k2dVertex;
  auto onItem = [this](const ent::DxfValue& v) {
    switch (v.code) {
      case 10: position_ = v.point; break;
      case 40: startWidth_ = v.real; break;
      case 41: endWidth_ = v.real; break;
      case 42: bulge_ = v.real; break;
      case 50: tangent_ = ent::toRadians(v.real); break;
      case 70:
        type_ = vertexTypeFromFlags(v.integer);
        tangentUsed_ = (v.integer & 2) != 0;
        break;
      default: break;
    }
  };
  if ((es = ent::readDxfSection(filer, "AcDbVertex", onItem)) != Acad::eOk) return es;
  return ent::readDxfSection(filer, "AcDb2dVertex", onItem);
}

// --- AcDbSequenceEnd ------------------------------------------------------------------------

QS_RX_DEFINE_MEMBERS(AcDbSequenceEnd, AcDbEntity, "SEQEND", []() -> AcRxObject* { return new AcDbSequenceEnd; })

Acad::ErrorStatus AcDbSequenceEnd::dxfInFields(AcDbDxfFiler* filer) { return AcDbEntity::dxfInFields(filer); }
Acad::ErrorStatus AcDbSequenceEnd::dxfOutFields(AcDbDxfFiler* filer) const { return AcDbEntity::dxfOutFields(filer); }

// --- AcDb2dPolyline -------------------------------------------------------------------------

QS_RX_DEFINE_MEMBERS(AcDb2dPolyline, AcDbCurve, "POLYLINE", []() -> AcRxObject* { return new AcDb2dPolyline; })

AcDb2dPolyline::AcDb2dPolyline() = default;

AcDb2dPolyline::AcDb2dPolyline(AcDb::Poly2dType type, const AcGePoint3dArray& vertices, double elevation,
                               bool closed, double defStartWidth, double defEndWidth, const AcGeDoubleArray* bulges)
    : closed_(closed), elevation_(elevation), defStartWidth_(defStartWidth), defEndWidth_(defEndWidth) {
  for (int i = 0; i < vertices.length(); ++i) {
    const double b = bulges != nullptr && i < bulges->length() ? (*bulges)[i] : 0.0;
    verts_.push_back(std::make_unique<AcDb2dVertex>(AcGePoint3d(vertices[i].x, vertices[i].y, elevation), b,
                                                    defStartWidth, defEndWidth));
  }
  if (type != AcDb::k2dSimplePoly) splineFit(type, kSplineSegments);
}

AcDb2dPolyline::~AcDb2dPolyline() = default;

AcDb2dPolyline* AcDb2dPolyline::fromPolyline(const AcDbPolyline& source) {
  auto* out = new AcDb2dPolyline;
  out->elevation_ = source.elevation();
  out->normal_ = source.normal();
  out->thickness_ = source.thickness();
  out->closed_ = source.isClosed();
  out->plinegen_ = source.hasPlinegen();
  for (unsigned int i = 0; i < source.numVerts(); ++i) {
    AcGePoint2d p;
    double bulge = 0.0, sw = 0.0, ew = 0.0;
    source.getPointAt(i, p);
    source.getBulgeAt(i, bulge);
    source.getWidthsAt(i, sw, ew);
    out->verts_.push_back(std::make_unique<AcDb2dVertex>(AcGePoint3d(p, out->elevation_), bulge, sw, ew));
  }
  out->setPropertiesFrom(&source);
  return out;
}

Acad::ErrorStatus AcDb2dPolyline::appendVertex(AcDb2dVertex* vertex) {
  return insertVertexAt(static_cast<int>(verts_.size()), vertex);
}

Acad::ErrorStatus AcDb2dPolyline::insertVertexAt(int index, AcDb2dVertex* vertex) {
  if (vertex == nullptr) return Acad::eNullObjectPointer;
  if (vertex->isDatabaseResident()) return Acad::eAlreadyInDb;
  if (index < 0 || index > static_cast<int>(verts_.size())) return Acad::eInvalidIndex;
  assertWriteEnabled();
  AcGePoint3d p = vertex->position();
  p.z = elevation_;
  vertex->setPosition(p);
  verts_.insert(verts_.begin() + index, std::unique_ptr<AcDb2dVertex>(vertex));
  if (AcDbDatabase* db = database()) qs::db::Internals::resolveEntityNames(vertex, db);
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::removeVertexAt(int index) {
  if (index < 0 || index >= static_cast<int>(verts_.size())) return Acad::eInvalidIndex;
  assertWriteEnabled();
  verts_.erase(verts_.begin() + index);
  return Acad::eOk;
}

int AcDb2dPolyline::numVerts() const {
  assertReadEnabled();
  return static_cast<int>(verts_.size());
}

const AcDb2dVertex* AcDb2dPolyline::vertexAt(int index) const {
  assertReadEnabled();
  if (index < 0 || index >= static_cast<int>(verts_.size())) return nullptr;
  return verts_[static_cast<size_t>(index)].get();
}

AcDb2dVertex* AcDb2dPolyline::vertexAt(int index) {
  if (index < 0 || index >= static_cast<int>(verts_.size())) return nullptr;
  assertWriteEnabled();
  return verts_[static_cast<size_t>(index)].get();
}

AcDbObjectIterator* AcDb2dPolyline::vertexIterator() const {
  assertReadEnabled();
  std::vector<AcDbEntity*> members;
  for (const auto& v : verts_) members.push_back(v.get());
  return new AcDbObjectIterator(std::move(members));
}

AcGePoint3d AcDb2dPolyline::toWorld(const AcGePoint3d& ocs) const {
  return ent::toWcs(AcGePoint3d(ocs.x, ocs.y, elevation_), normal_);
}

AcGePoint3d AcDb2dPolyline::vertexPosition(const AcDb2dVertex& vertex) const { return toWorld(vertex.position()); }

AcDb::Poly2dType AcDb2dPolyline::polyType() const {
  assertReadEnabled();
  return type_;
}

Acad::ErrorStatus AcDb2dPolyline::setPolyType(AcDb::Poly2dType type) {
  if (type == AcDb::k2dSimplePoly) return straighten();
  if (type == AcDb::k2dFitCurvePoly) return Acad::eNotImplementedYet;
  return splineFit(type, kSplineSegments);
}

Acad::ErrorStatus AcDb2dPolyline::splineFit() { return splineFit(AcDb::k2dCubicSplinePoly, kSplineSegments); }

Acad::ErrorStatus AcDb2dPolyline::splineFit(AcDb::Poly2dType type, int segments) {
  if (type != AcDb::k2dCubicSplinePoly && type != AcDb::k2dQuadSplinePoly) return Acad::eInvalidInput;
  if (segments < 1) return Acad::eInvalidInput;
  Acad::ErrorStatus es = straighten();
  if (es != Acad::eOk) return es;
  if (verts_.size() < 3) return Acad::eNotApplicable;
  std::vector<AcGePoint2d> ctrl;
  for (const auto& v : verts_) ctrl.push_back(v->position().convert2d());
  const std::vector<AcGePoint2d> fit =
      sampleSpline(ctrl, type == AcDb::k2dCubicSplinePoly ? 3 : 2, closed_, segments);
  for (auto& v : verts_) {
    v->setVertexType(AcDb::k2dSplineCtlVertex);
    v->setBulge(0.0);
  }
  for (const AcGePoint2d& p : fit) {
    auto v = std::make_unique<AcDb2dVertex>(AcGePoint3d(p, elevation_));
    v->setVertexType(AcDb::k2dSplineFitVertex);
    verts_.push_back(std::move(v));
  }
  type_ = type;
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::straighten() {
  assertWriteEnabled();
  std::vector<std::unique_ptr<AcDb2dVertex>> kept;
  for (auto& v : verts_) {
    const AcDb::Vertex2dType t = v->vertexType();
    if (t == AcDb::k2dSplineFitVertex || t == AcDb::k2dCurveFitVertex) continue;
    v->setVertexType(AcDb::k2dVertex);
    kept.push_back(std::move(v));
  }
  verts_ = std::move(kept);
  type_ = AcDb::k2dSimplePoly;
  return Acad::eOk;
}

bool AcDb2dPolyline::isClosed() const {
  assertReadEnabled();
  return closed_;
}
Acad::ErrorStatus AcDb2dPolyline::makeClosed() {
  assertWriteEnabled();
  const bool refit = isFitted() && !closed_;
  closed_ = true;
  return refit ? splineFit(type_, kSplineSegments) : Acad::eOk;
}
Acad::ErrorStatus AcDb2dPolyline::makeOpen() {
  assertWriteEnabled();
  const bool refit = isFitted() && closed_;
  closed_ = false;
  return refit ? splineFit(type_, kSplineSegments) : Acad::eOk;
}
double AcDb2dPolyline::elevation() const {
  assertReadEnabled();
  return elevation_;
}
Acad::ErrorStatus AcDb2dPolyline::setElevation(double elevation) {
  assertWriteEnabled();
  elevation_ = elevation;
  for (auto& v : verts_) {
    AcGePoint3d p = v->position();
    p.z = elevation;
    v->setPosition(p);
  }
  return Acad::eOk;
}
AcGeVector3d AcDb2dPolyline::normal() const {
  assertReadEnabled();
  return normal_;
}
Acad::ErrorStatus AcDb2dPolyline::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  assertWriteEnabled();
  normal_ = n.normal();
  return Acad::eOk;
}
double AcDb2dPolyline::thickness() const {
  assertReadEnabled();
  return thickness_;
}
Acad::ErrorStatus AcDb2dPolyline::setThickness(double t) {
  assertWriteEnabled();
  thickness_ = t;
  return Acad::eOk;
}
double AcDb2dPolyline::defaultStartWidth() const {
  assertReadEnabled();
  return defStartWidth_;
}
Acad::ErrorStatus AcDb2dPolyline::setDefaultStartWidth(double w) {
  if (w < 0.0) return Acad::eNegativeValueNotAllowed;
  assertWriteEnabled();
  defStartWidth_ = w;
  return Acad::eOk;
}
double AcDb2dPolyline::defaultEndWidth() const {
  assertReadEnabled();
  return defEndWidth_;
}
Acad::ErrorStatus AcDb2dPolyline::setDefaultEndWidth(double w) {
  if (w < 0.0) return Acad::eNegativeValueNotAllowed;
  assertWriteEnabled();
  defEndWidth_ = w;
  return Acad::eOk;
}
bool AcDb2dPolyline::isLinetypeGenerationOn() const {
  assertReadEnabled();
  return plinegen_;
}
Acad::ErrorStatus AcDb2dPolyline::setLinetypeGenerationOn() {
  assertWriteEnabled();
  plinegen_ = true;
  return Acad::eOk;
}
Acad::ErrorStatus AcDb2dPolyline::setLinetypeGenerationOff() {
  assertWriteEnabled();
  plinegen_ = false;
  return Acad::eOk;
}

bool AcDb2dPolyline::isFitted() const {
  return std::any_of(verts_.begin(), verts_.end(), [](const auto& v) {
    return v->vertexType() == AcDb::k2dSplineFitVertex || v->vertexType() == AcDb::k2dCurveFitVertex;
  });
}

std::vector<const AcDb2dVertex*> AcDb2dPolyline::drawnVertices() const {
  const bool fitted = isFitted();
  std::vector<const AcDb2dVertex*> out;
  for (const auto& v : verts_)
    if (!fitted || v->vertexType() != AcDb::k2dSplineCtlVertex) out.push_back(v.get());
  return out;
}

std::vector<int> AcDb2dPolyline::editableVertices() const {
  std::vector<int> out;
  for (size_t i = 0; i < verts_.size(); ++i) {
    const AcDb::Vertex2dType t = verts_[i]->vertexType();
    if (t != AcDb::k2dSplineFitVertex && t != AcDb::k2dCurveFitVertex) out.push_back(static_cast<int>(i));
  }
  return out;
}

std::vector<Piece> AcDb2dPolyline::pieces() const {
  std::vector<Piece> out;
  const std::vector<const AcDb2dVertex*> vs = drawnVertices();
  const size_t n = vs.size();
  if (n < 2) return out;
  const size_t segments = closed_ ? n : n - 1;
  for (size_t i = 0; i < segments; ++i) {
    const AcDb2dVertex* a = vs[i];
    const AcDb2dVertex* b = vs[(i + 1) % n];
    const AcGePoint2d p1 = a->position().convert2d();
    const AcGePoint2d p2 = b->position().convert2d();
    AcGeCircArc2d arc;
    if (a->bulge() != 0.0 && qs::ge::arcFromBulge(p1, p2, a->bulge(), arc)) {
      out.push_back(Piece::arc(toWorld(AcGePoint3d(arc.center(), 0.0)), normal_, arc.radius(),
                               (p1 - arc.center()).angle(), 4.0 * std::atan(a->bulge())));
    } else {
      out.push_back(Piece::line(toWorld(a->position()), toWorld(b->position())));
    }
  }
  return out;
}

ent::Chain AcDb2dPolyline::chain() const { return ent::Chain{pieces()}; }

Acad::ErrorStatus AcDb2dPolyline::getStartParam(double& param) const {
  if (drawnVertices().empty()) return Acad::eInvalidInput;
  param = 0.0;
  return Acad::eOk;
}
Acad::ErrorStatus AcDb2dPolyline::getEndParam(double& param) const {
  if (drawnVertices().empty()) return Acad::eInvalidInput;
  param = static_cast<double>(pieces().size());
  return Acad::eOk;
}
Acad::ErrorStatus AcDb2dPolyline::getStartPoint(AcGePoint3d& point) const {
  const auto vs = drawnVertices();
  if (vs.empty()) return Acad::eInvalidInput;
  point = toWorld(vs.front()->position());
  return Acad::eOk;
}
Acad::ErrorStatus AcDb2dPolyline::getEndPoint(AcGePoint3d& point) const {
  const auto vs = drawnVertices();
  if (vs.empty()) return Acad::eInvalidInput;
  point = toWorld((closed_ ? vs.front() : vs.back())->position());
  return Acad::eOk;
}
Acad::ErrorStatus AcDb2dPolyline::getPointAtParam(double param, AcGePoint3d& point) const {
  return chain().pointAt(param, point);
}
Acad::ErrorStatus AcDb2dPolyline::getParamAtPoint(const AcGePoint3d& point, double& param) const {
  return chain().paramAt(point, param);
}
Acad::ErrorStatus AcDb2dPolyline::getDistAtParam(double param, double& dist) const {
  return chain().distAt(param, dist);
}
Acad::ErrorStatus AcDb2dPolyline::getParamAtDist(double dist, double& param) const {
  return chain().paramAtDist(dist, param);
}
Acad::ErrorStatus AcDb2dPolyline::getFirstDeriv(double param, AcGeVector3d& deriv) const {
  return chain().derivAt(param, deriv);
}
Acad::ErrorStatus AcDb2dPolyline::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool) const {
  if (pieces().empty()) return Acad::eInvalidInput;
  closest = chain().closest(given);
  return Acad::eOk;
}
Acad::ErrorStatus AcDb2dPolyline::getArea(double& area) const {
  AcDbPolyline flat;
  for (const AcDb2dVertex* v : drawnVertices())
    flat.addVertexAt(flat.numVerts(), v->position().convert2d(), v->bulge());
  flat.setClosed(true);
  return flat.getArea(area);
}

bool AcDb2dPolyline::subWorldDraw(AcGiWorldDraw* wd) const {
  AcGiWorldGeometry& geo = wd->geometry();
  std::vector<AcGePoint3d> run;
  auto flush = [&]() {
    if (run.size() >= 2) geo.polyline(static_cast<Adesk::UInt32>(run.size()), run.data(), &normal_);
    run.clear();
  };
  for (const Piece& p : pieces()) {
    if (p.kind == Piece::kLine) {
      if (run.empty()) run.push_back(p.a);
      run.push_back(p.b);
      continue;
    }
    flush();
    const double start = p.sweep >= 0.0 ? p.start : p.start + p.sweep;
    geo.circularArc(p.center, p.radius, p.normal, ent::directionInPlane(start, p.normal), std::abs(p.sweep));
  }
  flush();
  return true;
}

Acad::ErrorStatus AcDb2dPolyline::subTransformBy(const AcGeMatrix3d& xform) {
  const bool bulged = std::any_of(verts_.begin(), verts_.end(), [](const auto& v) { return v->bulge() != 0.0; });
  const double s = ent::uniformScaleInPlane(xform, normal_);
  if (s <= 0.0 && bulged) return Acad::eNotApplicable;
  AcGeVector3d x, y;
  qs::ge::arbitraryAxes(normal_, x, y);
  const AcGeVector3d tx = ent::linearPart(xform, x);
  const AcGeVector3d ty = ent::linearPart(xform, y);
  AcGeVector3d n = tx.crossProduct(ty);
  if (n.isZeroLength()) return Acad::eNotApplicable;
  n = n.normal();
  const bool flips = n.dotProduct(ent::linearPart(xform, normal_)) < 0.0;
  if (flips) n = -n;
  assertWriteEnabled();
  const AcGePoint3d origin = toWorld(AcGePoint3d::kOrigin).transformBy(xform);
  std::vector<AcGePoint3d> world;
  for (const auto& v : verts_) world.push_back(toWorld(v->position()).transformBy(xform));
  normal_ = n;
  elevation_ = ent::toOcs(origin, normal_).z;
  const double widthScale = s > 0.0 ? s : std::sqrt(tx.crossProduct(ty).length());
  for (size_t i = 0; i < verts_.size(); ++i) {
    AcDb2dVertex& v = *verts_[i];
    AcGePoint3d p = ent::toOcs(world[i], normal_);
    p.z = elevation_;
    v.setPosition(p);
    if (flips) v.setBulge(-v.bulge());
    v.setStartWidth(v.startWidth() * widthScale);
    v.setEndWidth(v.endWidth() * widthScale);
  }
  defStartWidth_ *= widthScale;
  defEndWidth_ *= widthScale;
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
  for (int i : editableVertices()) gripPoints.append(toWorld(verts_[static_cast<size_t>(i)]->position()));
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  assertWriteEnabled();
  const std::vector<int> editable = editableVertices();
  for (int i : indices) {
    if (i < 0 || i >= static_cast<int>(editable.size())) continue;
    AcDb2dVertex& v = *verts_[static_cast<size_t>(editable[static_cast<size_t>(i)])];
    AcGePoint3d p = ent::toOcs(toWorld(v.position()) + offset, normal_);
    p.z = elevation_;
    v.setPosition(p);
  }
  // A fitted spline follows its moved control vertices.
  if (type_ == AcDb::k2dCubicSplinePoly || type_ == AcDb::k2dQuadSplinePoly) return splineFit(type_, kSplineSegments);
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker,
                                                    const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                                    const AcGeMatrix3d&, AcGePoint3dArray& snapPoints,
                                                    AcDbIntArray&) const {
  std::vector<Piece> ps = pieces();
  if (isFitted() && mode == AcDb::kOsModeEnd) {
    // A spline snaps to its ends, not to every generated vertex.
    AcGePoint3d p;
    if (getStartPoint(p) == Acad::eOk) snapPoints.append(p);
    if (!closed_ && getEndPoint(p) == Acad::eOk) snapPoints.append(p);
    return Acad::eOk;
  }
  ent::pieceSnaps(ps, mode, pickPoint, lastPoint, snapPoints);
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::subGetGeomExtents(AcDbExtents& extents) const {
  const auto vs = drawnVertices();
  if (vs.empty()) return Acad::eInvalidExtents;
  for (const AcDb2dVertex* v : vs) extents.addPoint(toWorld(v->position()));
  for (const Piece& p : pieces()) p.addExtents(extents);
  ent::addThickness(extents, normal_, thickness_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::subIntersectWith(const AcDbEntity* other, AcDb::Intersect type,
                                                   AcGePoint3dArray& points, Adesk::GsMarker thisMarker,
                                                   Adesk::GsMarker otherMarker) const {
  Acad::ErrorStatus es = ent::intersectCurves(pieces(), closed_, other, type, points);
  if (es == Acad::eNotApplicable) return AcDbCurve::subIntersectWith(other, type, points, thisMarker, otherMarker);
  return es;
}

Acad::ErrorStatus AcDb2dPolyline::subExplode(AcDbVoidPtrArray& entitySet) const {
  for (const Piece& p : pieces()) {
    AcDbCurve* piece = nullptr;
    if (p.kind == Piece::kLine) {
      if (p.a.isEqualTo(p.b)) continue;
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

void AcDb2dPolyline::subList() const {
  AcDbCurve::subList();
  static const char* const kTypes[] = {"Simple", "Curve fit", "Quadratic spline", "Cubic spline"};
  acutPrintf("%16s %s %s\n", "", closed_ ? "Closed" : "Open", kTypes[type_]);
  double area = 0.0;
  getArea(area);
  acutPrintf("%16s %10.4f\n", "area", area);
  for (const auto& v : verts_) {
    const AcGePoint3d w = toWorld(v->position());
    acutPrintf("%16s X=%10.4f  Y=%10.4f  Z=%10.4f\n", "VERTEX", w.x, w.y, w.z);
  }
}

Acad::ErrorStatus AcDb2dPolyline::dwgOutFields(AcDbDwgFiler* filer) const {
  Acad::ErrorStatus es = AcDbCurve::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeInt16(kPolyline2dVersion);
  filer->writeInt16(static_cast<Adesk::Int16>(type_));
  filer->writeBool(closed_);
  filer->writeBool(plinegen_);
  filer->writeDouble(elevation_);
  filer->writeDouble(thickness_);
  filer->writeDouble(defStartWidth_);
  filer->writeDouble(defEndWidth_);
  filer->writeVector3d(normal_);
  filer->writeInt32(static_cast<Adesk::Int32>(verts_.size()));
  for (const auto& v : verts_)
    if ((es = v->dwgOutFields(filer)) != Acad::eOk) return es;
  return filer->filerStatus();
}

Acad::ErrorStatus AcDb2dPolyline::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbCurve::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  Adesk::Int16 version = 0;
  if ((es = ent::readVersion(filer, kPolyline2dVersion, version)) != Acad::eOk) return es;
  Adesk::Int16 type = 0;
  if ((es = filer->readInt16(&type)) != Acad::eOk) return es;
  if (type < AcDb::k2dSimplePoly || type > AcDb::k2dCubicSplinePoly) return Acad::eInvalidInput;
  type_ = static_cast<AcDb::Poly2dType>(type);
  if ((es = filer->readBool(&closed_)) != Acad::eOk) return es;
  if ((es = filer->readBool(&plinegen_)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&elevation_)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&thickness_)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&defStartWidth_)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&defEndWidth_)) != Acad::eOk) return es;
  if ((es = filer->readVector3d(&normal_)) != Acad::eOk) return es;
  Adesk::Int32 count = 0;
  if ((es = filer->readInt32(&count)) != Acad::eOk) return es;
  if (count < 0) return Acad::eInvalidInput;
  verts_.clear();
  for (Adesk::Int32 i = 0; i < count; ++i) {
    auto v = std::make_unique<AcDb2dVertex>();
    if ((es = v->dwgInFields(filer)) != Acad::eOk) return es;
    verts_.push_back(std::move(v));
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::dxfOutFields(AcDbDxfFiler* filer) const {
  Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeSubclassMarker("AcDb2dPolyline");
  filer->writeItem(66, 1);
  filer->writeItem(10, AcGePoint3d(0.0, 0.0, elevation_));
  if (thickness_ != 0.0) filer->writeItem(39, thickness_);
  int flags = closed_ ? 1 : 0;
  if (type_ == AcDb::k2dFitCurvePoly) flags |= 2;
  if (type_ == AcDb::k2dQuadSplinePoly || type_ == AcDb::k2dCubicSplinePoly) flags |= 4;
  if (plinegen_) flags |= 128;
  filer->writeItem(70, flags);
  if (defStartWidth_ != 0.0) filer->writeItem(40, defStartWidth_);
  if (defEndWidth_ != 0.0) filer->writeItem(41, defEndWidth_);
  const int curveType = type_ == AcDb::k2dQuadSplinePoly ? 5 : type_ == AcDb::k2dCubicSplinePoly ? 6 : 0;
  if (curveType != 0) filer->writeItem(75, curveType);
  if (!normal_.isEqualTo(AcGeVector3d::kZAxis)) filer->writeItem(210, normal_);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDb2dPolyline::dxfInFields(AcDbDxfFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbCurve::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  int flags = 0;
  int curveType = 0;
  thickness_ = defStartWidth_ = defEndWidth_ = elevation_ = 0.0;
  normal_ = AcGeVector3d::kZAxis;
  es = ent::readDxfSection(filer, "AcDb2dPolyline", [&](const ent::DxfValue& v) {
    switch (v.code) {
      case 10: elevation_ = v.point.z; break;
      case 39: thickness_ = v.real; break;
      case 70: flags = v.integer; break;
      case 40: defStartWidth_ = v.real; break;
      case 41: defEndWidth_ = v.real; break;
      case 75: curveType = v.integer; break;
      case 210: normal_ = ent::unitNormal(v.point.asVector()); break;
      default: break;
    }
  });
  closed_ = (flags & 1) != 0;
  plinegen_ = (flags & 128) != 0;
  if (flags & 4) {
    type_ = curveType == 5 ? AcDb::k2dQuadSplinePoly : AcDb::k2dCubicSplinePoly;
  } else if (flags & 2) {
    type_ = AcDb::k2dFitCurvePoly;
  } else {
    type_ = AcDb::k2dSimplePoly;
  }
  return es;
}
