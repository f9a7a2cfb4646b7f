// A feeder of the one-line diagram: an open polyline of straight segments
// from an upstream device to a downstream device, with end symbols, feeder
// blocks and wire breaks along it, and the database identity of its circuit
// and of both ends.
//
// The feeder owns every symbol it shows (block references never added to a
// block table record) and files them inside its own record.
#pragma once

// Included through oneline_entities.h.

namespace qs::elec {

// The default route between an upstream point P0 leaving at angle a0 and a
// downstream point P1 entered at angle a1: one bend when the two directions
// meet near the points, else two bends through the middle. Without a
// downstream end (hasDownstream false) a short stub of the given length.
std::vector<AcGePoint3d> defaultRoute(const AcGePoint3d& p0, double a0, bool hasDownstream, const AcGePoint3d& p1,
                                      double a1, double stubLength);

}  // namespace qs::elec

class oneLineConnection : public AcDbEntity {
  QS_RX_DECLARE_MEMBERS(oneLineConnection)
 public:
  static constexpr Adesk::Int32 kObjectVersion = 12;

  // A symbol along the feeder (feeder block, wire break or automatic break).
  struct Item {
    std::unique_ptr<AcDbBlockReference> block;
    std::int32_t segment = 0;
    double distance = 0.0;  // of the insertion point from the segment's start vertex
    std::string type;
    AcDbObjectId layer;
    bool flag = true;
    std::string text;
    double value = 0.0;
  };
  enum class ItemList { FeederItems, WireBreaks, AutoBreaks };

  oneLineConnection();
  ~oneLineConnection() override;

  // --- geometry ---------------------------------------------------------------------
  const std::vector<AcGePoint3d>& vertices() const;
  // Replaces every vertex, then re-seats the symbols.
  void setVertices(const std::vector<AcGePoint3d>& points);
  // Replace the first (last) vertex; the neighbour keeps the end segment's
  // direction (takes the new X when it is vertical, else the new Y).
  void setStartPoint(const AcGePoint3d& p);
  void setEndPoint(const AcGePoint3d& p);
  void moveStartBy(const AcGeVector3d& offset);
  void moveEndBy(const AcGeVector3d& offset);
  // The polyline's point nearest to P and its segment; false without vertices.
  bool nearestPoint(const AcGePoint3d& p, AcGePoint3d& nearest, int& segment) const;
  // Splits the segment nearest to P at its nearest point.
  bool insertVertexAt(const AcGePoint3d& p);
  // Adds a vertex on the end nearer to P (a copy of that end, which a grip
  // can then pull away).
  bool addVertexAtEnd(const AcGePoint3d& p);
  // Takes out the vertex nearest to P; two vertices always stay.
  bool removeVertexNear(const AcGePoint3d& p);
  // Shifts the segment across itself so that it passes through P.
  bool moveSegment(int segment, const AcGePoint3d& p);
  // The vertices with the cut points of every symbol inserted in order.
  std::vector<AcGePoint3d> verticesWithBreaks() const;

  // --- breaks and feeder blocks -----------------------------------------------------
  // A wire break at the projection of P, scaled by the drawing's DIMSCALE.
  bool insertWireBreak(const AcGePoint3d& p, AcDbObjectId block);
  // Deletes the wire break whose insertion point is nearest to P.
  bool removeWireBreak(const AcGePoint3d& p);
  bool insertAutoBreak(int segment, const AcGePoint3d& p, double scale, AcDbObjectId block);
  void removeAutoBreaks();
  // Inserts or replaces the feeder item of that type (a replaced item's
  // layer, text and value stay). Without a point it goes to its default place: "OCP" upstream, "DISCONNECT" and "ID"
  // downstream, others on the middle of the longest segment.
  bool setFeederItem(const std::string& type, AcDbObjectId block, double size, bool flip, const AcGePoint3d* at,
                     AcDbObjectId layer = AcDbObjectId());
  bool removeFeederItem(const std::string& type);
  // The item's text and value, which only the LISP layer reads.
  bool setFeederItemData(const std::string& type, const std::string& text, double value);
  const Item* feederItem(const std::string& type) const;
  bool flipFeederItem(const std::string& type);
  bool setFeederItemLocation(const std::string& type, const AcGePoint3d& p, bool flip);
  const std::vector<Item>& items(ItemList list) const;
  void setFeederItemLayer(int index, AcDbObjectId layer);
  void setFeederItemLayerByType(const std::string& type, AcDbObjectId layer);
  AcDbObjectId feederItemLayer() const;

  // --- end symbols --------------------------------------------------------------------
  // Null removes the symbol.
  void setStartBlock(AcDbObjectId block);
  void setEndBlock(AcDbObjectId block);
  const AcDbBlockReference* startBlock() const;
  const AcDbBlockReference* endBlock() const;
  void setStartBlockLayer(AcDbObjectId layer);
  void setEndBlockLayer(AcDbObjectId layer);

  // --- database identity and linked devices -----------------------------------------
  std::int32_t circuitIndex() const;
  void setCircuitIndex(std::int32_t index);
  AcDbObjectId upstreamDevice() const;
  AcDbObjectId downstreamDevice() const;
  const std::string& upstreamTable() const;
  std::int32_t upstreamIndex() const;
  const std::string& downstreamTable() const;
  std::int32_t downstreamIndex() const;
  std::int32_t downstreamConnection() const;
  // Links the end, copies the device's table and row and, when asked,
  // re-routes. The feeder must be in a drawing; the device must be closed.
  bool setUpstreamDevice(AcDbObjectId device, bool reroute);
  bool setDownstreamDevice(AcDbObjectId device, int slot, bool reroute);
  // A copied feeder has no device pointers (copies are not linked to the
  // originals' devices); its ends still carry the negated rows of the
  // devices it was copied with. An end without a device is linked again to
  // the device of that table and negated row whose connection point is
  // where the end is: the device copied along with it. True when an end
  // was linked.
  bool relinkCopiedEnds();
  // The default route between the linked devices; false without an
  // upstream device that can be opened.
  bool resetRoute();

  // --- text settings the labels use ---------------------------------------------------
  AcDbObjectId textStyle() const;
  AcDbObjectId textLayer() const;
  double textHeight() const;
  void setTextStyle(AcDbObjectId id);
  void setTextLayer(AcDbObjectId id);
  void setTextHeight(double height);
  AcDbObjectId leaderLayer() const;
  const std::string& leaderStyleName() const;
  double leaderSize() const;
  void setLeaderSettings(AcDbObjectId layer, const std::string& name, double size);
  bool textInLine() const;
  void setTextInLine(bool on);
  void doubleLabelWidth();
  int labelCount() const;

  double blockScale() const;
  void setBlockScale(double scale);
  double offsetDistance() const;
  void setOffsetDistance(double distance);

  // Which segment highlightSegment picked last (-1: none); display state only.
  void highlightSegment(int segment) const;
  int highlightedSegment() const { return highlightedSegment_; }

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus audit(AcDbAuditInfo* info) override;

 protected:
  bool subWorldDraw(AcGiWorldDraw* wd) const override;
  Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus subGetTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& copy) const override;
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
  Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
  void subList() const override;

 private:
  enum class Grip;
  struct GripRef {
    Grip kind;
    int index;
    int sub;
  };
  std::vector<GripRef> gripList(AcGePoint3dArray* points) const;

  // Start and end of a segment as the symbols see them: the start block's
  // "IN" on the first, the end block's "IN" on the last.
  void segmentEnds(int segment, AcGePoint3d& a, AcGePoint3d& b) const;
  void seat(Item& item) const;
  void reseatAll();
  void placeEndBlocks();
  // A segment's pieces once the symbols on it cut it.
  std::vector<std::pair<AcGePoint3d, AcGePoint3d>> drawnPieces() const;
  std::vector<Item>& list(ItemList which);
  std::unique_ptr<AcDbBlockReference> newSymbol(AcDbObjectId block, double scale) const;
  double drawingScale() const;
  AcDbObjectId layerOrOwn(AcDbObjectId id) const;

  // The label list's place in the record: the labels of this build are
  // kept by the label editor; a feeder carrying any stays a proxy.
  Acad::ErrorStatus writeLabels(AcDbDwgFiler* filer) const;
  Acad::ErrorStatus readLabels(AcDbDwgFiler* filer, Adesk::Int32 version);

  std::vector<AcGePoint3d> vertices_;
  AcDbObjectId textStyle_;
  AcDbObjectId textLayer_;
  double textHeight_ = 0.0;
  AcDbObjectId leaderLayer_;
  std::string leaderStyleName_;
  double leaderSize_ = 0.0;
  bool textInLine_ = false;
  AcDbObjectId upstreamDevice_;
  AcDbObjectId downstreamDevice_;
  std::vector<Item> feederItems_;
  std::unique_ptr<AcDbBlockReference> startBlock_;
  std::unique_ptr<AcDbBlockReference> endBlock_;
  std::vector<Item> wireBreaks_;
  std::vector<Item> autoBreaks_;
  AcDbObjectId startBlockLayer_;
  AcDbObjectId endBlockLayer_;
  AcDbObjectId feederItemLayer_;
  double blockScale_ = 1.0;
  std::int32_t circuitIndex_ = 0;
  double offsetDistance_ = 0.3;
  std::string upstreamTable_;
  std::int32_t upstreamIndex_ = 0;
  std::string downstreamTable_;
  std::int32_t downstreamIndex_ = 0;
  std::int32_t downstreamConnection_ = 0;
  mutable int highlightedSegment_ = -1;
};
