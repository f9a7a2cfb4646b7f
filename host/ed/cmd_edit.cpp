// The editing commands: ERASE, OOPS, MOVE, COPY, ROTATE, SCALE, MIRROR,
// STRETCH, EXPLODE and LIST. Each works through the entities' own hooks
// (transformBy, the stretch and grip points, explode, list), so entities of
// plug-ins are edited the way their classes say.
//
// Points the user gives are in the current UCS; they are turned into world
// points before the database sees them. ROTATE takes its angle through
// acedGetAngle: typed in the angle units of AUNITS (degrees unless changed),
// returned and applied in radians, counter-clockwise about the UCS z axis.
#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "db/db_clone.h"
#include "db/entities.h"
#include "ed/commands.h"
#include "ed/host_app.h"
#include "ed/ucs.h"

namespace qs::ed {

namespace {

void say(const std::string& text) { HostApp::instance().print(text); }

std::string countText(int n, const char* what) {
  return "\n" + std::to_string(n) + (n == 1 ? " object " : " objects ") + what;
}

bool onLockedLayer(const AcDbObjectId& id) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return false;
  const AcDbObjectId layerId = ent->layerId();
  ent->close();
  AcDbLayerTableRecord* layer = nullptr;
  if (acdbOpenObject(layer, layerId, AcDb::kForRead) != Acad::eOk) return false;
  const bool locked = layer->isLocked();
  layer->close();
  return locked;
}

// Asks for the objects to edit and drops those on locked layers with the
// usual message. False when nothing is left.
bool selectEditable(AcDbObjectIdArray& ids) {
  AcDbObjectIdArray all;
  if (!selectObjects(all)) return false;
  int locked = 0;
  for (const AcDbObjectId& id : all) {
    if (onLockedLayer(id)) {
      ++locked;
    } else {
      ids.append(id);
    }
  }
  reportLocked(locked);
  return !ids.isEmpty();
}

AcGePoint3d worldPoint(const ads_point p) { return ucsToWorld(asPoint(p)); }

// A base point and a second point; Enter at the second point takes the base
// point as the displacement itself. The world displacement in d.
bool getDisplacement(AcGeVector3d& d, AcGePoint3d* worldBase = nullptr) {
  ads_point base;
  if (acedGetPoint(nullptr, "\nSpecify base point: ", base) != RTNORM) return false;
  ads_point second;
  const int rc = acedGetPoint(base, "\nSpecify second point or <use first point as displacement>: ", second);
  if (rc == RTNONE) {
    d = worldPoint(base) - ucsToWorld(AcGePoint3d::kOrigin);
  } else if (rc == RTNORM) {
    d = worldPoint(second) - worldPoint(base);
  } else {
    return false;
  }
  if (worldBase != nullptr) *worldBase = worldPoint(base);
  return true;
}

// Transforms every entity; entities that refuse are counted in a message.
void transformAll(const AcDbObjectIdArray& ids, const AcGeMatrix3d& m) {
  int refused = 0;
  forEachForWrite(ids, [&](AcDbEntity* ent) {
    if (ent->transformBy(m) != Acad::eOk) ++refused;
  });
  if (refused > 0) say(countText(refused, "could not be transformed."));
}

// Copies of the entities in the blocks that own them; the ids of the
// copies in the order of the sources.
AcDbObjectIdArray copyEntities(const AcDbObjectIdArray& ids) {
  std::map<AcDbObjectId, AcDbObjectIdArray> byOwner;
  for (const AcDbObjectId& id : ids) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) continue;
    byOwner[ent->ownerId()].append(id);
    ent->close();
  }
  std::map<AcDbObjectId, AcDbObjectId> idMap;
  for (const auto& [owner, group] : byOwner) {
    if (qs::db::deepCloneObjects(group, owner, idMap) != Acad::eOk) say("\nSome objects could not be copied.");
  }
  AcDbObjectIdArray copies;
  for (const AcDbObjectId& id : ids) {
    auto it = idMap.find(id);
    if (it != idMap.end()) copies.append(it->second);
  }
  return copies;
}

// --- ERASE / OOPS -----------------------------------------------------------------

// The last set ERASE erased in each drawing, for OOPS.
std::map<const AcDbDatabase*, AcDbObjectIdArray>& lastErased() {
  static auto* sets = new std::map<const AcDbDatabase*, AcDbObjectIdArray>();
  return *sets;
}

CommandStatus eraseCommand() {
  AcDbObjectIdArray ids;
  if (!selectEditable(ids)) return CommandStatus::Cancelled;
  AcDbObjectIdArray erased;
  forEachForWrite(ids, [&](AcDbEntity* ent) {
    if (ent->erase() == Acad::eOk) erased.append(ent->objectId());
  });
  if (!erased.isEmpty()) lastErased()[erased.first().database()] = erased;
  return CommandStatus::Done;
}

CommandStatus oopsCommand() {
  AcApDocument* doc = HostApp::instance().documents().curDocument();
  auto it = lastErased().find(doc->database());
  if (it == lastErased().end() || it->second.isEmpty()) {
    say("\nNothing to restore.");
    return CommandStatus::Done;
  }
  const AcDbObjectIdArray ids = it->second;
  lastErased().erase(it);
  int locked = 0;
  for (const AcDbObjectId& id : ids) {
    AcDbEntity* ent = nullptr;
    const Acad::ErrorStatus es = acdbOpenAcDbEntity(ent, id, AcDb::kForWrite, true);
    if (es == Acad::eOnLockedLayer) ++locked;
    if (es != Acad::eOk) continue;
    ent->erase(false);
    ent->close();
  }
  reportLocked(locked);
  return CommandStatus::Done;
}

// --- MOVE / COPY / ROTATE / SCALE / MIRROR ---------------------------------------------

CommandStatus moveCommand() {
  AcDbObjectIdArray ids;
  if (!selectEditable(ids)) return CommandStatus::Cancelled;
  AcGeVector3d d;
  if (!getDisplacement(d)) return CommandStatus::Cancelled;
  transformAll(ids, AcGeMatrix3d::translation(d));
  return CommandStatus::Done;
}

CommandStatus copyCommand() {
  AcDbObjectIdArray ids;
  if (!selectEditable(ids)) return CommandStatus::Cancelled;
  AcGeVector3d d;
  if (!getDisplacement(d)) return CommandStatus::Cancelled;
  transformAll(copyEntities(ids), AcGeMatrix3d::translation(d));
  return CommandStatus::Done;
}

CommandStatus rotateCommand() {
  AcDbObjectIdArray ids;
  if (!selectEditable(ids)) return CommandStatus::Cancelled;
  ads_point base;
  if (acedGetPoint(nullptr, "\nSpecify base point: ", base) != RTNORM) return CommandStatus::Cancelled;
  ads_real angle = 0.0;
  if (acedGetAngle(base, "\nSpecify rotation angle: ", &angle) != RTNORM) return CommandStatus::Cancelled;
  transformAll(ids, AcGeMatrix3d::rotation(angle, currentUcs().zAxis(), worldPoint(base)));
  return CommandStatus::Done;
}

CommandStatus scaleCommand() {
  AcDbObjectIdArray ids;
  if (!selectEditable(ids)) return CommandStatus::Cancelled;
  ads_point base;
  if (acedGetPoint(nullptr, "\nSpecify base point: ", base) != RTNORM) return CommandStatus::Cancelled;
  ads_real factor = 1.0;
  acedInitGet(1 | 2 | 4, nullptr);
  if (acedGetDist(base, "\nSpecify scale factor: ", &factor) != RTNORM) return CommandStatus::Cancelled;
  transformAll(ids, AcGeMatrix3d::scaling(factor, worldPoint(base)));
  return CommandStatus::Done;
}

CommandStatus mirrorCommand() {
  AcDbObjectIdArray ids;
  if (!selectEditable(ids)) return CommandStatus::Cancelled;
  ads_point p1;
  ads_point p2;
  if (acedGetPoint(nullptr, "\nSpecify first point of mirror line: ", p1) != RTNORM) return CommandStatus::Cancelled;
  acedInitGet(1, nullptr);
  if (acedGetPoint(p1, "\nSpecify second point of mirror line: ", p2) != RTNORM) return CommandStatus::Cancelled;
  const AcGePoint3d a = worldPoint(p1);
  const AcGePoint3d b = worldPoint(p2);
  const AcGeVector3d normal = (b - a).crossProduct(currentUcs().zAxis());
  if (normal.isZeroLength()) {
    say("\nThe mirror line has no length.");
    return CommandStatus::Cancelled;
  }
  char answer[32] = "No";
  acedInitGet(0, "Yes No");
  const int rc = acedGetKword("\nErase source objects? [Yes/No] <No>: ", answer, sizeof answer);
  if (rc != RTNORM && rc != RTNONE) return CommandStatus::Cancelled;
  const bool eraseSource = rc == RTNORM && (answer[0] == 'Y' || answer[0] == 'y');
  // Erasing the source mirrors the objects themselves: a copy in their place
  // would be a new object, and a plug-in object's copy loses its link to its
  // project-database row.
  const AcGeMatrix3d mirror = AcGeMatrix3d::mirroring(a, normal.normal());
  transformAll(eraseSource ? ids : copyEntities(ids), mirror);
  return CommandStatus::Done;
}

// --- STRETCH ---------------------------------------------------------------------------

// A crossing window in UCS coordinates (only x and y count).
struct Window {
  AcGePoint3d min;
  AcGePoint3d max;
  Window(const AcGePoint3d& a, const AcGePoint3d& b)
      : min(std::min(a.x, b.x), std::min(a.y, b.y), 0.0), max(std::max(a.x, b.x), std::max(a.y, b.y), 0.0) {}
  bool contains(const AcGePoint3d& world) const {
    const AcGePoint3d p = worldToUcs(world);
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
};

// What STRETCH works on: the entities its crossing windows touch, and the
// entities given as they are (a selection set, an entity), which move whole.
struct StretchSet {
  std::vector<Window> windows;
  AcDbObjectIdArray ids;
  std::set<AcDbObjectId> whole;
  void add(const AcDbObjectId& id, bool moveWhole) {
    if (!ids.contains(id)) ids.append(id);
    if (moveWhole) whole.insert(id);
  }
};

void addCrossing(StretchSet& set, const AcGePoint3d& a, const AcGePoint3d& b) {
  set.windows.emplace_back(a, b);
  const ads_point p1 = {a.x, a.y, a.z};
  const ads_point p2 = {b.x, b.y, b.z};
  ads_name ss = {0, 0};
  if (acedSSGet("_C", p1, p2, nullptr, ss) != RTNORM) return;
  for (const AcDbObjectId& id : takeSelection(ss)) set.add(id, false);
}

void addGivenSet(StretchSet& set, const std::int64_t* name) {
  const ads_name ss = {name[0], name[1]};
  std::int32_t n = 0;
  if (acedSSLength(ss, &n) != RTNORM) return;
  for (std::int32_t i = 0; i < n; ++i) {
    ads_name e;
    AcDbObjectId id;
    if (acedSSName(ss, i, e) == RTNORM && acdbGetObjectId(id, e) == Acad::eOk) set.add(id, true);
  }
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Asks for the objects to stretch until Enter: "CROSSING x1,y1 x2,y2" (or
// "C" and then the corners, or a first corner and then the opposite one)
// adds a crossing window; a selection set or an entity adds objects to move
// whole. False when cancelled or nothing was selected.
bool selectForStretch(StretchSet& set) {
  say("\nSelect objects to stretch by crossing-window...");
  for (;;) {
    Answer got;
    int status = ask("\nSelect objects: ", [&](const Answer& a) -> Verdict {
      if (isEscape(a)) return Verdict::accept(RTCAN);
      if (a.kind == Answer::Kind::Text) {
        const std::string t = trimmed(a.text);
        if (t.empty()) return Verdict::accept(RTNONE);
        const std::string word = upper(t.substr(0, t.find_first_of(" \t")));
        if (word != "C" && word != "CROSSING") {
          return Verdict::refuse("\n*Invalid selection*\nExpects a crossing window: CROSSING x1,y1 x2,y2");
        }
      }
      got = a;
      return Verdict::accept(RTNORM);
    });
    if (status == RTNONE) break;
    if (status != RTNORM) return false;
    switch (got.kind) {
      case Answer::Kind::Selection: addGivenSet(set, got.name); break;
      case Answer::Kind::Entity: {
        AcDbObjectId id;
        if (acdbGetObjectId(id, got.name) == Acad::eOk) set.add(id, true);
        break;
      }
      case Answer::Kind::Point: {
        const InputResult corner = getCorner(got.point, "\nSpecify opposite corner: ");
        if (corner.status != RTNORM) return false;
        addCrossing(set, got.point, corner.point);
        break;
      }
      case Answer::Kind::Text: {
        std::istringstream words(trimmed(got.text));
        std::string word;
        std::vector<std::string> corners;
        words >> word;
        while (words >> word) corners.push_back(word);
        std::optional<AcGePoint3d> a;
        std::optional<AcGePoint3d> b;
        if (corners.size() == 2) {
          a = parsePoint(corners[0]);
          b = parsePoint(corners[1]);
        } else if (corners.empty()) {
          const InputResult first = getPoint(nullptr, "\nSpecify first corner: ");
          if (first.status != RTNORM) return false;
          const InputResult second = getCorner(first.point, "\nSpecify opposite corner: ");
          if (second.status != RTNORM) return false;
          a = first.point;
          b = second.point;
        }
        if (!a || !b) {
          say("\n*Invalid selection*");
          continue;
        }
        addCrossing(set, *a, *b);
        break;
      }
    }
    say("\n" + std::to_string(set.ids.length()) + " found");
  }
  return !set.ids.isEmpty();
}

// Moves the entity's points that a window holds, through its stretch points
// or, when it has none of its own to offer, its grip points.
bool stretchEntity(AcDbEntity* ent, const std::vector<Window>& windows, const AcGeVector3d& d) {
  AcGePoint3dArray points;
  const Acad::ErrorStatus es = ent->getStretchPoints(points);
  const bool useGrips = es == Acad::eNotImplementedYet || es == Acad::eNotApplicable;
  if (useGrips) {
    points.setLogicalLength(0);
    AcDbIntArray modes;
    AcDbIntArray geomIds;
    if (ent->getGripPoints(points, modes, geomIds) != Acad::eOk) return false;
  } else if (es != Acad::eOk) {
    return false;
  }
  AcDbIntArray inside;
  for (int i = 0; i < points.length(); ++i) {
    if (std::any_of(windows.begin(), windows.end(), [&](const Window& w) { return w.contains(points[i]); })) {
      inside.append(i);
    }
  }
  if (inside.isEmpty()) return true;
  if (useGrips) return ent->moveGripPointsAt(inside, d) == Acad::eOk;
  return ent->moveStretchPointsAt(inside, d) == Acad::eOk;
}

bool entirelyInside(const AcDbEntity* ent, const std::vector<Window>& windows) {
  AcDbExtents ext;
  if (ent->getGeomExtents(ext) != Acad::eOk || ext.isEmpty()) return false;
  const AcGePoint3d& lo = ext.minPoint();
  const AcGePoint3d& hi = ext.maxPoint();
  const AcGePoint3d corners[4] = {lo, {hi.x, lo.y, lo.z}, {lo.x, hi.y, hi.z}, hi};
  return std::any_of(windows.begin(), windows.end(), [&](const Window& w) {
    return std::all_of(std::begin(corners), std::end(corners), [&](const AcGePoint3d& c) { return w.contains(c); });
  });
}

CommandStatus stretchCommand() {
  StretchSet set;
  if (!selectForStretch(set)) return CommandStatus::Cancelled;
  AcDbObjectIdArray ids;
  int locked = 0;
  for (const AcDbObjectId& id : set.ids) {
    if (onLockedLayer(id)) {
      ++locked;
    } else {
      ids.append(id);
    }
  }
  reportLocked(locked);
  if (ids.isEmpty()) return CommandStatus::Cancelled;
  AcGeVector3d d;
  if (!getDisplacement(d)) return CommandStatus::Cancelled;
  int refused = 0;
  forEachForWrite(ids, [&](AcDbEntity* ent) {
    const bool whole = set.whole.count(ent->objectId()) > 0 || entirelyInside(ent, set.windows);
    const bool ok =
        whole ? ent->transformBy(AcGeMatrix3d::translation(d)) == Acad::eOk : stretchEntity(ent, set.windows, d);
    if (!ok) ++refused;
  });
  if (refused > 0) say(countText(refused, "could not be stretched."));
  return CommandStatus::Done;
}

// --- EXPLODE / LIST ------------------------------------------------------------------

// Properties an exploded piece left at their defaults come from the source.
void inheritUnset(AcDbEntity* piece, const AcDbEntity* source) {
  if (piece->layer() == "0") piece->setLayer(source->layer().c_str());
  if (piece->color().isByLayer()) piece->setColor(source->color());
  if (upper(piece->linetype()) == "BYLAYER") piece->setLinetype(source->linetype().c_str());
  if (piece->linetypeScale() == 1.0) piece->setLinetypeScale(source->linetypeScale());
  if (piece->lineWeight() == AcDb::kLnWtByLayer) piece->setLineWeight(source->lineWeight());
}

CommandStatus explodeCommand() {
  AcDbObjectIdArray ids;
  if (!selectEditable(ids)) return CommandStatus::Cancelled;
  int refused = 0;
  forEachForWrite(ids, [&](AcDbEntity* ent) {
    AcDbVoidPtrArray pieces;
    if (ent->explode(pieces) != Acad::eOk || pieces.isEmpty()) {
      for (void* p : pieces) delete static_cast<AcDbEntity*>(p);
      ++refused;
      return;
    }
    AcDbBlockTableRecord* owner = nullptr;
    if (acdbOpenObject(owner, ent->ownerId(), AcDb::kForWrite) != Acad::eOk) {
      for (void* p : pieces) delete static_cast<AcDbEntity*>(p);
      ++refused;
      return;
    }
    for (void* p : pieces) {
      auto* piece = static_cast<AcDbEntity*>(p);
      inheritUnset(piece, ent);
      if (owner->appendAcDbEntity(piece) == Acad::eOk) {
        piece->close();
      } else {
        delete piece;
      }
    }
    owner->close();
    ent->erase();
  });
  if (refused > 0) say(countText(refused, "could not be exploded."));
  return CommandStatus::Done;
}

CommandStatus listCommand() {
  AcDbObjectIdArray ids;
  if (!selectObjects(ids)) return CommandStatus::Cancelled;
  for (const AcDbObjectId& id : ids) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) continue;
    say("\n");
    ent->list();
    ent->close();
  }
  return CommandStatus::Done;
}

}  // namespace

void forgetErasedSet(const AcDbDatabase* db) { lastErased().erase(db); }

void installEditCommands(CommandRegistry& registry) {
  registry.add("ERASE", eraseCommand);
  registry.add("OOPS", oopsCommand);
  registry.add("MOVE", moveCommand);
  registry.add("COPY", copyCommand);
  registry.add("ROTATE", rotateCommand);
  registry.add("SCALE", scaleCommand);
  registry.add("MIRROR", mirrorCommand);
  registry.add("STRETCH", stretchCommand);
  registry.add("EXPLODE", explodeCommand);
  registry.add("LIST", listCommand);
}

}  // namespace qs::ed
