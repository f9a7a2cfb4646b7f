// The body that rooms and lighting groups share: an outline of 2-D vertices
// in world coordinates, a framed multi-line label and an optional two-leg
// leader from the label frame into the outline, all tied to one row of the
// project database by an index. The two entities differ in their filing,
// their label fields, what "in the project" means and whether the outline
// may stay open; everything geometric lives here once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "annotation/leader.h"
#include "db/entities.h"
#include "lisp/ads.h"

namespace qs::elec {

class LabelledOutline : public AcDbEntity {
 public:
  ~LabelledOutline() override;

  // --- stored fields ---------------------------------------------------------
  std::int32_t index() const;
  void setIndex(std::int32_t index);

  const std::vector<AcGePoint2d>& boundary() const;
  void setBoundary(std::vector<AcGePoint2d> points);
  void appendVertex(const AcGePoint2d& p);
  void insertVertex(int at, const AcGePoint2d& p);
  void removeVertex(int at);
  void setVertex(int at, const AcGePoint2d& p);

  AcDbObjectId labelLayer() const;
  void setLabelLayer(AcDbObjectId id);
  AcDbObjectId labelTextStyle() const;
  void setLabelTextStyle(AcDbObjectId id);
  double textHeight() const;
  void setTextHeight(double height);
  AcDbObjectId leaderLayer() const;
  // Also puts the embedded leader on the layer when the id is valid.
  void setLeaderLayer(AcDbObjectId id);
  // The arrowhead block by name and its scale, handed to the leader.
  void setLeaderArrow(const std::string& blockName, double scale);

  const AcDbMText& label() const;
  AcDbMText& label();
  const QSLeader& leader() const;

  bool leaderShown() const;
  // Switching the leader on builds the default leader.
  void showLeader(bool show);
  void toggleLeader();

  // --- label geometry --------------------------------------------------------
  // The MText location becomes (x, y, 0).
  void setLabelLocation(const AcGePoint2d& p);
  // F0, the frame's top-left corner (z 0).
  AcGePoint3d labelGripPoint() const;
  // Attachment, kink and end.
  void getLeaderPoints(AcGePoint3d& attachment, AcGePoint3d& kink, AcGePoint3d& end) const;
  // End = E, kink = K, attachment = the side midpoint nearest K, then aligned.
  void setLeaderLocation(const AcGePoint3d& end, const AcGePoint3d& kink);
  // Kink follows the nearest side midpoint horizontally or vertically.
  void alignLeader();
  // Attachment nearest the point in the room, kink 0.1 x DIMSCALE out from
  // the label centre; switches the leader on.
  void buildDefaultLeader();

  // The five closed frame points F0..F4.
  std::vector<AcGePoint2d> labelFrame() const;
  // Right, top, left, bottom side midpoints of the frame.
  std::vector<AcGePoint2d> sideMidpoints() const;
  AcGePoint2d labelCentre() const;
  // The side midpoint nearest P (ties to the earlier of right, top, left, bottom).
  AcGePoint2d attachmentNearest(const AcGePoint2d& p) const;

  // --- outline ------------------------------------------------------------------
  // Crossing-count test of both axis lines through p.
  bool isInside(const AcGePoint2d& p) const;
  // Area of the closed outline in square drawing units; false with fewer
  // than three vertices.
  bool area(double& out) const;

  // Sets the MText width from the label layout: a number after the
  // skipped first element, or 10000.0 (unbounded). Gives the cursor past it.
  // (Shared helper for both entities' label updates.)
  static const resbuf* readLabelWidth(const resbuf* layout, double& width);

  Acad::ErrorStatus audit(AcDbAuditInfo* info) override;

 protected:
  LabelledOutline();

  // Whether the outline is closed: rooms always are. An open outline draws
  // no closing edge, offers no closing-segment grip or snap, its edge
  // midpoint grips move the edge's own two vertices, and its default leader
  // does not aim at the closing edge.
  virtual bool isClosed() const { return true; }
  // False when the entity must draw nothing (its row left the project).
  virtual bool shouldDraw() const { return true; }
  // Called after grips, stretch points or a transform changed the geometry.
  virtual void geometryEdited() {}
  // Called after toggleLeader changed the flag (and built the default leader).
  virtual void leaderToggled() {}

  // The database the entity belongs to, else the working drawing.
  AcDbDatabase* drawingDatabase() const;

  // Writes and reads everything after the index: the ids, the height, the
  // MText, the leader flag and fields, the leader layer.
  Acad::ErrorStatus writeBoundary(AcDbDwgFiler* filer) const;
  // The old boundary is cleared first.
  Acad::ErrorStatus readBoundary(AcDbDwgFiler* filer, bool emptyBecomesTriangle);
  Acad::ErrorStatus writeLabelAndLeader(AcDbDwgFiler* filer) const;
  Acad::ErrorStatus readLabelAndLeader(AcDbDwgFiler* filer);  // current version
  Acad::ErrorStatus readLabelOnly(AcDbDwgFiler* filer);       // ids, height, MText
  Acad::ErrorStatus readVersion2Leader(AcDbDwgFiler* filer);  // host leader, layer, discarded id
  static Acad::ErrorStatus writeId(AcDbDwgFiler* filer, AcDbObjectId id);
  static Acad::ErrorStatus readId(AcDbDwgFiler* filer, AcDbObjectId& id);

  bool subWorldDraw(AcGiWorldDraw* wd) const override;
  Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus subGetGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker gsSelectionMark,
                                      const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                      const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints,
                                      AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                     AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
  Acad::ErrorStatus subGetStretchPoints(AcGePoint3dArray& stretchPoints) const override;
  Acad::ErrorStatus subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;

 private:
  // The side midpoint nearest p by its position in sideMidpoints().
  int nearestSide(const AcGePoint2d& p) const;
  // Where the default leader points: a vertex or an edge's quarter point.
  AcGePoint2d defaultLeaderTarget() const;
  // The closing edge exists (closed outline with at least three vertices).
  bool hasClosingEdge() const;
  void collectGrips(AcGePoint3dArray& points) const;
  void moveGrips(const AcDbIntArray& indices, const AcGeVector3d& offset, bool midpointsToo);
  // The label takes the stored style, height, layer, colour ByLayer and the
  // rotation; the label's own metrics then match what is drawn.
  void applyLabelLook(double rotation) const;

  std::vector<AcGePoint2d> boundary_;
  std::int32_t index_ = -1;
  AcDbObjectId labelLayer_;
  AcDbObjectId labelTextStyle_;
  double textHeight_ = 0.0;
  // Drawing brings the label up to date with the stored style and the
  // current UCS, as the label is only ever seen drawn.
  mutable AcDbMText label_;
  QSLeader leader_;
  bool leaderShown_ = false;
  AcDbObjectId leaderLayer_;
};

}  // namespace qs::elec
