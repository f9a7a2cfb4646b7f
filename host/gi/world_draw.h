// World drawing: the one description of an entity's appearance. An entity
// draws itself into an AcGiWorldDraw; what listens decides what the drawing
// becomes — a picture (renderer), extents, proxy graphics in a drawing file,
// plain entities (explode for export), or hit tests for selection.
#pragma once

#include <cstdint>
#include <string>

#include "db/db_arrays.h"
#include "db/db_objectid.h"

class AcDbEntity;

enum AcGiArcType { kAcGiArcSimple = 0, kAcGiArcSector = 1, kAcGiArcChord = 2 };
enum AcGiFillType { kAcGiFillAlways = 1, kAcGiFillNever = 2 };
enum AcGiRegenType { kAcGiStandardDisplay = 2, kAcGiHideOrShadeCommand = 3, kAcGiForExplode = 5, kAcGiSaveWorldDrawForProxy = 6 };

// The properties of what is drawn next. Drawing starts with the entity's own
// properties; an entity may switch them for parts of itself.
class AcGiSubEntityTraits {
 public:
  virtual ~AcGiSubEntityTraits() = default;
  virtual void setColor(Adesk::UInt16 colorIndex) = 0;
  virtual void setTrueColor(const AcCmColor& color) = 0;
  virtual void setLayer(const AcDbObjectId& layerId) = 0;
  virtual void setLineType(const AcDbObjectId& linetypeId) = 0;
  virtual void setSelectionMarker(Adesk::LongPtr marker) = 0;
  virtual void setFillType(AcGiFillType type) = 0;
  virtual void setLineWeight(AcDb::LineWeight weight) = 0;
  virtual void setLineTypeScale(double scale) = 0;
  virtual Adesk::UInt16 color() const = 0;
  virtual AcCmColor trueColor() const = 0;
  virtual AcDbObjectId layerId() const = 0;
  virtual AcDbObjectId lineTypeId() const = 0;
  virtual AcGiFillType fillType() const = 0;
  virtual AcDb::LineWeight lineWeight() const = 0;
  virtual double lineTypeScale() const = 0;
  virtual Adesk::LongPtr selectionMarker() const = 0;
};

// A text style as world drawing needs it: the stroke font draws every style;
// width factor and oblique angle shape it.
struct AcGiTextStyle {
  double textSize = 0.0;
  double xScale = 1.0;
  double obliquingAngle = 0.0;
  // The face a real-font rendering should use (empty: the default one); the
  // stroke font draws bold heavier and italic slanted.
  std::string typeface;
  bool bold = false;
  bool italic = false;
  double trackingPercent = 1.0;  // advances spread by this factor
};

class AcGiWorldGeometry {
 public:
  virtual ~AcGiWorldGeometry() = default;
  // Each returns true when the caller should stop drawing (the listener has
  // seen enough, e.g. a hit test that already hit).
  virtual bool polyline(Adesk::UInt32 count, const AcGePoint3d* points, const AcGeVector3d* normal = nullptr,
                        Adesk::LongPtr subEntMarker = -1) = 0;
  virtual bool polygon(Adesk::UInt32 count, const AcGePoint3d* points) = 0;
  virtual bool circle(const AcGePoint3d& center, double radius, const AcGeVector3d& normal) = 0;
  // An arc about center in the plane of normal, from the direction
  // startVector, sweeping counterclockwise (about normal) by sweepAngle.
  virtual bool circularArc(const AcGePoint3d& center, double radius, const AcGeVector3d& normal,
                           const AcGeVector3d& startVector, double sweepAngle,
                           AcGiArcType arcType = kAcGiArcSimple) = 0;
  // A single line of text at position, running along direction in the plane
  // of normal; the string is drawn with the stroke font, no inline codes.
  virtual bool text(const AcGePoint3d& position, const AcGeVector3d& normal, const AcGeVector3d& direction,
                    double height, double width, double oblique, const char* string) = 0;
  // The same in a text style (face, weight, tracking); listeners that know
  // no faces draw it as the plain call would.
  virtual bool text(const AcGePoint3d& position, const AcGeVector3d& normal, const AcGeVector3d& direction,
                    const char* string, Adesk::Int32 /*length*/, Adesk::Boolean /*raw*/, const AcGiTextStyle& style) {
    return text(position, normal, direction, style.textSize, style.xScale, style.obliquingAngle, string);
  }
  // Lines without end: an xline through both points, a ray from base
  // through the other point. What draws a picture clips them to what it
  // shows; they have no extents. Listeners that ignore them draw nothing.
  virtual bool xline(const AcGePoint3d& /*first*/, const AcGePoint3d& /*second*/) { return false; }
  virtual bool ray(const AcGePoint3d& /*base*/, const AcGePoint3d& /*through*/) { return false; }
  // Draws another entity (a member owned by value, a block's entity) through
  // this same listener, under the current model transform.
  virtual bool draw(const AcDbEntity* entity) = 0;
  // A transform applied to everything drawn until the matching pop (block
  // references draw their block's entities under their block transform).
  virtual bool pushModelTransform(const AcGeMatrix3d& xform) = 0;
  virtual bool popModelTransform() = 0;
  virtual AcGeMatrix3d modelTransform() const = 0;
};

class AcGiWorldDraw {
 public:
  virtual ~AcGiWorldDraw() = default;
  virtual AcGiWorldGeometry& geometry() const = 0;
  virtual AcGiWorldGeometry& rawGeometry() const { return geometry(); }
  virtual AcGiSubEntityTraits& subEntityTraits() const = 0;
  virtual AcGiRegenType regenType() const = 0;
  virtual bool isDragging() const { return false; }
  // Curves are drawn as polylines whose chords deviate at most this much.
  virtual double deviation() const { return 0.0; }
  // The database being drawn (for DIMSCALE and the like); may be null.
  virtual AcDbDatabase* database() const = 0;
};
