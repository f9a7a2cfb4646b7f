#include "probe.h"

namespace qs::gi::test {

QS_RX_DEFINE_MEMBERS(ProbeEntity, AcDbEntity, "QS_TEST_PROBE", nullptr)
QS_RX_DEFINE_MEMBERS(NestEntity, AcDbEntity, "QS_TEST_NEST", nullptr)

bool ProbeEntity::subWorldDraw(AcGiWorldDraw* wd) const {
  if (script) script(wd);
  return true;
}

bool NestEntity::subWorldDraw(AcGiWorldDraw* wd) const {
  AcGiWorldGeometry& geo = wd->geometry();
  geo.pushModelTransform(xform);
  for (const AcDbEntity* child : children) geo.draw(child);
  geo.popModelTransform();
  return true;
}

Recorded& RecordingDraw::add(Recorded::Kind kind) {
  Recorded& r = prims.emplace_back();
  r.kind = kind;
  r.traits = traits();
  r.style = resolved();
  return r;
}

bool RecordingDraw::emitPolyline(std::span<const AcGePoint3d> points, bool closed) {
  Recorded& r = add(Recorded::Kind::Polyline);
  r.points.assign(points.begin(), points.end());
  r.closed = closed;
  return false;
}

bool RecordingDraw::emitPolygon(std::span<const AcGePoint3d> points, bool filled) {
  Recorded& r = add(Recorded::Kind::Polygon);
  r.points.assign(points.begin(), points.end());
  r.filled = filled;
  return false;
}

bool RecordingDraw::emitArc(const ArcPrim& arc) {
  add(Recorded::Kind::Arc).arc = arc;
  return false;
}

bool RecordingDraw::emitText(const TextPrim& text) {
  add(Recorded::Kind::Text).text = text;
  return false;
}

AcDbObjectId addLinetype(AcDbDatabase& db, const char* name, std::vector<double> dashes) {
  AcDbLinetypeTable* table = nullptr;
  if (db.getLinetypeTable(table, AcDb::kForWrite) != Acad::eOk) return {};
  auto* record = new AcDbLinetypeTableRecord;
  record->setName(name);
  record->setDashes(std::move(dashes));
  AcDbObjectId id;
  if (table->add(id, record) != Acad::eOk) delete record;
  else record->close();
  table->close();
  return id;
}

AcDbObjectId addLayer(AcDbDatabase& db, const LayerSpec& spec) {
  AcDbLayerTable* table = nullptr;
  if (db.getLayerTable(table, AcDb::kForWrite) != Acad::eOk) return {};
  auto* record = new AcDbLayerTableRecord;
  record->setName(spec.name);
  record->setColor(AcCmColor::fromIndex(spec.color));
  record->setIsOff(spec.off);
  record->setIsFrozen(spec.frozen);
  record->setLineWeight(spec.lineWeight);
  record->setLinetypeObjectId(spec.linetype.isNull() ? db.continuousLinetype() : spec.linetype);
  AcDbObjectId id;
  if (table->add(id, record) != Acad::eOk) delete record;
  else record->close();
  table->close();
  return id;
}

AcDbObjectId addToModelSpace(AcDbDatabase& db, AcDbEntity* entity) {
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, db.modelSpaceId(), AcDb::kForWrite) != Acad::eOk) return {};
  AcDbObjectId id;
  if (space->appendAcDbEntity(id, entity) == Acad::eOk) entity->close();
  space->close();
  return id;
}

void drawId(DrawContext& draw, AcDbObjectId id) {
  AcDbEntity* entity = nullptr;
  if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) return;
  draw.draw(entity);
  entity->close();
}

}  // namespace qs::gi::test

// Entity listings print through acutPrintf, which the editor provides; these
// tests do not link the editor, so a silent one stands in unless a real one
// is linked.
extern "C" __attribute__((weak)) int acutPrintf(const char*, ...) { return 0; }
