// Three-dimensional raceway runs: conduit and cable-tray centerlines.
//
// Both are one straight run between two points with their own elevations,
// tied to a row of the project database by its index, with the hangers that
// support the run. The project's LISP layer computes sizes, routing and
// hanger positions; the entities store, draw, snap and stretch the result.
// The two classes share one body and differ in their names only.
#pragma once

#include <cstdint>
#include <vector>

#include "db/db_entity.h"

namespace qs::elec {

// What tells a conduit from a cable tray.
struct RacewayNames {
  const char* subclassMarker;  // DXF group 100
  const char* idListLine;      // the list line of the row index, with %d
};

class RacewayCenterline : public AcDbCurve {
 public:
  // At most this many hanger distances go into a saved drawing; more are
  // kept in memory only.
  static constexpr int kMaxSavedHangers = 100;

  AcGePoint3d startPoint() const;
  AcGePoint3d endPoint() const;
  // All three coordinates.
  void setStartPoint(const AcGePoint3d& p);
  void setEndPoint(const AcGePoint3d& p);
  // X and Y only, the stored elevation stays: what every edit made by the
  // host (grips, stretch, transforms, extend) uses.
  void setStartXY(const AcGePoint3d& p);
  void setEndXY(const AcGePoint3d& p);
  void setStartElevation(double z);
  void setEndElevation(double z);

  std::int32_t rowIndex() const;
  void setRowIndex(std::int32_t index);

  // Distance from the start along the plan projection; a negative entry is
  // a hanger drawn with a double tick.
  const std::vector<double>& hangerDistances() const;
  void appendHangerDistance(double distance);
  void clearHangerDistances();

  // --- curve interface: the parameter is the 3-D distance from the start ---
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
  Acad::ErrorStatus extend(double newParam) override;
  Acad::ErrorStatus extend(bool extendStart, const AcGePoint3d& toPoint) override;

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus audit(AcDbAuditInfo* info) override;

 protected:
  explicit RacewayCenterline(const RacewayNames& names) : names_(names) {}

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
  // The X-Y projections of the two ends coincide (a riser or drop).
  bool sameProjection() const;
  double planLength() const;
  // The hanger points and their marks, skipping hangers at or past the end.
  struct Hanger {
    AcGePoint3d point;
    bool marked;
  };
  std::vector<Hanger> hangers() const;
  void drawPlanRun(AcGiWorldGeometry& g, double arrow) const;
  void drawVerticalRun(AcGiWorldGeometry& g) const;
  double arrowSize(const AcGiWorldDraw* wd) const;

  const RacewayNames& names_;
  AcGePoint3d start_;
  AcGePoint3d end_;
  std::int32_t rowIndex_ = 0;
  std::vector<double> hangerDistances_;
};

}  // namespace qs::elec

// A conduit run; its row index is ixConduit3d of tblConduit3d.
class ElecConduit : public qs::elec::RacewayCenterline {
  QS_RX_DECLARE_MEMBERS(ElecConduit)
 public:
  static const qs::elec::RacewayNames kNames;
  ElecConduit() : RacewayCenterline(kNames) {}
  std::int32_t conduitId() const { return rowIndex(); }
  void setConduitId(std::int32_t id) { setRowIndex(id); }
};

// A cable-tray run; its row index is ixCableTray of tblCableTray.
class ElecCableTray : public qs::elec::RacewayCenterline {
  QS_RX_DECLARE_MEMBERS(ElecCableTray)
 public:
  static const qs::elec::RacewayNames kNames;
  ElecCableTray() : RacewayCenterline(kNames) {}
  std::int32_t cableTrayId() const { return rowIndex(); }
  void setCableTrayId(std::int32_t id) { setRowIndex(id); }
};
