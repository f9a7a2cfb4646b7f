// The one-line diagram's entities: devices (and their block and panel
// kinds) and the feeders that connect them.
//
// A device ties one drawing object to one row of the project database and
// keeps which feeders end at it and which leave it, and owns its labels; a
// feeder points back at both its devices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/db_entity.h"
#include "db/entity_blockref.h"
#include "oneline/oneline_label.h"

namespace qs::elec {

// The terminal of a block symbol: the position of the attribute definition
// tagged TAG (exact comparison) in the reference's block, placed by the
// reference's block transform. When the block has no such definition the
// reference's insertion point stands in and the answer is false.
bool blockAnchor(const AcDbBlockReference& ref, const char* tag, AcGePoint3d& point);
// The default text of that attribute definition; false when missing.
bool blockAnchorText(const AcDbBlockReference& ref, const char* tag, std::string& text);
// Mirrored: a negative X scale seen from a normal pointing up, or a positive
// one seen from a normal pointing down.
bool isFlipped(const AcDbBlockReference& ref);

// An optional id in a record: a flag, then the id when the flag is set. The
// flag is set for a valid id that is not erased (erased ones still travel in
// undo records).
Acad::ErrorStatus writeOptionalId(AcDbDwgFiler* filer, AcDbObjectId id, bool hard);
// Reads what writeOptionalId wrote; an id whose object is not in the
// drawing reads as null and is not an error.
Acad::ErrorStatus readOptionalId(AcDbDwgFiler* filer, AcDbObjectId& id, bool hard);

// Copies, clones and block writes make a new device that has no row yet.
bool isCloningFiler(const AcDbDwgFiler* filer);

// The name of a symbol-table record (a block, layer, text style); "" for a
// null id or one that cannot be opened.
std::string nameOf(AcDbObjectId id);
// A block definition that can be opened.
bool blockDefinitionExists(AcDbObjectId id);
// The dimension scale of the object's drawing, else the working drawing's,
// else 1: symbols and breaks are sized by it.
double dimscaleOf(const AcDbObject& object);
// The point of segment AB nearest P (A for a segment of no length).
AcGePoint3d closestOnSegment(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& p);

}  // namespace qs::elec

class oneLineDevice : public AcDbEntity {
  QS_RX_DECLARE_MEMBERS(oneLineDevice)
 public:
  static constexpr Adesk::Int32 kObjectVersion = 4;
  // The quarter turn the one-line geometry has always used.
  static constexpr double kQuarterTurn = 1.570796325;

  oneLineDevice() = default;
  oneLineDevice(const std::string& table, std::int32_t index);

  // --- the project-database row ------------------------------------------------
  // Table name without its "tbl" prefix: "Panel", "PanelInstance", "Circuit"
  // or "EquL".
  const std::string& tableName() const;
  std::int32_t rowIndex() const;
  // For "Panel" the row's iPanelType (-2 when the row cannot be read), for
  // "EquL" -1, for "PanelInstance" 11, otherwise -2.
  std::int32_t deviceType() const;
  void setDatabaseLink(const std::string& table, std::int32_t index);

  // --- feeders -------------------------------------------------------------------
  AcDbObjectId feed1() const;
  AcDbObjectId feed2() const;
  void setFeed1(AcDbObjectId id);
  void setFeed2(AcDbObjectId id);
  // Nulls feed1 when it is the id, else feed2 when it is.
  void clearFeed(AcDbObjectId id);
  // 1 for feed1, 2 for feed2, else 0.
  int feedSlot(AcDbObjectId id) const;
  const std::vector<AcDbObjectId>& connections() const;
  // No id is listed twice.
  void addConnection(AcDbObjectId id);
  bool removeConnection(AcDbObjectId id);

  // --- text settings the labels use -------------------------------------------
  AcDbObjectId textStyle() const;
  AcDbObjectId textLayer() const;
  double textScale() const;
  void setTextStyle(AcDbObjectId id);
  void setTextLayer(AcDbObjectId id);
  void setTextScale(double scale);
  AcDbObjectId leaderLayer() const;
  const std::string& leaderStyleName() const;
  double leaderSize() const;
  void setLeaderSettings(AcDbObjectId layer, const std::string& name, double size);
  int labelCount() const;
  qs::elec::LabelList& labels();
  const qs::elec::LabelList& labels() const;

  // --- connection points ---------------------------------------------------------
  // Where the feeder of circuit 1 or 2 ends; the origin for a bare device.
  virtual AcGePoint3d inPoint(int circuit = 1) const;
  // The same for the circuit that feeder supplies.
  AcGePoint3d inPointFor(AcDbObjectId feeder) const;
  // Where leaving feeders start.
  virtual AcGePoint3d outPoint() const;
  // "SIDE", "ABOVE" or "BELOW".
  virtual std::string inDirection(int circuit = 1) const;
  std::string inDirectionFor(AcDbObjectId feeder) const;
  virtual std::string outDirection() const;
  // The word when it is one of the three, else "SIDE".
  static std::string normalizeDirection(const std::string& word);
  virtual double inAngle() const;
  virtual double outAngle() const;
  virtual void setBlockScale(double scale);

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 protected:
  bool subWorldDraw(AcGiWorldDraw* wd) const override;
  Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus subGetTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& copy) const override;
  Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                     AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
  Acad::ErrorStatus subGetStretchPoints(AcGePoint3dArray& stretchPoints) const override;
  Acad::ErrorStatus subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
  Acad::ErrorStatus subGetGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
  void subList() const override;

  // The grips the device itself owns (its labels' ones); derived classes
  // number theirs after these.
  int baseGripCount() const;

  // Where the device's feeders end, taken before an edit; dragFeeders then
  // moves each feeder end by how far its point moved. Feeders that move
  // along with the device in the same edit (those the last selection
  // holds) are left to move themselves.
  struct FeederPoints {
    AcGePoint3d in1, in2, out;
  };
  FeederPoints feederPoints() const;
  void dragFeeders(const FeederPoints& before, bool skipSelected) const;

 private:
  std::string tableName_;
  std::int32_t rowIndex_ = 0;
  std::int32_t deviceType_ = -2;
  AcDbObjectId feed1_;
  AcDbObjectId feed2_;
  std::vector<AcDbObjectId> connections_;
  AcDbObjectId textStyle_;
  AcDbObjectId textLayer_;
  double textScale_ = 0.0;
  AcDbObjectId leaderLayer_;
  std::string leaderStyleName_;
  double leaderSize_ = 0.0;
  qs::elec::LabelList labels_;
};

// A device drawn as a block symbol that it owns.
class oneLineBlock : public oneLineDevice {
  QS_RX_DECLARE_MEMBERS(oneLineBlock)
 public:
  static constexpr Adesk::Int32 kObjectVersion = 4;

  oneLineBlock() = default;
  // The symbol at the point, uniformly scaled by the drawing's DIMSCALE.
  oneLineBlock(const AcGePoint3d& position, AcDbObjectId block);

  const AcDbBlockReference& symbol() const;
  // The symbol's block, insertion point, rotation, scale and normal.
  void setSymbol(const AcDbBlockReference& placed);
  double symbolScale() const;
  void setSymbolScale(double scale);

  AcGePoint3d inPoint(int circuit = 1) const override;
  AcGePoint3d outPoint() const override;
  std::string inDirection(int circuit = 1) const override;
  std::string outDirection() const override;
  // X = scale x symbolScale (the sign of the present X kept), Y = Z = |X|.
  void setBlockScale(double scale) override;

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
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
  Acad::ErrorStatus subIntersectWith(const AcDbEntity* other, AcDb::Intersect type, const AcGePlane& projPlane,
                                     AcGePoint3dArray& points, Adesk::GsMarker thisMarker,
                                     Adesk::GsMarker otherMarker) const override;
  Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
  void subList() const override;

 private:
  // The in-anchor of circuit 1 or 2: "IN1" (else "IN"), "IN2".
  bool inAnchor(int circuit, AcGePoint3d& point, std::string* text) const;

  AcDbBlockReference symbol_;
  double symbolScale_ = 1.0;
};

#include "oneline/oneline_panel.h"
#include "oneline/oneline_connection.h"
