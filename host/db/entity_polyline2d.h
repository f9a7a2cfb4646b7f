// The old-style 2-D polyline, its vertices and the end-of-sequence marker.
//
// Ownership: the vertices are owned by their polyline by value. They are
// entities of their own class (so code can handle them as entities and the
// group-code form has its VERTEX records) but they never become database
// objects: the polyline holds them in memory, files them inside its own
// record, copies them when it is cloned and deletes them with itself.
// Reach them with numVerts()/vertexAt() or vertexIterator(); changing a
// vertex through the non-const accessors counts as changing the polyline.
// A drawing-file writer writes each vertex (dxfOutFields) as a VERTEX entity
// after the POLYLINE and ends with a SEQEND; a reader hands every VERTEX it
// reads to appendVertex of the POLYLINE before it.
#pragma once

#include <memory>
#include <vector>

#include "db/db_entity.h"
#include "db/entity_iterator.h"
#include "db/entity_util.h"

class AcDbPolyline;

class AcDbVertex : public AcDbEntity {
  QS_RX_DECLARE_MEMBERS(AcDbVertex)
 public:
  const qs::db::FileHandle& fileHandle() const { return fileHandle_; }

 private:
  qs::db::FileHandle fileHandle_;
};

// A vertex: its position is a point of the polyline's plane coordinates
// whose z is the polyline's elevation.
class AcDb2dVertex : public AcDbVertex {
  QS_RX_DECLARE_MEMBERS(AcDb2dVertex)
 public:
  AcDb2dVertex();
  explicit AcDb2dVertex(const AcGePoint3d& position, double bulge = 0.0, double startWidth = 0.0,
                        double endWidth = 0.0);

  AcGePoint3d position() const;
  Acad::ErrorStatus setPosition(const AcGePoint3d& p);
  double bulge() const;
  Acad::ErrorStatus setBulge(double b);
  double startWidth() const;
  Acad::ErrorStatus setStartWidth(double w);
  double endWidth() const;
  Acad::ErrorStatus setEndWidth(double w);
  AcDb::Vertex2dType vertexType() const;
  Acad::ErrorStatus setVertexType(AcDb::Vertex2dType type);
  // Curve-fit tangent direction, when one is set (group 70 bit 2).
  bool isTangentUsed() const;
  double tangent() const;
  Acad::ErrorStatus setTangent(double angle);
  Acad::ErrorStatus useTangent();
  Acad::ErrorStatus ignoreTangent();

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 private:
  AcGePoint3d position_;
  double bulge_ = 0.0;
  double startWidth_ = 0.0;
  double endWidth_ = 0.0;
  double tangent_ = 0.0;
  bool tangentUsed_ = false;
  AcDb::Vertex2dType type_ = AcDb::k2dVertex;
};

// Ends the vertex (or attribute) records that follow a POLYLINE (or INSERT)
// in the group-code form.
class AcDbSequenceEnd : public AcDbEntity {
  QS_RX_DECLARE_MEMBERS(AcDbSequenceEnd)
 public:
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
};

// The polyline is drawn through its vertices with their bulges; a fitted
// polyline is drawn through its generated fit vertices only (its control
// vertices frame the spline). Parameters run over the drawn vertices.
class AcDb2dPolyline : public AcDbCurve {
  QS_RX_DECLARE_MEMBERS(AcDb2dPolyline)
 public:
  AcDb2dPolyline();
  // Vertices from points of the plane coordinates (z is ignored).
  AcDb2dPolyline(AcDb::Poly2dType type, const AcGePoint3dArray& vertices, double elevation = 0.0,
                 bool closed = false, double defStartWidth = 0.0, double defEndWidth = 0.0,
                 const AcGeDoubleArray* bulges = nullptr);
  ~AcDb2dPolyline() override;

  // A new polyline (not in a database) with the vertices, bulges, widths,
  // elevation, normal, closure and properties of a lightweight polyline.
  static AcDb2dPolyline* fromPolyline(const AcDbPolyline& source);

  // --- vertices ----------------------------------------------------------------------
  // Takes ownership of a vertex that belongs to nothing yet; its z becomes
  // the polyline's elevation.
  Acad::ErrorStatus appendVertex(AcDb2dVertex* vertex);
  Acad::ErrorStatus insertVertexAt(int index, AcDb2dVertex* vertex);
  Acad::ErrorStatus removeVertexAt(int index);
  int numVerts() const;
  const AcDb2dVertex* vertexAt(int index) const;
  AcDb2dVertex* vertexAt(int index);
  // Walks the vertices in order; entity() gives each vertex, objectId() is
  // null because vertices are owned by value. The caller deletes it.
  AcDbObjectIterator* vertexIterator() const;
  // A vertex's position in world coordinates.
  AcGePoint3d vertexPosition(const AcDb2dVertex& vertex) const;
  // The handle of the end of the vertices in a file.
  const qs::db::FileHandle& sequenceEndHandle() const { return sequenceEnd_; }

  // --- the whole polyline ----------------------------------------------------------------
  AcDb::Poly2dType polyType() const;
  // Changing to a spline type fits the spline, to simple straightens it.
  Acad::ErrorStatus setPolyType(AcDb::Poly2dType type);
  // Fits a B-spline (cubic unless there are too few vertices) to the current
  // vertices: they become its control vertices, and generated fit vertices
  // are inserted between them. An open spline runs from the first control
  // vertex to the last.
  Acad::ErrorStatus splineFit();
  Acad::ErrorStatus splineFit(AcDb::Poly2dType type, int segments);
  // Drops generated vertices and makes the control vertices plain again.
  Acad::ErrorStatus straighten();
  bool isClosed() const override;
  Acad::ErrorStatus makeClosed();
  Acad::ErrorStatus makeOpen();
  double elevation() const;
  Acad::ErrorStatus setElevation(double elevation);
  AcGeVector3d normal() const;
  Acad::ErrorStatus setNormal(const AcGeVector3d& n);
  double thickness() const;
  Acad::ErrorStatus setThickness(double t);
  double defaultStartWidth() const;
  Acad::ErrorStatus setDefaultStartWidth(double w);
  double defaultEndWidth() const;
  Acad::ErrorStatus setDefaultEndWidth(double w);
  bool isLinetypeGenerationOn() const;
  Acad::ErrorStatus setLinetypeGenerationOn();
  Acad::ErrorStatus setLinetypeGenerationOff();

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
  Acad::ErrorStatus getArea(double& area) const override;

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 protected:
  bool subWorldDraw(AcGiWorldDraw* wd) const override;
  Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& xform) override;
  // Grips and stretch points: the vertices (control vertices of a spline).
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
  // Lines and arcs through the drawn vertices.
  Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
  void subList() const override;

 private:
  bool isFitted() const;
  // The vertices the curve passes through, in order.
  std::vector<const AcDb2dVertex*> drawnVertices() const;
  // Indices of the vertices that grips edit.
  std::vector<int> editableVertices() const;
  AcGePoint3d toWorld(const AcGePoint3d& ocs) const;
  qs::db::ent::Chain chain() const;

  std::vector<std::unique_ptr<AcDb2dVertex>> verts_;
  qs::db::FileHandle sequenceEnd_;
  AcDb::Poly2dType type_ = AcDb::k2dSimplePoly;
  bool closed_ = false;
  bool plinegen_ = false;
  double elevation_ = 0.0;
  double thickness_ = 0.0;
  double defStartWidth_ = 0.0;
  double defEndWidth_ = 0.0;
  AcGeVector3d normal_ = AcGeVector3d::kZAxis;
};
