#include "rooms/room_lisp.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/doc_state.h"
#include "core/drawing_utils.h"
#include "core/layer_utils.h"
#include "core/lisp_framework.h"
#include "db/project_connection.h"
#include "db/table_records.h"
#include "rooms/outline_lisp_support.h"
#include "rooms/room_entity.h"
#include "rooms/outline_jig.h"
#include "photometrics/room_lighting.h"

namespace qs::elec {

namespace {

constexpr const char* kRoomDxfName = "QS_ELECROOM";
constexpr const char* kUpdateLocked = "\nCannot update room. Layer is locked.";
constexpr const char* kMoreThanOne = "\nMore than one room selected.\nSpecify point inside room desired:";

constexpr OutlineStyleKeys kRoomStyleKeys{
    "ROOM LABELS",
    "ROOM OUTLINES",
    "ROOM LABELS",
    "ROOM LEADER",
    "\nCould not find ROOM LABELS text style.",
    "\nCould not find ROOM OUTLINES layer definition.",
    "\nCould not find ROOM LABELS layer definition.",
    "\nCould not find ROOM LEADER layer definition.",
};

using OpenRoom = OpenOutline<elecRoom>;

}  // namespace

int drawRoom() {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  std::int32_t index = 0;
  if (!readInt(c, index)) {
    acutPrintf("%s", "\nArgument was not an integer.");
    return kStatusWrongType;
  }
  std::string arrowBlock;
  double arrowScale = 0.0;
  if (!readString(c, arrowBlock) || !readReal(c, arrowScale)) return kStatusWrongType;
  OutlineStyle style;
  if (!lookUpOutlineStyle(kRoomStyleKeys, style)) return kStatusOk;

  elecRoomJig jig(index);
  applyOutlineStyle(jig.room(), style, arrowBlock, arrowScale);
  if (jig.run(c)) acedRetT();
  return kStatusOk;
}

int redrawRoom() {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  std::int32_t index = 0;
  std::string arrowBlock;
  double arrowScale = 0.0;
  AcGePoint3d location;
  if (!readInt(c, index) || !readString(c, arrowBlock) || !readReal(c, arrowScale) || !readPoint(c, location)) {
    return kStatusWrongType;
  }
  OutlineStyle style;
  if (!lookUpOutlineStyle(kRoomStyleKeys, style)) return kStatusOk;

  auto* room = new elecRoom;
  room->setRoomIndex(index);
  applyOutlineStyle(*room, style, arrowBlock, arrowScale);
  room->setLabelLocation(AcGePoint2d(location.x, location.y));
  room->updateLabel(c);
  AcDbObjectId id;
  if (!appendToModelSpace(room, id)) {
    delete room;
    return kStatusOk;
  }
  returnEntity(id);
  room->close();
  return kStatusOk;
}

int findRoom() { return findOutline<elecRoom>(); }

int insertRoomPoint() {
  acedRetNil();
  OutlinePick pick;
  if (!pickOutline<elecRoom>(true, {"\nFirst fence point crossing wall:", "\nSecond fence point:", kMoreThanOne},
                             kRoomDxfName, pick)) {
    return kStatusOk;
  }
  if (pick.single) returnEntity(pick.target);
  elecRoom* room = nullptr;
  if (acdbOpenObject(room, pick.target, AcDb::kForWrite) != Acad::eOk) return kStatusOk;
  const AcGeLineSeg2d fence(AcGePoint2d(pick.first.x, pick.first.y), AcGePoint2d(pick.second.x, pick.second.y));
  const std::vector<AcGePoint2d> outline = room->boundary();
  AcGePoint2d crossing;
  if (const int edge = firstCrossedEdge(outline, fence, crossing); edge >= 0) {
    room->insertVertex(edge + 1, crossing);
  } else if (!outline.empty() && fence.intersectWith(AcGeLineSeg2d(outline.front(), outline.back()), crossing)) {
    room->appendVertex(crossing);
  }
  room->close();
  return kStatusOk;
}

int removeRoomPoint() {
  acedRetNil();
  OutlinePick pick;
  if (!pickOutline<elecRoom>(
          false, {"\nFirst crossing point around room vertex to remove:", "\nSecond crossing point:", kMoreThanOne},
          kRoomDxfName, pick)) {
    return kStatusOk;
  }
  if (pick.single) returnEntity(pick.target);
  elecRoom* room = nullptr;
  if (acdbOpenObject(room, pick.target, AcDb::kForWrite) != Acad::eOk) return kStatusOk;
  if (const int vertex = firstVertexInBox(room->boundary(), pick.first, pick.second); vertex >= 0) {
    room->removeVertex(vertex);
  }
  room->close();
  return kStatusOk;
}

int getRoomInfo() {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  std::int32_t index = 0;
  if (!readInt(c, index)) return kStatusWrongType;
  elecPerProjectData* project = currentElecProject();
  RoomLRecord* rooms = project != nullptr ? project->cachedRoomL() : nullptr;
  if (rooms == nullptr || !rooms->loadByIndex(index)) return kStatusOk;
  RoomLightingSummary summary;
  if (!summary.load(*project, index)) return kStatusOk;
  ResultList result;
  result.beginList();
  result.addPair("ROOM NUMBER", summary.number);
  result.addPair("ROOM NAME", summary.type);
  result.addPair("AREA", summary.area);
  result.addPair("FC DESIRED", summary.footCandlesDesired);
  result.addPair("FC ACTUAL", summary.footCandlesActual());
  result.addPair("RCR", summary.roomCavityRatio);
  result.addPair("WATTS", summary.watts);
  result.addPair("WATTS/SF", summary.lpdActual());
  result.addPair("CU", summary.coefficientOfUtilization());
  result.finishList();
  return kStatusOk;
}

int getRoomRCR() {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  std::int32_t index = 0;
  if (!readInt(c, index)) return kStatusWrongType;
  elecPerProjectData* project = currentElecProject();
  RoomLRecord* rooms = project != nullptr ? project->cachedRoomL() : nullptr;
  if (rooms == nullptr || !rooms->loadByIndex(index)) return kStatusOk;
  double height = 0.0;
  if (c != nullptr) {
    if (!readReal(c, height)) return kStatusWrongType;
  } else if (!rooms->getDCeilingHeight(height)) {
    FloorRecord* floors = project->cachedFloor();
    if (floors == nullptr || !floors->loadByIndex(rooms->getIxFloor())) return kStatusOk;
    height = floors->getDCeilingHeight();
  }
  double workspace = 0.0;
  rooms->getDWorkspaceHeight(workspace);
  const double area = rooms->getDArea();
  // A room without area has no cavity ratio; dividing would hand LISP an
  // infinity.
  if (!(area > 0.0)) return kStatusOk;
  acedRetReal(2.5 * (height - workspace) * rooms->getDPerimeter() / (area * 144.0));
  return kStatusOk;
}

int updateRoomAttributes() {
  return withOpenOutline<elecRoom>(AcDb::kForWrite, kUpdateLocked, [](elecRoom& room, const resbuf*& c) {
    return restyleOutline(room, kRoomStyleKeys, c);
  });
}

int updateRoomLabel() {
  return withOpenOutline<elecRoom>(AcDb::kForWrite, kUpdateLocked, [](elecRoom& room, const resbuf*& c) {
    room.updateLabel(c);
    acedRetT();
    return kStatusOk;
  });
}

int roomUpdateDevicesInRoom() {
  return withOpenOutline<elecRoom>(AcDb::kForRead, kUpdateLocked, [](elecRoom& room, const resbuf*&) {
    room.linkDevices();
    acedRetT();
    return kStatusOk;
  });
}

int roomToggleLeader() {
  return withOpenOutline<elecRoom>(AcDb::kForWrite, "\nCannot toggle room leader. Layer is locked.",
                                   [](elecRoom& room, const resbuf*&) {
                                     room.toggleLeader();
                                     acedRetT();
                                     return kStatusOk;
                                   });
}

int roomSetLeaderLocation() {
  return withOpenOutline<elecRoom>(
      AcDb::kForWrite, "\nCannot set room leader location. Layer is locked.", [](elecRoom& room, const resbuf*& c) {
        bool show = false;
        if (!readBool(c, show)) return kStatusWrongType;
        room.showLeader(show);
        if (!show) return kStatusOk;
        AcGePoint3d end;
        AcGePoint3d kink;
        if (!readPoint(c, end) || !readPoint(c, kink)) return kStatusWrongType;
        room.setLeaderLocation(end, kink);
        acedRetT();
        return kStatusOk;
      });
}

int roomGetPoints() {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  OpenRoom room;
  if (room.open(c, AcDb::kForRead) != Acad::eOk) return kStatusOk;
  if (room->boundary().empty()) return kStatusOk;
  ResultList list;
  list.beginList();
  for (const AcGePoint2d& p : room->boundary()) list.addValue(p);
  list.finishList();
  return kStatusOk;
}

int roomSetPoints() {
  return withOpenOutline<elecRoom>(AcDb::kForWrite, nullptr, [](elecRoom& room, const resbuf*& c) {
    room.setBoundary({});
    enterList(c);
    while (c != nullptr) {
      AcGePoint2d p;
      if (!readPoint2d(c, p)) {
        // A list end closes the point list; anything else is not a point.
        if (c->restype != RTLE) return kStatusWrongType;
        c = c->rbnext;
        continue;
      }
      room.appendVertex(p);
      if (c != nullptr && c->restype == RTLE) c = c->rbnext;
    }
    return kStatusOk;
  });
}

int roomGetLeaderPoints() {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  OpenRoom room;
  if (room.open(c, AcDb::kForRead) != Acad::eOk) return kStatusOk;
  const AcGePoint3d grip = room->labelGripPoint();
  ResultList list;
  list.beginList();
  list.addValue(AcGePoint2d(grip.x, grip.y));
  if (room->leaderShown()) {
    AcGePoint3d attachment;
    AcGePoint3d kink;
    AcGePoint3d end;
    room->getLeaderPoints(attachment, kink, end);
    list.addValue(AcGePoint2d(end.x, end.y));
    list.addValue(AcGePoint2d(kink.x, kink.y));
  } else {
    list.addValue(false);
    list.addValue(false);
  }
  list.finishList();
  return kStatusOk;
}

int roomGetArea() {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  OpenRoom room;
  if (room.open(c, AcDb::kForRead) != Acad::eOk) return kStatusOk;
  double area = 0.0;
  if (room->area(area)) acedRetReal(area);
  return kStatusOk;
}

int roomUpdateIndex() {
  return withOpenOutline<elecRoom>(AcDb::kForWrite, nullptr, [](elecRoom& room, const resbuf*& c) {
    std::int32_t index = 0;
    if (!readInt(c, index)) return kStatusWrongType;
    room.setRoomIndex(index);
    return kStatusOk;
  });
}

}  // namespace qs::elec
