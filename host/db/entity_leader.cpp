#include "db/entity_leader.h"

#include "db/entity_line.h"

using qs::db::ent::Piece;
namespace ent = qs::db::ent;

QS_RX_DEFINE_MEMBERS(AcDbLeader, AcDbCurve, "LEADER", []() -> AcRxObject* { return new AcDbLeader; })

AcDbLeader::AcDbLeader() = default;

int AcDbLeader::numVertices() const {
  assertReadEnabled();
  return static_cast<int>(vertices_.size());
}
AcGePoint3d AcDbLeader::vertexAt(int index) const {
  assertReadEnabled();
  if (index < 0 || index >= static_cast<int>(vertices_.size())) return AcGePoint3d::kOrigin;
  return vertices_[static_cast<size_t>(index)];
}
bool AcDbLeader::appendVertex(const AcGePoint3d& p) {
  assertWriteEnabled();
  vertices_.push_back(p);
  return true;
}
bool AcDbLeader::setVertexAt(int index, const AcGePoint3d& p) {
  if (index < 0 || index >= static_cast<int>(vertices_.size())) return false;
  assertWriteEnabled();
  vertices_[static_cast<size_t>(index)] = p;
  return true;
}
void AcDbLeader::removeLastVertex() {
  assertWriteEnabled();
  if (!vertices_.empty()) vertices_.pop_back();
}
AcGePoint3d AcDbLeader::firstVertex() const { return vertexAt(0); }
AcGePoint3d AcDbLeader::lastVertex() const { return vertexAt(numVertices() - 1); }
bool AcDbLeader::hasArrowHead() const {
  assertReadEnabled();
  return arrowHead_;
}
void AcDbLeader::enableArrowHead() {
  assertWriteEnabled();
  arrowHead_ = true;
}
void AcDbLeader::disableArrowHead() {
  assertWriteEnabled();
  arrowHead_ = false;
}
AcGeVector3d AcDbLeader::normal() const {
  assertReadEnabled();
  return normal_;
}
Acad::ErrorStatus AcDbLeader::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  assertWriteEnabled();
  normal_ = n.normal();
  return Acad::eOk;
}

std::vector<Piece> AcDbLeader::pieces() const {
  std::vector<Piece> out;
  for (size_t i = 0; i + 1 < vertices_.size(); ++i) out.push_back(Piece::line(vertices_[i], vertices_[i + 1]));
  return out;
}

Acad::ErrorStatus AcDbLeader::getStartParam(double& param) const {
  if (vertices_.empty()) return Acad::eInvalidInput;
  param = 0.0;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbLeader::getEndParam(double& param) const {
  if (vertices_.empty()) return Acad::eInvalidInput;
  param = static_cast<double>(vertices_.size() - 1);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbLeader::getStartPoint(AcGePoint3d& point) const {
  if (vertices_.empty()) return Acad::eInvalidInput;
  point = vertices_.front();
  return Acad::eOk;
}
Acad::ErrorStatus AcDbLeader::getEndPoint(AcGePoint3d& point) const {
  if (vertices_.empty()) return Acad::eInvalidInput;
  point = vertices_.back();
  return Acad::eOk;
}
Acad::ErrorStatus AcDbLeader::getPointAtParam(double param, AcGePoint3d& point) const {
  return ent::Chain{pieces()}.pointAt(param, point);
}
Acad::ErrorStatus AcDbLeader::getParamAtPoint(const AcGePoint3d& point, double& param) const {
  return ent::Chain{pieces()}.paramAt(point, param);
}
Acad::ErrorStatus AcDbLeader::getDistAtParam(double param, double& dist) const {
  return ent::Chain{pieces()}.distAt(param, dist);
}
Acad::ErrorStatus AcDbLeader::getParamAtDist(double dist, double& param) const {
  return ent::Chain{pieces()}.paramAtDist(dist, param);
}
Acad::ErrorStatus AcDbLeader::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool) const {
  if (vertices_.empty()) return Acad::eInvalidInput;
  closest = vertices_.size() == 1 ? vertices_[0] : ent::Chain{pieces()}.closest(given);
  return Acad::eOk;
}

bool AcDbLeader::subWorldDraw(AcGiWorldDraw* wd) const {
  if (vertices_.size() >= 2)
    wd->geometry().polyline(static_cast<Adesk::UInt32>(vertices_.size()), vertices_.data(), &normal_);
  return true;
}

Acad::ErrorStatus AcDbLeader::subTransformBy(const AcGeMatrix3d& xform) {
  assertWriteEnabled();
  for (AcGePoint3d& p : vertices_) p.transformBy(xform);
  normal_ = ent::unitNormal(ent::linearPart(xform, normal_));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLeader::subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
  for (const AcGePoint3d& p : vertices_) gripPoints.append(p);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLeader::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  assertWriteEnabled();
  for (int i : indices)
    if (i >= 0 && i < static_cast<int>(vertices_.size())) vertices_[static_cast<size_t>(i)] += offset;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLeader::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker, const AcGePoint3d& pickPoint,
                                                const AcGePoint3d& lastPoint, const AcGeMatrix3d&,
                                                AcGePoint3dArray& snapPoints, AcDbIntArray&) const {
  ent::pieceSnaps(pieces(), mode, pickPoint, lastPoint, snapPoints);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLeader::subGetGeomExtents(AcDbExtents& extents) const {
  if (vertices_.empty()) return Acad::eInvalidExtents;
  for (const AcGePoint3d& p : vertices_) extents.addPoint(p);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLeader::subIntersectWith(const AcDbEntity* other, AcDb::Intersect type, AcGePoint3dArray& points,
                                               Adesk::GsMarker thisMarker, Adesk::GsMarker otherMarker) const {
  Acad::ErrorStatus es = ent::intersectCurves(pieces(), false, other, type, points);
  if (es == Acad::eNotApplicable) return AcDbCurve::subIntersectWith(other, type, points, thisMarker, otherMarker);
  return es;
}

Acad::ErrorStatus AcDbLeader::subExplode(AcDbVoidPtrArray& entitySet) const {
  for (const Piece& p : pieces()) {
    auto* line = new AcDbLine(p.a, p.b);
    line->setNormal(normal_);
    line->setPropertiesFrom(this);
    entitySet.append(line);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLeader::dwgOutFields(AcDbDwgFiler* filer) const { return AcDbCurve::dwgOutFields(filer); }
Acad::ErrorStatus AcDbLeader::dwgInFields(AcDbDwgFiler* filer) { return AcDbCurve::dwgInFields(filer); }

Acad::ErrorStatus AcDbLeader::dxfOutFields(AcDbDxfFiler* filer) const {
  Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeSubclassMarker("AcDbLeader");
  filer->writeItem(3, "Standard");
  filer->writeItem(71, arrowHead_ ? 1 : 0);
  filer->writeItem(72, 0);
  filer->writeItem(73, 3);
  filer->writeItem(76, static_cast<int>(vertices_.size()));
  for (const AcGePoint3d& p : vertices_) filer->writeItem(10, p);
  filer->writeItem(210, normal_);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbLeader::dxfInFields(AcDbDxfFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbCurve::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  vertices_.clear();
  normal_ = AcGeVector3d::kZAxis;
  return ent::readDxfSection(filer, "AcDbLeader", [this](const ent::DxfValue& v) {
    switch (v.code) {
      case 10: vertices_.push_back(v.point); break;
      case 71: arrowHead_ = v.integer != 0; break;
      case 210: normal_ = ent::unitNormal(v.point.asVector()); break;
      default: break;
    }
  });
}
