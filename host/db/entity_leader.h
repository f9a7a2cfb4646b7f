// The host's minimal leader: a chain of straight segments through its
// vertices, optionally with an arrowhead at the first vertex. Its record
// holds only the common entity fields (stored records of other objects
// embed exactly that), so a leader read back from a record has no vertices;
// the group-code form carries the vertices.
#pragma once

#include <vector>

#include "db/db_entity.h"
#include "db/entity_util.h"

class AcDbLeader : public AcDbCurve {
  QS_RX_DECLARE_MEMBERS(AcDbLeader)
 public:
  AcDbLeader();

  int numVertices() const;
  AcGePoint3d vertexAt(int index) const;
  bool appendVertex(const AcGePoint3d& p);
  bool setVertexAt(int index, const AcGePoint3d& p);
  void removeLastVertex();
  AcGePoint3d firstVertex() const;
  AcGePoint3d lastVertex() const;
  bool hasArrowHead() const;
  void enableArrowHead();
  void disableArrowHead();
  AcGeVector3d normal() const;
  Acad::ErrorStatus setNormal(const AcGeVector3d& n);

  std::vector<qs::db::ent::Piece> pieces() const;

  Acad::ErrorStatus getStartParam(double& param) const override;
  Acad::ErrorStatus getEndParam(double& param) const override;
  Acad::ErrorStatus getStartPoint(AcGePoint3d& point) const override;
  Acad::ErrorStatus getEndPoint(AcGePoint3d& point) const override;
  Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& point) const override;
  Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& point, double& param) const override;
  Acad::ErrorStatus getDistAtParam(double param, double& dist) const override;
  Acad::ErrorStatus getParamAtDist(double dist, double& param) const override;
  Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest,
                                      bool extend = false) const override;

  // Only the common entity fields.
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 protected:
  bool subWorldDraw(AcGiWorldDraw* wd) const override;
  Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                     AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
  Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker gsSelectionMark,
                                      const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                      const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints,
                                      AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus subGetGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus subIntersectWith(const AcDbEntity* other, AcDb::Intersect type, AcGePoint3dArray& points,
                                     Adesk::GsMarker thisMarker, Adesk::GsMarker otherMarker) const override;
  using AcDbEntity::subIntersectWith;
  Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;

 private:
  std::vector<AcGePoint3d> vertices_;
  bool arrowHead_ = true;
  AcGeVector3d normal_ = AcGeVector3d::kZAxis;
};
