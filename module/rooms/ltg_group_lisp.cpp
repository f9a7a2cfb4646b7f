#include "rooms/ltg_group_lisp.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/doc_state.h"
#include "core/drawing_utils.h"
#include "core/lisp_framework.h"
#include "rooms/ltg_group_entity.h"
#include "rooms/outline_jig.h"
#include "rooms/outline_lisp_support.h"

namespace qs::elec {

namespace {

constexpr const char* kGroupDxfName = "QS_LTGGROUP";

constexpr OutlineStyleKeys kGroupStyleKeys{
    "LIGHTING GROUP LABEL",
    "LIGHTING GROUP OUTLINE",
    "LIGHTING GROUP LABEL",
    "LIGHTING GROUP LEADER",
    "\nCould not find LIGHTING GROUP LABELS text style.",
    "\nCould not find LIGHTING GROUP OUTLINES layer definition.",
    "\nCould not find LIGHTING GROUP LABELS layer definition.",
    "\nCould not find LIGHTING GROUP LEADER layer definition.",
};

// Whether model space already holds a lighting group with this index.
bool groupDrawn(std::int32_t index) {
  for (const AcDbObjectId& id : modelSpaceIds(nullptr, ltgGroup::desc())) {
    ltgGroup* group = nullptr;
    if (acdbOpenObject(group, id, AcDb::kForRead) != Acad::eOk) continue;
    const bool same = group->groupIndex() == index;
    group->close();
    if (same) return true;
  }
  return false;
}

}  // namespace

int drawLtgGroup() {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  std::int32_t index = 0;
  if (!readInt(c, index)) {
    acutPrintf("%s", "\nArgument was not an integer.");
    return kStatusWrongType;
  }
  bool closed = true;
  std::string arrowBlock;
  double arrowScale = 0.0;
  if (!readBool(c, closed) || !readString(c, arrowBlock) || !readReal(c, arrowScale)) return kStatusWrongType;
  OutlineStyle style;
  if (!lookUpOutlineStyle(kGroupStyleKeys, style)) return kStatusOk;

  ltgGroupJig jig(index, closed);
  applyOutlineStyle(jig.group(), style, arrowBlock, arrowScale);
  if (jig.run(c)) acedRetT();
  return kStatusOk;
}

int redrawLtgGroup() {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  std::int32_t index = 0;
  if (!readInt(c, index)) return kStatusWrongType;
  if (groupDrawn(index)) return kStatusOk;
  std::string arrowBlock;
  double arrowScale = 0.0;
  if (!readString(c, arrowBlock) || !readReal(c, arrowScale)) return kStatusWrongType;
  OutlineStyle style;
  if (!lookUpOutlineStyle(kGroupStyleKeys, style)) return kStatusOk;

  auto* group = new ltgGroup;
  group->setGroupIndex(index);
  group->reloadFromDatabase();
  applyOutlineStyle(*group, style, arrowBlock, arrowScale);
  group->buildDefaultLeader();
  AcDbObjectId id;
  if (!appendToModelSpaceAndClose(group, id)) delete group;
  return kStatusOk;
}

int findLtgGroup() { return findOutline<ltgGroup>(); }

int insertLtgGroupPoint() {
  acedRetNil();
  ads_point p1;
  ads_point p2;
  if (acedGetPoint(nullptr, "\nFirst fence point crossing lighting group boundary:", p1) != RTNORM) return kStatusOk;
  if (acedGetPoint(p1, "\nSecond fence point:", p2) != RTNORM) return kStatusOk;

  resbuf* fence = acutBuildList(RTPOINT, p1, RTPOINT, p2, 0);
  OutlineSelection selection;
  const bool any = selection.select("_F", fence, nullptr, kGroupDxfName);
  acutRelRb(fence);
  if (!any) return kStatusOk;
  const AcDbObjectId target = chooseOutline<ltgGroup>(
      selection, "\nMore than one lighting group selected.\nSpecify point inside lighting group desired:");
  ltgGroup* group = nullptr;
  if (target.isNull() || acdbOpenObject(group, target, AcDb::kForWrite) != Acad::eOk) return kStatusOk;
  const AcGePoint3d w1 = ucsToWorld(p1);
  const AcGePoint3d w2 = ucsToWorld(p2);
  AcGePoint2d crossing;
  const int edge = firstCrossedEdge(group->boundary(), AcGeLineSeg2d(AcGePoint2d(w1.x, w1.y), AcGePoint2d(w2.x, w2.y)),
                                    crossing);
  if (edge >= 0) group->insertVertex(edge + 1, crossing);
  group->close();
  return kStatusOk;
}

int removeLtgGroupPoint() {
  acedRetNil();
  ads_point p1;
  ads_point p2;
  if (acedGetPoint(nullptr, "\nFirst crossing point around lighting group vertex to remove:", p1) != RTNORM) {
    return kStatusOk;
  }
  if (acedGetCorner(p1, "\nSecond crossing point:", p2) != RTNORM) return kStatusOk;

  OutlineSelection selection;
  if (!selection.select("_C", p1, p2, kGroupDxfName)) return kStatusOk;
  const AcDbObjectId target =
      chooseOutline<ltgGroup>(selection, "\nMore than one ltgGroup selected.\nSpecify point inside ltgGroup desired:");
  ltgGroup* group = nullptr;
  if (target.isNull() || acdbOpenObject(group, target, AcDb::kForWrite) != Acad::eOk) return kStatusOk;
  if (const int vertex = firstVertexInBox(group->boundary(), ucsToWorld(p1), ucsToWorld(p2)); vertex >= 0) {
    group->removeVertex(vertex);
    group->writeGeometryToDatabase();
    group->assignRoom();
  }
  group->close();
  return kStatusOk;
}

// Lighting groups have no locked-layer message: every failed open is bad
// data.
int updateLtgGroupLabel() {
  return withOpenOutline<ltgGroup>(AcDb::kForWrite, nullptr, [](ltgGroup& group, const resbuf*& c) {
    group.updateLabel(c);
    acedRetT();
    return kStatusOk;
  });
}

int updateLtgGroupAttributes() {
  return withOpenOutline<ltgGroup>(AcDb::kForWrite, nullptr, [](ltgGroup& group, const resbuf*& c) {
    return restyleOutline(group, kGroupStyleKeys, c);
  });
}

int updateLtgGroupRoom() {
  return withOpenOutline<ltgGroup>(AcDb::kForWrite, nullptr, [](ltgGroup& group, const resbuf*&) {
    group.assignRoom();
    acedRetT();
    return kStatusOk;
  });
}

int ltgGroupToggleLeader() {
  // Toggling writes the group's geometry back to its rows.
  return withOpenOutline<ltgGroup>(AcDb::kForWrite, nullptr, [](ltgGroup& group, const resbuf*&) {
    group.toggleLeader();
    acedRetT();
    return kStatusOk;
  });
}

int resetAlign() {
  acedRetNil();
  qsApp* app = application();
  qsPerDocData* doc = app != nullptr ? app->currentDocData() : nullptr;
  if (doc == nullptr) return kStatusOk;
  doc->findAlignmentPoint();
  for (const AcDbObjectId& id : modelSpaceIds(nullptr, ltgGroup::desc())) {
    ltgGroup* group = nullptr;
    if (acdbOpenObject(group, id, AcDb::kForWrite) != Acad::eOk) continue;
    group->writeGeometryToDatabase();
    group->close();
  }
  return kStatusOk;
}

}  // namespace qs::elec
