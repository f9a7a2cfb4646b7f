// Test entities and a recording listener shared by the render tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/db_database.h"
#include "gi/draw_context.h"

namespace qs::gi::test {

// Draws whatever its script says.
class ProbeEntity : public AcDbEntity {
  QS_RX_DECLARE_MEMBERS(ProbeEntity)
 public:
  ProbeEntity() = default;
  explicit ProbeEntity(std::function<void(AcGiWorldDraw*)> s) : script(std::move(s)) {}
  std::function<void(AcGiWorldDraw*)> script;

 protected:
  bool subWorldDraw(AcGiWorldDraw* wd) const override;
};

// Draws other entities under a transform, as a block reference draws its
// block. The children are not owned (a nest may list itself).
class NestEntity : public AcDbEntity {
  QS_RX_DECLARE_MEMBERS(NestEntity)
 public:
  AcGeMatrix3d xform = AcGeMatrix3d::kIdentity;
  std::vector<const AcDbEntity*> children;

 protected:
  bool subWorldDraw(AcGiWorldDraw* wd) const override;
};

// One primitive as a listener received it.
struct Recorded {
  enum class Kind { Polyline, Polygon, Arc, Text };
  Kind kind = Kind::Polyline;
  std::vector<AcGePoint3d> points;
  bool closed = false;
  bool filled = false;
  ArcPrim arc;
  TextPrim text;
  DrawTraits traits;
  ResolvedStyle style;
};

class RecordingDraw : public DrawContext {
 public:
  using DrawContext::DrawContext;
  std::vector<Recorded> prims;

 protected:
  bool emitPolyline(std::span<const AcGePoint3d> points, bool closed) override;
  bool emitPolygon(std::span<const AcGePoint3d> points, bool filled) override;
  bool emitArc(const ArcPrim& arc) override;
  bool emitText(const TextPrim& text) override;

 private:
  Recorded& add(Recorded::Kind kind);
};

// Database set-up.
AcDbObjectId addLinetype(AcDbDatabase& db, const char* name, std::vector<double> dashes);
struct LayerSpec {
  const char* name = "L";
  int color = 7;
  bool off = false;
  bool frozen = false;
  AcDb::LineWeight lineWeight = AcDb::kLnWtByLwDefault;
  AcDbObjectId linetype;
};
AcDbObjectId addLayer(AcDbDatabase& db, const LayerSpec& spec);
// Appends to model space and closes the entity.
AcDbObjectId addToModelSpace(AcDbDatabase& db, AcDbEntity* entity);

// Draws a resident entity (opened for read) into the listener.
void drawId(DrawContext& draw, AcDbObjectId id);

}  // namespace qs::gi::test
