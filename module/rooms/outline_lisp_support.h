// What the LISP functions of rooms and lighting groups share: the layer and
// style lookups a new or restyled entity takes, opening the entity named by
// an argument, model-space walks, and the selection of one entity among
// those a fence or window caught.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/drawing_utils.h"
#include "core/lisp_framework.h"
#include "rooms/labelled_outline.h"

namespace qs::elec {

// The keys looked up, in order, and the message for each one missing.
struct OutlineStyleKeys {
  const char* textStyle;
  const char* outlineLayer;
  const char* labelLayer;
  const char* leaderLayer;
  const char* missingTextStyle;
  const char* missingOutlineLayer;
  const char* missingLabelLayer;
  const char* missingLeaderLayer;
};

struct OutlineStyle {
  AcDbObjectId textStyle;
  double textHeight = 0.0;
  AcDbObjectId outlineLayer;
  AcDbObjectId labelLayer;
  AcDbObjectId leaderLayer;
};

// The four lookups in their order; the first one missing prints its message.
bool lookUpOutlineStyle(const OutlineStyleKeys& keys, OutlineStyle& style);
void applyOutlineStyle(LabelledOutline& entity, const OutlineStyle& style, const std::string& arrowBlock,
                       double arrowScale);

// A point typed in the current UCS, in world coordinates.
AcGePoint3d ucsToWorld(const ads_point p);

// The entity of class T named by the next argument, open in a mode; closed
// when the handle goes.
template <class T>
class OpenOutline {
 public:
  OpenOutline() = default;
  OpenOutline(const OpenOutline&) = delete;
  OpenOutline& operator=(const OpenOutline&) = delete;
  ~OpenOutline() {
    if (entity_ != nullptr) entity_->close();
  }
  T* operator->() const { return entity_; }
  T& operator*() const { return *entity_; }

  // The open status; eInvalidInput when the argument is no entity name.
  Acad::ErrorStatus open(const resbuf*& c, AcDb::OpenMode mode) {
    AcDbObjectId id;
    if (!readObjectId(c, id)) return Acad::eInvalidInput;
    return acdbOpenObject(entity_, id, mode);
  }

  // The usual open of a handler: kStatusOk when open; for a locked layer
  // the message (when given) and kLocked; wrong type for an argument that
  // is no entity name; bad data for anything else.
  static constexpr int kLocked = -1;
  int openForHandler(const resbuf*& c, AcDb::OpenMode mode, const char* lockedMessage) {
    const Acad::ErrorStatus es = open(c, mode);
    if (es == Acad::eOk) return kStatusOk;
    if (es == Acad::eInvalidInput) return kStatusWrongType;
    if (es == Acad::eOnLockedLayer && lockedMessage != nullptr) {
      acutPrintf("%s", lockedMessage);
      return kLocked;
    }
    return kStatusBadData;
  }

 private:
  T* entity_ = nullptr;
};

// Restyles an entity from the arrowhead block name and scale at the cursor
// (wrong type when they are missing) and the four lookups; T when done,
// nil after a missing lookup.
int restyleOutline(LabelledOutline& entity, const OutlineStyleKeys& keys, const resbuf*& c);

// The usual shell of a handler that works on one entity: nil first, the
// entity named by the first argument opened in MODE (see openForHandler;
// a locked layer answers nil), then BODY(entity, cursor) with the cursor on
// the next argument; BODY's status is the handler's.
template <class T, class Body>
int withOpenOutline(AcDb::OpenMode mode, const char* lockedMessage, Body&& body) {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  OpenOutline<T> entity;
  if (const int s = entity.openForHandler(c, mode, lockedMessage); s != kStatusOk) {
    return s == OpenOutline<T>::kLocked ? kStatusOk : s;
  }
  return body(*entity, c);
}

// Whether the entity ID, opened as a T, contains P; its index when it does.
template <class T>
bool outlineContains(AcDbObjectId id, const AcGePoint2d& p, std::int32_t& index) {
  T* entity = nullptr;
  if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) return false;
  const bool inside = entity->isInside(p);
  if (inside) index = entity->index();
  entity->close();
  return inside;
}

// (point [list of entity names]) -> the index of the first T containing the
// point: of the listed entities when a list follows, else of model space.
template <class T>
int findOutline() {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  AcGePoint3d point;
  if (!readPoint(c, point)) return kStatusWrongType;
  const AcGePoint2d p(point.x, point.y);
  std::int32_t index = 0;
  if (c == nullptr) {
    for (const AcDbObjectId& id : modelSpaceIds()) {
      if (outlineContains<T>(id, p, index)) {
        returnInt(index);
        return kStatusOk;
      }
    }
    return kStatusOk;
  }
  if (!enterList(c)) return kStatusOk;
  while (c != nullptr && c->restype != RTLE) {
    AcDbObjectId id;
    if (c->restype == RTENAME && readObjectId(c, id)) {
      if (outlineContains<T>(id, p, index)) {
        returnInt(index);
        return kStatusOk;
      }
    } else if (!skipArgument(c)) {
      break;
    }
  }
  return kStatusOk;
}

// The entities of one DXF type a fence or crossing window catches, in the
// selection's order.
class OutlineSelection {
 public:
  OutlineSelection() = default;
  OutlineSelection(const OutlineSelection&) = delete;
  OutlineSelection& operator=(const OutlineSelection&) = delete;
  ~OutlineSelection();
  // MODE "_F" with a point chain in pt1, or "_C" with two corners.
  bool select(const char* mode, const void* pt1, const void* pt2, const char* dxfName);
  const std::vector<AcDbObjectId>& ids() const { return ids_; }

 private:
  ads_name ss_{};
  bool valid_ = false;
  std::vector<AcDbObjectId> ids_;
};

// The entity to edit among those selected: the only one, or the first T
// that holds the point the user gives at PROMPT. Null when there is none.
template <class T>
AcDbObjectId chooseOutline(const OutlineSelection& selection, const char* prompt) {
  if (selection.ids().size() == 1) return selection.ids().front();
  ads_point answer;
  if (acedGetPoint(nullptr, prompt, answer) != RTNORM) return AcDbObjectId::kNull;
  const AcGePoint3d world = ucsToWorld(answer);
  for (const AcDbObjectId& id : selection.ids()) {
    std::int32_t index = 0;
    if (outlineContains<T>(id, AcGePoint2d(world.x, world.y), index)) return id;
  }
  return AcDbObjectId::kNull;
}

// The entity a user points at for an edit of its outline: two points of a
// fence ("_F") or two corners of a crossing window ("_C"), the entities of
// one DXF type caught, and the one chosen among them.
struct OutlinePick {
  AcDbObjectId target;
  bool single = false;  // exactly one entity was caught
  AcGePoint3d first;    // the two points, in world coordinates
  AcGePoint3d second;
};
struct OutlinePickPrompts {
  const char* first;
  const char* second;
  const char* moreThanOne;
};
// False when a prompt was cancelled, nothing was caught or the point given
// among several lies in none of them.
template <class T>
bool pickOutline(bool fence, const OutlinePickPrompts& prompts, const char* dxfName, OutlinePick& pick) {
  ads_point p1;
  ads_point p2;
  if (acedGetPoint(nullptr, prompts.first, p1) != RTNORM) return false;
  if ((fence ? acedGetPoint(p1, prompts.second, p2) : acedGetCorner(p1, prompts.second, p2)) != RTNORM) return false;
  OutlineSelection selection;
  bool any = false;
  if (fence) {
    resbuf* points = acutBuildList(RTPOINT, p1, RTPOINT, p2, 0);
    any = selection.select("_F", points, nullptr, dxfName);
    acutRelRb(points);
  } else {
    any = selection.select("_C", p1, p2, dxfName);
  }
  if (!any) return false;
  pick.single = selection.ids().size() == 1;
  pick.target = chooseOutline<T>(selection, prompts.moreThanOne);
  pick.first = ucsToWorld(p1);
  pick.second = ucsToWorld(p2);
  return !pick.target.isNull();
}

// The crossing of the segment S with edge i -> i+1 of the outline, for the
// first edge (in stored order) that S crosses; -1 when none does.
int firstCrossedEdge(const std::vector<AcGePoint2d>& outline, const AcGeLineSeg2d& s, AcGePoint2d& crossing);
// The first vertex (in stored order) inside the box of the two corners,
// bounds included; -1 when none is.
int firstVertexInBox(const std::vector<AcGePoint2d>& outline, const AcGePoint3d& corner1,
                     const AcGePoint3d& corner2);

}  // namespace qs::elec
