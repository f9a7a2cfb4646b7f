// A piece of distribution equipment on the one-line diagram: a rectangle
// with an optional bus, up to four block symbols on that bus and an
// optional bump on its top or bottom edge.
//
// The four symbols are block references the panel owns outright: they are
// never in a block table record; the panel files, transforms, draws and
// deletes them.
#pragma once

// Included through oneline_entities.h.

class oneLinePanel : public oneLineDevice {
  QS_RX_DECLARE_MEMBERS(oneLinePanel)
 public:
  static constexpr Adesk::Int32 kObjectVersion = 4;
  enum BumpSide : std::int32_t { kNoBump = -1, kBumpTop = 0, kBumpBottom = 1 };
  enum Slot { kTop = 0, kBottom = 1, kMainBreaker = 2, kMeter = 3 };

  // Corners (-1, 1) and (1, -1), no blocks, inset limit 0, scale 1.
  oneLinePanel();
  oneLinePanel(const AcGePoint3d& a, const AcGePoint3d& b, AcDbObjectId topBlock, AcDbObjectId bottomBlock,
               AcDbObjectId mainBreakerBlock, bool verticalMainBreakerAllowed, double busInsetLimit, double scale,
               bool hasBus, bool busStartsAtTop);
  ~oneLinePanel() override;

  // --- outline -------------------------------------------------------------------
  AcGePoint3d cornerTopLeft() const;
  AcGePoint3d cornerTopRight() const;
  AcGePoint3d cornerBottomRight() const;
  AcGePoint3d cornerBottomLeft() const;
  // The rectangle from its upper-left and lower-right corners; the bus and
  // the blocks stay where they are.
  void setCorners(const AcGePoint3d& upperLeft, const AcGePoint3d& lowerRight);

  // --- bus -----------------------------------------------------------------------
  bool hasBus() const;
  void showBus();
  void hideBus();
  AcGePoint3d busStart() const;
  AcGePoint3d busEnd() const;
  bool verticalMainBreaker() const;
  AcGePoint3d horizontalBusStart() const;
  AcGePoint3d horizontalBusEnd() const;
  double busInsetLimit() const;
  void setBusStart(const AcGePoint3d& p);
  void setBusEnd(const AcGePoint3d& p);
  void setVerticalBusTop(const AcGePoint3d& p);
  void setVerticalMainBreaker(bool on);
  // The top block's "IN" anchor, or busStart without a top block.
  AcGePoint3d busTopPoint() const;
  // busEnd without a bottom block or with a vertical main breaker, else the
  // bottom block's "IN" anchor.
  AcGePoint3d busBottomPoint() const;

  // The bus as a whole, as a bus jig answers it: its ends and, with a
  // vertical main breaker, the horizontal bus; the blocks follow.
  void setBusGeometry(const AcGePoint3d& start, const AcGePoint3d& end, bool verticalMainBreaker,
                      const AcGePoint3d& horizontalStart, const AcGePoint3d& horizontalEnd);

  struct BusPoints {
    AcGePoint3d start;
    bool topFlipped = false;
    AcGePoint3d topIn;
    AcGePoint3d end;
    bool bottomFlipped = false;
    bool hasMainBreaker = false;
    AcGePoint3d mainBreaker;
    bool mainBreakerFlipped = false;
    bool hasMeter = false;
    AcGePoint3d meter;
    bool meterFlipped = false;
    bool verticalMainBreaker = false;
    AcGePoint3d horizontalStart;  // only with a vertical main breaker
    AcGePoint3d horizontalEnd;
  };
  // False without a bus.
  bool getBusPoints(BusPoints& out) const;

  // --- blocks --------------------------------------------------------------------
  // The reference in a slot; null when empty.
  const AcDbBlockReference* block(Slot slot) const;
  // Replace the block of the top or bottom slot (null removes it) and
  // re-place it; false when the slot already shows that block.
  bool setTopBlock(AcDbObjectId block);
  bool setBottomBlock(AcDbObjectId block);
  bool setMainBreakerBlock(AcDbObjectId block, double busInset);
  bool setMeterBlock(AcDbObjectId block);
  void removeMeter();
  void setMainBreakerPoint(const AcGePoint3d& p, bool flip);
  void setMeterPoint(const AcGePoint3d& p, bool flip);
  // Mirrors the slot's block when it is not already in that state.
  void setBlockFlipped(Slot slot, bool flipped);
  std::string meterBlockName() const;
  std::string meterLayerName() const;
  void setBlockScale(double scale) override;

  // --- layers (null: the entity's own) ---------------------------------------------
  AcDbObjectId busLayer() const;
  AcDbObjectId blockLayer(Slot slot) const;
  AcDbObjectId reservedLayer() const;
  void setBusLayer(AcDbObjectId id);
  void setTopBlockLayer(AcDbObjectId id);
  void setBottomBlockLayer(AcDbObjectId id);
  void setMainBreakerLayer(AcDbObjectId id);
  void setMeterLayer(AcDbObjectId id);
  void setReservedLayer(AcDbObjectId id);

  // --- bump ------------------------------------------------------------------------
  // P and Q opposite corners, side kBumpTop or kBumpBottom; anything else,
  // or P and Q one above the other, removes the bump.
  void setBump(const AcGePoint3d& p, const AcGePoint3d& q, std::int32_t side);
  bool hasBump() const;
  std::int32_t bumpSide() const;
  // bumpPoint1 (small X, large Y) and bumpPoint2 (large X, small Y); false
  // when they do not differ.
  bool getBump(AcGePoint3d& p1, AcGePoint3d& p2) const;
  // bumpPoint1..4.
  AcGePoint3d bumpPoint(int n) const;

  // --- connection points -------------------------------------------------------------
  AcGePoint3d inPoint(int circuit = 1) const override;
  AcGePoint3d outPoint() const override;
  double inAngle() const override;
  double outAngle() const override;

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus audit(AcDbAuditInfo* info) override;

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
  enum class Grip;
  struct GripRef {
    Grip kind;
    int index;
  };
  std::vector<GripRef> gripList(AcGePoint3dArray* points) const;
  void moveEdge(int edge, const AcGeVector3d& offset);
  void moveBump(const GripRef& grip, const AcGeVector3d& offset);

  void construct(const AcGePoint3d& a, const AcGePoint3d& b, AcDbObjectId top, AcDbObjectId bottom,
                 AcDbObjectId mainBreaker, bool verticalAllowed, double insetLimit, double scale, bool hasBus,
                 bool busStartsAtTop);
  // A new reference of BLOCK in the slot; false when it already shows it.
  bool replaceBlock(Slot slot, AcDbObjectId block);
  void placeTopBlock();
  void placeBottomBlock();
  // Brings the main breaker and the meter back onto the bus, turned along it.
  void reseatOnBus(AcDbBlockReference* ref) const;
  void reseatBusBlocks();
  static void mirrorBlock(AcDbBlockReference& ref);
  void clearBump();
  // The plain lines the panel shows: outline, then bus pieces.
  struct Lines {
    std::vector<std::vector<AcGePoint3d>> outline;
    std::vector<std::vector<AcGePoint3d>> bus;
  };
  Lines lines() const;
  AcDbObjectId layerOrOwn(AcDbObjectId id) const;

  // TR, TL, BL, BR: the order the corners are filed and gripped in.
  AcGePoint3d corners_[4];
  AcGePoint3d bump_[4];  // bumpPoint1..4
  bool hasBus_ = true;
  std::int32_t bumpSide_ = kNoBump;
  AcGePoint3d busStart_;
  AcGePoint3d busEnd_;
  bool verticalMainBreaker_ = false;
  AcGePoint3d horizontalBusStart_;
  AcGePoint3d horizontalBusEnd_;
  double busInsetLimit_ = 0.0;
  std::unique_ptr<AcDbBlockReference> blocks_[4];
  AcDbObjectId blockLayers_[4];
  AcDbObjectId reservedLayer_;
  AcDbObjectId busLayer_;
  Adesk::Int32 version_ = kObjectVersion;
};
