// Grip editing from the command line: GRIPS lists an entity's grip points
// with their indexes, GRIPMOVE moves chosen grips by an offset, through the
// entity's own getGripPoints / moveGripPointsAt.
#include <sstream>

#include "ed/commands.h"
#include "ed/host_app.h"
#include "ed/ucs.h"

namespace qs::ed {

namespace {

void say(const std::string& text) { HostApp::instance().print(text); }

// One entity picked by the user; false when cancelled or nothing was there.
bool pickEntity(AcDbObjectId& id) {
  ads_name e;
  ads_point p;
  for (;;) {
    const int rc = acedEntSel("\nSelect object: ", e, p);
    if (rc == RTNORM) return acdbGetObjectId(id, e) == Acad::eOk;
    if (rc != RTERROR) return false;
    // Nothing at the picked point: ask again, as the command line does.
  }
}

// "0,2" or "0 2": grip indexes; false for anything else.
bool parseIndexes(const std::string& text, AcDbIntArray& indexes) {
  std::string spaced = text;
  for (char& c : spaced) {
    if (c == ',' || c == ';') c = ' ';
  }
  std::istringstream in(spaced);
  std::string word;
  while (in >> word) {
    size_t end = 0;
    int n = 0;
    try {
      n = std::stoi(word, &end);
    } catch (const std::exception&) {
      return false;
    }
    if (end != word.size() || n < 0) return false;
    if (!indexes.contains(n)) indexes.append(n);
  }
  return !indexes.isEmpty();
}

CommandStatus gripsCommand() {
  AcDbObjectId id;
  if (!pickEntity(id)) return CommandStatus::Cancelled;
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return CommandStatus::Cancelled;
  AcGePoint3dArray grips;
  AcDbIntArray modes;
  AcDbIntArray geomIds;
  const Acad::ErrorStatus es = ent->getGripPoints(grips, modes, geomIds);
  ent->close();
  if (es != Acad::eOk || grips.isEmpty()) {
    say("\nThe object has no grips.");
    return CommandStatus::Done;
  }
  for (int i = 0; i < grips.length(); ++i) {
    say("\n  " + std::to_string(i) + ": " + formatPoint(worldToUcs(grips[i])));
  }
  return CommandStatus::Done;
}

CommandStatus gripMoveCommand() {
  AcDbObjectId id;
  if (!pickEntity(id)) return CommandStatus::Cancelled;
  AcDbIntArray indexes;
  for (;;) {
    char text[256] = "";
    if (acedGetString(0, "\nGrip indexes (as 0,2): ", text, sizeof text) != RTNORM) return CommandStatus::Cancelled;
    if (parseIndexes(text, indexes)) break;
    say("\nGrip indexes are whole numbers from 0, separated by commas.");
  }
  ads_point base;
  if (acedGetPoint(nullptr, "\nSpecify base point or displacement: ", base) != RTNORM) return CommandStatus::Cancelled;
  ads_point second;
  const int rc = acedGetPoint(base, "\nSpecify second point <use first point as displacement>: ", second);
  AcGeVector3d offset;
  if (rc == RTNONE) {
    offset = ucsToWorld(asPoint(base)) - ucsToWorld(AcGePoint3d::kOrigin);
  } else if (rc == RTNORM) {
    offset = ucsToWorld(asPoint(second)) - ucsToWorld(asPoint(base));
  } else {
    return CommandStatus::Cancelled;
  }
  AcDbObjectIdArray ids;
  ids.append(id);
  int refused = 0;
  forEachForWrite(ids, [&](AcDbEntity* ent) {
    AcGePoint3dArray grips;
    AcDbIntArray modes;
    AcDbIntArray geomIds;
    ent->getGripPoints(grips, modes, geomIds);
    AcDbIntArray valid;
    for (int i : indexes) {
      if (i < grips.length()) valid.append(i);
    }
    if (valid.length() != indexes.length()) say("\nThe object has " + std::to_string(grips.length()) + " grips.");
    if (valid.isEmpty() || ent->moveGripPointsAt(valid, offset) != Acad::eOk) ++refused;
  });
  if (refused > 0) say("\nThe grips could not be moved.");
  return CommandStatus::Done;
}

}  // namespace

void installGripCommands(CommandRegistry& registry) {
  registry.add("GRIPS", gripsCommand);
  registry.add("GRIPMOVE", gripMoveCommand);
}

}  // namespace qs::ed
