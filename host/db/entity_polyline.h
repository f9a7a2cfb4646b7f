// The lightweight polyline: a chain of 2-D vertices in the plane of its
// normal at its elevation. Each vertex carries the bulge and the widths of
// the segment that starts at it. The parameter at vertex i is i; a closed
// polyline's last segment returns from the last vertex to the first.
#pragma once

#include <vector>

#include "db/db_entity.h"
#include "db/entity_util.h"

class AcDbPolyline : public AcDbCurve {
  QS_RX_DECLARE_MEMBERS(AcDbPolyline)
 public:
  enum SegType { kLine = 0, kArc = 1, kCoincident = 2, kPoint = 3, kEmpty = 4 };

  AcDbPolyline();
  explicit AcDbPolyline(unsigned int reserve);

  // --- vertices --------------------------------------------------------------------
  unsigned int numVerts() const;
  // Inserts before index (numVerts() appends). Widths of 0 draw a thin line.
  Acad::ErrorStatus addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge = 0.0,
                                double startWidth = 0.0, double endWidth = 0.0);
  Acad::ErrorStatus removeVertexAt(unsigned int index);
  // Keeps the first numVerts vertices when reuse is true, none otherwise.
  Acad::ErrorStatus reset(bool reuse, unsigned int numVerts);
  // The vertex in the polyline's own plane coordinates.
  Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint2d& pt) const;
  // The vertex in world coordinates.
  Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint3d& pt) const;
  Acad::ErrorStatus setPointAt(unsigned int index, const AcGePoint2d& pt);
  Acad::ErrorStatus getBulgeAt(unsigned int index, double& bulge) const;
  Acad::ErrorStatus setBulgeAt(unsigned int index, double bulge);
  Acad::ErrorStatus getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const;
  Acad::ErrorStatus setWidthsAt(unsigned int index, double startWidth, double endWidth);
  SegType segType(unsigned int index) const;
  Acad::ErrorStatus getLineSegAt(unsigned int index, AcGeLineSeg3d& seg) const;
  Acad::ErrorStatus getArcSegAt(unsigned int index, AcGeCircArc3d& arc) const;
  Acad::ErrorStatus getLineSegAt(unsigned int index, AcGeLineSeg2d& seg) const;
  Acad::ErrorStatus getArcSegAt(unsigned int index, AcGeCircArc2d& arc) const;
  bool hasBulges() const;
  bool hasWidth() const;
  bool isOnlyLines() const { return !hasBulges(); }

  // --- the whole polyline ------------------------------------------------------------
  bool isClosed() const override;
  void setClosed(bool closed);
  double elevation() const;
  void setElevation(double elevation);
  AcGeVector3d normal() const;
  Acad::ErrorStatus setNormal(const AcGeVector3d& n);
  double thickness() const;
  Acad::ErrorStatus setThickness(double t);
  // The common width of every segment: eInvalidInput when they differ.
  Acad::ErrorStatus getConstantWidth(double& width) const;
  // The common width, or 0 when the segments differ.
  double constantWidth() const;
  Acad::ErrorStatus setConstantWidth(double width);
  // Linetype generation runs across vertices (group 70 bit 128).
  bool hasPlinegen() const;
  void setPlinegen(bool on);

  std::vector<qs::db::ent::Piece> pieces() const;

  // --- curve ---------------------------------------------------------------------------
  Acad::ErrorStatus getStartParam(double& param) const override;
  Acad::ErrorStatus getEndParam(double& param) const override;
  Acad::ErrorStatus getStartPoint(AcGePoint3d& point) const override;
  Acad::ErrorStatus getEndPoint(AcGePoint3d& point) const override;
  Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& point) const override;
  Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& point, double& param) const override;
  Acad::ErrorStatus getDistAtParam(double param, double& dist) const override;
  Acad::ErrorStatus getParamAtDist(double dist, double& param) const override;
  Acad::ErrorStatus getFirstDeriv(double param, AcGeVector3d& deriv) const override;
  Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest,
                                      bool extend = false) const override;
  // The enclosed area, arcs included, as if closed; never negative.
  Acad::ErrorStatus getArea(double& area) const override;

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 protected:
  bool subWorldDraw(AcGiWorldDraw* wd) const override;
  // Bulged polylines need a transform that keeps circles circles.
  Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& xform) override;
  // Grips: the vertices, then the midpoint of every segment (moving a
  // midpoint grip moves the segment's two vertices).
  Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                     AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
  // Stretch points: the vertices.
  Acad::ErrorStatus subGetStretchPoints(AcGePoint3dArray& stretchPoints) const override;
  Acad::ErrorStatus subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
  Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker gsSelectionMark,
                                      const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                      const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints,
                                      AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus subGetGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus subIntersectWith(const AcDbEntity* other, AcDb::Intersect type, AcGePoint3dArray& points,
                                     Adesk::GsMarker thisMarker, Adesk::GsMarker otherMarker) const override;
  using AcDbEntity::subIntersectWith;
  // Lines and arcs, one per segment.
  Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
  void subList() const override;

 private:
  struct Vertex {
    AcGePoint2d pt;
    double bulge = 0.0;
    double startWidth = 0.0;
    double endWidth = 0.0;
  };
  unsigned int numSegments() const;
  AcGePoint3d toWorld(const AcGePoint2d& p) const;
  AcGePoint2d toPlane(const AcGePoint3d& p) const;
  // Segment i as a piece; false for a zero-length segment.
  bool segmentPiece(unsigned int i, qs::db::ent::Piece& piece) const;
  std::vector<AcGePoint2d> wideSegmentOutline(unsigned int i) const;
  qs::db::ent::Chain chain() const;

  std::vector<Vertex> verts_;
  bool closed_ = false;
  bool plinegen_ = false;
  double elevation_ = 0.0;
  double thickness_ = 0.0;
  AcGeVector3d normal_ = AcGeVector3d::kZAxis;
};
