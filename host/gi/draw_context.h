// The host's world-draw listener. Entities draw themselves into it; it keeps
// the model-transform stack and the traits of what is drawn, resolves
// ByLayer and ByBlock, divides curves by the deviation, lays out text with the
// stroke font, and hands the result to its subclass as plain primitives in
// world coordinates. Every consumer of world drawing (picture, extents,
// paths, explode, proxy graphics) is a subclass that only says what to do
// with those primitives.
#pragma once

#include <array>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "db/db_entity.h"
#include "gi/canvas.h"

namespace qs::gi {

// The traits of what is drawn next, with ByBlock values already taken from
// the enclosing entity (a block reference) and entities on layer "0" inside a
// block taking the block reference's layer. ByLayer is left as it is; the
// top-level entity's ByBlock values stay ByBlock.
struct DrawTraits {
  AcCmColor color = AcCmColor::byLayer();
  AcDbObjectId layerId;
  AcDbObjectId linetypeId;  // null: by layer
  AcDb::LineWeight lineWeight = AcDb::kLnWtByLayer;
  double linetypeScale = 1.0;
  AcGiFillType fillType = kAcGiFillNever;
  Adesk::LongPtr marker = -1;
};

// How a primitive finally looks: ByLayer resolved against the layer record,
// a ByBlock that reached the top level as colour 7, continuous, default weight.
struct ResolvedStyle {
  Style style;          // colour, lineweight, dashes in world units
  int colorIndex = 7;   // the palette index, or -1 for a true colour
  bool hidden = false;  // the layer is off or frozen
};

// A circle or an arc in world coordinates: from startVector (a unit vector
// in the plane) counterclockwise about normal by sweep (0 < sweep <= 2 pi).
struct ArcPrim {
  AcGePoint3d center;
  double radius = 0.0;
  AcGeVector3d normal = AcGeVector3d::kZAxis;
  AcGeVector3d startVector = AcGeVector3d::kXAxis;
  double sweep = 0.0;
  bool full = false;  // drawn through circle(), not circularArc()
};

// One line of text. The strokes and the box (top-left, top-right,
// bottom-right, bottom-left along the text) are in world coordinates. When the
// model transform distorts (non-uniform scale or shear), only the strokes and
// box describe the text: similar is false and the placement values are those
// before the transform.
struct TextPrim {
  AcGePoint3d position;
  AcGeVector3d normal = AcGeVector3d::kZAxis;
  AcGeVector3d direction = AcGeVector3d::kXAxis;  // unit
  double height = 1.0;
  double widthFactor = 1.0;
  double oblique = 0.0;
  double tracking = 1.0;
  // The face asked for (empty: the default); the strokes show bold and
  // italic already.
  std::string typeface;
  bool bold = false;
  bool italic = false;
  std::string text;
  std::vector<std::vector<AcGePoint3d>> strokes;
  std::array<AcGePoint3d, 4> box{};
  bool similar = true;
};

class DrawContext : public AcGiWorldDraw, public AcGiWorldGeometry, public AcGiSubEntityTraits {
 public:
  // Nested drawing deeper than this is cut off (a block that, through other
  // blocks, contains itself is already stopped at its second appearance).
  static constexpr int kMaxDepth = 64;

  // db may be null: it is then taken from the first entity drawn.
  explicit DrawContext(AcDbDatabase* db = nullptr, AcGiRegenType regen = kAcGiStandardDisplay);
  ~DrawContext() override;
  DrawContext(const DrawContext&) = delete;
  DrawContext& operator=(const DrawContext&) = delete;

  // The largest chord error of divided curves, in world units. Zero (the
  // default) divides every curve relative to its radius instead, by the
  // relative deviation (by default fine enough for intersections).
  void setDeviation(double deviation) { deviation_ = deviation; }
  void setRelativeDeviation(double fraction) { relativeDeviation_ = fraction; }
  // Leaves out what lies on layers that are off or frozen.
  void setSkipHiddenLayers(bool skip) { skipHidden_ = skip; }

  // --- AcGiWorldDraw --------------------------------------------------------------
  AcGiWorldGeometry& geometry() const override;
  AcGiSubEntityTraits& subEntityTraits() const override;
  AcGiRegenType regenType() const override { return regen_; }
  double deviation() const override { return deviation_; }
  AcDbDatabase* database() const override { return db_; }

  // --- AcGiWorldGeometry ----------------------------------------------------------
  bool polyline(Adesk::UInt32 count, const AcGePoint3d* points, const AcGeVector3d* normal = nullptr,
                Adesk::LongPtr subEntMarker = -1) override;
  bool polygon(Adesk::UInt32 count, const AcGePoint3d* points) override;
  bool circle(const AcGePoint3d& center, double radius, const AcGeVector3d& normal) override;
  bool circularArc(const AcGePoint3d& center, double radius, const AcGeVector3d& normal,
                   const AcGeVector3d& startVector, double sweepAngle,
                   AcGiArcType arcType = kAcGiArcSimple) override;
  bool text(const AcGePoint3d& position, const AcGeVector3d& normal, const AcGeVector3d& direction,
            double height, double width, double oblique, const char* string) override;
  bool text(const AcGePoint3d& position, const AcGeVector3d& normal, const AcGeVector3d& direction,
            const char* string, Adesk::Int32 length, Adesk::Boolean raw, const AcGiTextStyle& style) override;
  bool xline(const AcGePoint3d& first, const AcGePoint3d& second) override;
  bool ray(const AcGePoint3d& base, const AcGePoint3d& through) override;
  // A ray or an xline through two points in the current transform.
  bool infinite(const AcGePoint3d& base, const AcGePoint3d& through, bool ray);
  // Draws the entity with its own traits (ByBlock ones taken from what is
  // being drawn now) and restores the traits and the transform stack after.
  // The entry point for drawing a top-level entity too.
  bool draw(const AcDbEntity* entity) override;
  bool pushModelTransform(const AcGeMatrix3d& xform) override;
  bool popModelTransform() override;
  AcGeMatrix3d modelTransform() const override;

  // --- AcGiSubEntityTraits --------------------------------------------------------
  void setColor(Adesk::UInt16 colorIndex) override;
  void setTrueColor(const AcCmColor& color) override;
  void setLayer(const AcDbObjectId& layerId) override;
  void setLineType(const AcDbObjectId& linetypeId) override;
  void setSelectionMarker(Adesk::LongPtr marker) override;
  void setFillType(AcGiFillType type) override;
  void setLineWeight(AcDb::LineWeight weight) override;
  void setLineTypeScale(double scale) override;
  Adesk::UInt16 color() const override;
  AcCmColor trueColor() const override;
  AcDbObjectId layerId() const override;
  AcDbObjectId lineTypeId() const override;
  AcGiFillType fillType() const override;
  AcDb::LineWeight lineWeight() const override;
  double lineTypeScale() const override;
  Adesk::LongPtr selectionMarker() const override;

  // Entities being drawn, outermost first (empty between top-level draws).
  int depth() const { return static_cast<int>(frames_.size()); }

 protected:
  // The primitives, in world coordinates. Each returns true to stop drawing.
  virtual bool emitPolyline(std::span<const AcGePoint3d> points, bool closed) = 0;
  // Default: the outline, as a closed polyline.
  virtual bool emitPolygon(std::span<const AcGePoint3d> points, bool filled);
  // Default: divided into a polyline.
  virtual bool emitArc(const ArcPrim& arc);
  // Default: every stroke as a polyline.
  virtual bool emitText(const TextPrim& text);
  // A line without end (both ways, or from base along direction when ray),
  // in world coordinates. Default: nothing, as it has no extents.
  virtual bool emitInfinite(const AcGePoint3d& base, const AcGeVector3d& direction, bool ray);

  // The traits of what is drawn now (see DrawTraits) and their resolution.
  const DrawTraits& traits() const;
  const ResolvedStyle& resolved() const;
  // The arc divided into points along it (first and last on its ends). An
  // arc that a transform of this stretch will still map is divided finer by
  // that factor, so that the chord error stays within the deviation.
  std::vector<AcGePoint3d> divide(const ArcPrim& arc, double stretch = 1.0) const;
  // The layer's position in the layer table, -1 when not there; the same
  // for linetypes.
  int layerIndex(AcDbObjectId id) const;
  int linetypeIndex(AcDbObjectId id) const;

 private:
  struct Frame {
    const AcDbEntity* entity = nullptr;
    DrawTraits raw;        // as the entity or its sub-entity calls set them
    DrawTraits effective;  // raw with ByBlock values inherited
  };
  struct LayerInfo {
    AcCmColor color = AcCmColor::fromIndex(7);
    AcDbObjectId linetypeId;
    AcDb::LineWeight lineWeight = AcDb::kLnWtByLwDefault;
    bool hidden = false;
  };

  Frame* top();
  const Frame* top() const;
  void traitsChanged();
  void computeEffective(size_t index);
  const LayerInfo& layerInfo(AcDbObjectId id) const;
  const std::vector<double>& linetypeDashes(AcDbObjectId id) const;
  bool skipped() const { return skipHidden_ && resolved().hidden; }
  bool stopIf(bool stop);
  bool drawArc(const ArcPrim& local);

  AcDbDatabase* db_;
  AcGiRegenType regen_;
  double deviation_ = 0.0;
  double relativeDeviation_ = 1e-6;
  bool skipHidden_ = false;
  bool stopped_ = false;
  std::vector<Frame> frames_;
  DrawTraits outside_;  // traits for primitives drawn outside any entity
  std::vector<AcGeMatrix3d> xforms_;  // composed, innermost last
  mutable bool resolvedValid_ = false;
  mutable ResolvedStyle resolved_;
  mutable std::map<AcDbObjectId, LayerInfo> layers_;
  mutable std::map<AcDbObjectId, std::vector<double>> linetypes_;
};

}  // namespace qs::gi
