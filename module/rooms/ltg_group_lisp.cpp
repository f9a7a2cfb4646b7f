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
  // Keep the row's leader columns in step with the leader just built, or the
  // next reload from the rows hides it again.
  group->writeGeometryToDatabase();
  AcDbObjectId id;
  if (!appendToModelSpaceAndClose(group, id)) delete group;
  return kStatusOk;
}

int findLtgGroup() { return findOutline<ltgGroup>(); }

int insertLtgGroupPoint() {
  acedRetNil();
  OutlinePick pick;
  if (!pickOutline<ltgGroup>(true,
                             {"\nFirst fence point crossing lighting group boundary:", "\nSecond fence point:",
                              "\nMore than one lighting group selected.\nSpecify point inside lighting group desired:"},
                             kGroupDxfName, pick)) {
    return kStatusOk;
  }
  ltgGroup* group = nullptr;
  if (acdbOpenObject(group, pick.target, AcDb::kForWrite) != Acad::eOk) return kStatusOk;
  AcGePoint2d crossing;
  const AcGeLineSeg2d fence(AcGePoint2d(pick.first.x, pick.first.y), AcGePoint2d(pick.second.x, pick.second.y));
  if (const int edge = firstCrossedEdge(group->boundary(), fence, crossing); edge >= 0) {
    group->insertVertex(edge + 1, crossing);
  }
  group->close();
  return kStatusOk;
}

int removeLtgGroupPoint() {
  acedRetNil();
  OutlinePick pick;
  if (!pickOutline<ltgGroup>(false,
                             {"\nFirst crossing point around lighting group vertex to remove:",
                              "\nSecond crossing point:",
                              "\nMore than one ltgGroup selected.\nSpecify point inside ltgGroup desired:"},
                             kGroupDxfName, pick)) {
    return kStatusOk;
  }
  ltgGroup* group = nullptr;
  if (acdbOpenObject(group, pick.target, AcDb::kForWrite) != Acad::eOk) return kStatusOk;
  if (const int vertex = firstVertexInBox(group->boundary(), pick.first, pick.second); vertex >= 0) {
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
