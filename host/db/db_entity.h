// AcDbEntity: an object with a graphical presence in a block (model space,
// paper space or a block definition). Its hooks are what the host's commands
// call; custom entities override the sub... hooks.
#pragma once

#include <string>
#include <vector>

#include "db/db_arrays.h"
#include "db/db_names.h"
#include "db/db_object.h"
#include "gi/world_draw.h"

// Axis-aligned 3-D box of an entity; starts empty.
class AcDbExtents {
 public:
  AcDbExtents();
  AcDbExtents(const AcGePoint3d& min, const AcGePoint3d& max) : min_(min), max_(max) {}
  const AcGePoint3d& minPoint() const { return min_; }
  const AcGePoint3d& maxPoint() const { return max_; }
  void set(const AcGePoint3d& min, const AcGePoint3d& max) {
    min_ = min;
    max_ = max;
  }
  void addPoint(const AcGePoint3d& p);
  void addExt(const AcDbExtents& other);
  bool isEmpty() const { return min_.x > max_.x; }
  void transformBy(const AcGeMatrix3d& m);

 private:
  AcGePoint3d min_;
  AcGePoint3d max_;
};

class AcDbEntity : public AcDbObject {
  QS_RX_DECLARE_MEMBERS(AcDbEntity)
 public:
  AcDbEntity();
  ~AcDbEntity() override;

  // --- properties -------------------------------------------------------------
  AcDbObjectId blockId() const { return ownerId(); }
  AcCmColor color() const { return color_; }
  Adesk::UInt16 colorIndex() const { return color_.colorIndex(); }
  virtual Acad::ErrorStatus setColor(const AcCmColor& c, bool doSubents = true);
  virtual Acad::ErrorStatus setColorIndex(Adesk::UInt16 index, bool doSubents = true);
  // The layer by name ("0" until set) and by id (null until the entity is in
  // a database that has the layer).
  std::string layer() const;
  AcDbObjectId layerId() const { return layerId_; }
  virtual Acad::ErrorStatus setLayer(const char* name, bool doSubents = true, bool allowHiddenLayer = false);
  virtual Acad::ErrorStatus setLayer(AcDbObjectId layerId, bool doSubents = true, bool allowHiddenLayer = false);
  std::string linetype() const;
  AcDbObjectId linetypeId() const { return linetypeId_; }
  virtual Acad::ErrorStatus setLinetype(const char* name, bool doSubents = true);
  virtual Acad::ErrorStatus setLinetype(AcDbObjectId linetypeId, bool doSubents = true);
  double linetypeScale() const { return linetypeScale_; }
  virtual Acad::ErrorStatus setLinetypeScale(double scale, bool doSubents = true);
  AcDb::LineWeight lineWeight() const { return lineWeight_; }
  virtual Acad::ErrorStatus setLineWeight(AcDb::LineWeight weight, bool doSubents = true);
  AcDb::Visibility visibility() const { return visibility_; }
  virtual Acad::ErrorStatus setVisibility(AcDb::Visibility v, bool doSubents = true);
  std::string plotStyleName() const { return plotStyleName_; }
  virtual Acad::ErrorStatus setPlotStyleName(const char* name, bool doSubents = true);
  // Layer, colour, linetype, linetype scale, lineweight and visibility of another entity.
  Acad::ErrorStatus setPropertiesFrom(const AcDbEntity* other, bool doSubents = true);
  // The database's current layer, linetype and so on.
  void setDatabaseDefaults(AcDbDatabase* db = nullptr);

  // --- the host's commands call these; plug-ins override the sub... forms -----
  bool worldDraw(AcGiWorldDraw* wd) const;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform);
  Acad::ErrorStatus getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& copy) const;
  Acad::ErrorStatus getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                  AcDbIntArray& geomIds) const;
  Acad::ErrorStatus moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset);
  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& stretchPoints) const;
  Acad::ErrorStatus moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset);
  Acad::ErrorStatus getOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker gsSelectionMark,
                                   const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                   const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints,
                                   AcDbIntArray& geomIds) const;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const;
  Acad::ErrorStatus intersectWith(const AcDbEntity* other, AcDb::Intersect type, AcGePoint3dArray& points,
                                  Adesk::GsMarker thisMarker = 0, Adesk::GsMarker otherMarker = 0) const;
  Acad::ErrorStatus intersectWith(const AcDbEntity* other, AcDb::Intersect type, const AcGePlane& projPlane,
                                  AcGePoint3dArray& points, Adesk::GsMarker thisMarker = 0,
                                  Adesk::GsMarker otherMarker = 0) const;
  // Fills the array with new entities (not in a database; the caller owns
  // them) that together look like this one.
  Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const;
  // Prints the entity's listing to the command line.
  void list() const;

  // Display state, never filed: a highlighted entity is shown dashed (in
  // pictures too) to say that a selection or an operation holds it.
  Acad::ErrorStatus highlight() const;
  Acad::ErrorStatus unhighlight() const;
  bool isHighlighted() const { return highlighted_; }

 protected:
  // Default drawing draws nothing and reports completion.
  virtual bool subWorldDraw(AcGiWorldDraw* wd) const;
  virtual Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& xform);
  // Default: clone, then transformBy on the clone.
  virtual Acad::ErrorStatus subGetTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& copy) const;
  virtual Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                             AcDbIntArray& geomIds) const;
  virtual Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset);
  // Default: the grip points.
  virtual Acad::ErrorStatus subGetStretchPoints(AcGePoint3dArray& stretchPoints) const;
  // Default: moveGripPointsAt.
  virtual Acad::ErrorStatus subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset);
  virtual Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker gsSelectionMark,
                                              const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                              const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints,
                                              AcDbIntArray& geomIds) const;
  // Default: the extents of what worldDraw draws.
  virtual Acad::ErrorStatus subGetGeomExtents(AcDbExtents& extents) const;
  // Default: intersections of the two entities' drawn geometry.
  virtual Acad::ErrorStatus subIntersectWith(const AcDbEntity* other, AcDb::Intersect type,
                                             AcGePoint3dArray& points, Adesk::GsMarker thisMarker,
                                             Adesk::GsMarker otherMarker) const;
  virtual Acad::ErrorStatus subIntersectWith(const AcDbEntity* other, AcDb::Intersect type,
                                             const AcGePlane& projPlane, AcGePoint3dArray& points,
                                             Adesk::GsMarker thisMarker, Adesk::GsMarker otherMarker) const;
  // Default: plain entities made from what worldDraw draws.
  virtual Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const;
  // Default: the common properties (class, layer, space, handle, colour ...).
  virtual void subList() const;

 public:
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 private:
  friend class qs::db::Internals;
  // Ordered to pack: a drawing may hold a million entities.
  mutable bool highlighted_ = false;
  AcCmColor color_;
  AcDb::LineWeight lineWeight_ = AcDb::kLnWtByLayer;
  AcDbObjectId layerId_;
  qs::db::SharedName layerName_ = "0";  // used while the entity is not in a database
  AcDbObjectId linetypeId_;
  qs::db::SharedName linetypeName_ = "ByLayer";
  double linetypeScale_ = 1.0;
  AcDb::Visibility visibility_ = AcDb::kVisible;
  qs::db::SharedName plotStyleName_;
};

// A curve: an entity with a parameterisation. The defaults answer
// eNotImplementedYet / eNotApplicable, as for a curve that does not say.
class AcDbCurve : public AcDbEntity {
  QS_RX_DECLARE_MEMBERS(AcDbCurve)
 public:
  virtual bool isClosed() const { return false; }
  virtual bool isPeriodic() const { return false; }
  virtual Acad::ErrorStatus getStartParam(double& param) const;
  virtual Acad::ErrorStatus getEndParam(double& param) const;
  virtual Acad::ErrorStatus getStartPoint(AcGePoint3d& point) const;
  virtual Acad::ErrorStatus getEndPoint(AcGePoint3d& point) const;
  virtual Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& point) const;
  virtual Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& point, double& param) const;
  virtual Acad::ErrorStatus getDistAtParam(double param, double& dist) const;
  virtual Acad::ErrorStatus getParamAtDist(double dist, double& param) const;
  virtual Acad::ErrorStatus getDistAtPoint(const AcGePoint3d& point, double& dist) const;
  virtual Acad::ErrorStatus getPointAtDist(double dist, AcGePoint3d& point) const;
  virtual Acad::ErrorStatus getFirstDeriv(double param, AcGeVector3d& deriv) const;
  virtual Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest,
                                              bool extend = false) const;
  virtual Acad::ErrorStatus getArea(double& area) const;
  virtual Acad::ErrorStatus extend(double newParam);
  virtual Acad::ErrorStatus extend(bool extendStart, const AcGePoint3d& toPoint);
};

namespace qs::db {
struct DxfItem;
// What the default entity hooks fall back on: answers computed from world
// drawing. The drawing layer (gi) installs them when the host library loads;
// keeping them behind this table lets the database be built and tested
// without the drawing layer. Unset entries make the defaults answer
// eNotImplementedYet.
struct DrawFallbacks {
  bool (*extents)(const AcDbEntity&, AcDbExtents&) = nullptr;
  // Intersections of the drawn geometry of two entities.
  Acad::ErrorStatus (*intersect)(const AcDbEntity&, const AcDbEntity&, AcDb::Intersect, AcGePoint3dArray&) = nullptr;
  Acad::ErrorStatus (*explode)(const AcDbEntity&, AcDbVoidPtrArray&) = nullptr;
  // Draws the proxy graphics a drawing file kept for an entity whose class
  // is not loaded; false when there was nothing drawable.
  bool (*proxyGraphics)(const std::string& graphics, AcGiWorldDraw* wd) = nullptr;
  // Draws an entity kept as read (one the host has no class for, such as an
  // ellipse or a hatch from another program) from its DXF items.
  bool (*keptItems)(const AcDbEntity& entity, const std::vector<DxfItem>& items, const std::string& dxfName,
                    AcGiWorldDraw* wd) = nullptr;
};
DrawFallbacks& drawFallbacks();
}  // namespace qs::db
