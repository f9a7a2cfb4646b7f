// A two-leg leader with an arrowhead block at its tip. Rooms, lighting
// groups and one-line labels each own one by value: they draw it with
// themselves, forward grips, stretching, transforms, snaps and explode to it,
// and file its fields inside their own records.
#pragma once

#include <string>

#include "db/entities.h"

class QSLeader : public AcDbCurve {
  QS_RX_DECLARE_MEMBERS(QSLeader)
 public:
  // The record layout written by dwgOutFields.
  static constexpr Adesk::Int32 kVersion = 2;

  QSLeader();
  ~QSLeader() override;

  void setPoints(const AcGePoint3d& start, const AcGePoint3d& middle, const AcGePoint3d& end);
  void getPoints(AcGePoint3d& start, AcGePoint3d& middle, AcGePoint3d& end) const;
  void setStartPoint(const AcGePoint3d& p);
  void setMiddlePoint(const AcGePoint3d& p);
  void setEndPoint(const AcGePoint3d& p);
  AcGePoint3d startPoint() const { return start_; }
  AcGePoint3d middlePoint() const { return middle_; }
  AcGePoint3d endPoint() const { return end_; }

  // The block found by name through the module's block lookup (which may
  // bring it in from the support path); false, with nothing changed, when
  // there is no such block.
  bool setArrowBlock(const std::string& blockName);
  AcDbObjectId arrowBlock() const { return arrowBlock_; }
  // The arrowhead's length in drawing units, which is also its block's scale.
  void setArrowSize(double size);
  double arrowSize() const { return arrowSize_; }

  // Plan angle of the second leg, from the middle point to the end point.
  double arrowAngle() const;
  // Where the second leg stops: the back of the arrowhead.
  AcGePoint3d legEnd() const;
  // The arrowhead as drawn (never in a drawing).
  const AcDbBlockReference& arrowReference() const { return arrowRef_; }

  // Makes the two legs and the arrowhead real entities of the current
  // drawing's model space on the layer (the leader's own when null), each
  // appended to the drawing, closed and added to ids.
  Acad::ErrorStatus explodeToEntities(AcDbObjectIdArray& ids, AcDbObjectId layer = AcDbObjectId::kNull) const;

  using AcDbCurve::setLayer;
  Acad::ErrorStatus setLayer(AcDbObjectId layerId, bool doSubents = true, bool allowHiddenLayer = false) override;

  // The straight segment from the start point to the end point.
  Acad::ErrorStatus getStartParam(double& param) const override;
  Acad::ErrorStatus getEndParam(double& param) const override;
  Acad::ErrorStatus getStartPoint(AcGePoint3d& point) const override;
  Acad::ErrorStatus getEndPoint(AcGePoint3d& point) const override;
  Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& point) const override;
  Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& point, double& param) const override;
  Acad::ErrorStatus getDistAtParam(double param, double& dist) const override;
  Acad::ErrorStatus getParamAtDist(double dist, double& param) const override;
  Acad::ErrorStatus getDistAtPoint(const AcGePoint3d& point, double& dist) const override;
  Acad::ErrorStatus getPointAtDist(double dist, AcGePoint3d& point) const override;

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus audit(AcDbAuditInfo* info) override;

 protected:
  bool subWorldDraw(AcGiWorldDraw* wd) const override;
  Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                     AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
  Acad::ErrorStatus subGetStretchPoints(AcGePoint3dArray& stretchPoints) const override;
  Acad::ErrorStatus subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
  Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker gsSelectionMark,
                                      const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                      const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints,
                                      AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus subGetGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus subIntersectWith(const AcDbEntity* other, AcDb::Intersect type, AcGePoint3dArray& points,
                                     Adesk::GsMarker thisMarker, Adesk::GsMarker otherMarker) const override;
  Acad::ErrorStatus subIntersectWith(const AcDbEntity* other, AcDb::Intersect type, const AcGePlane& projPlane,
                                     AcGePoint3dArray& points, Adesk::GsMarker thisMarker,
                                     Adesk::GsMarker otherMarker) const override;
  Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
  void subList() const override;

 private:
  // Brings the arrowhead to the end point, turned along the second leg.
  void updateArrow();
  AcDbLine firstLeg() const;
  AcDbLine secondLeg() const;
  AcGeVector3d direction() const;

  AcGePoint3d start_;
  AcGePoint3d middle_;
  AcGePoint3d end_;
  AcDbObjectId arrowBlock_;
  AcDbBlockReference arrowRef_;
  double arrowSize_ = 0.0;
};
