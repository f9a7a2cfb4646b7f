#include "rooms/ltg_group_entity.h"

#include <string>
#include <vector>

#include "core/doc_state.h"
#include "core/drawing_utils.h"
#include "db/db_database.h"
#include "db/db_symbol_tables.h"
#include "db/project_connection.h"
#include "rooms/project_coordinates.h"
#include "rooms/room_entity.h"

namespace {

using qs::elec::elecPerProjectData;
using qs::elec::LtgGroupBoundaryRecord;
using qs::elec::LtgGroupRecord;
using qs::elec::ProjectFrame;

// The drawing's lighting-group tables: present while the project is connected.
LtgGroupRecord* groupTable() {
  elecPerProjectData* project = qs::elec::currentElecProject();
  return project != nullptr ? project->cachedLtgGroup() : nullptr;
}

LtgGroupBoundaryRecord* boundaryTable() {
  elecPerProjectData* project = qs::elec::currentElecProject();
  return project != nullptr ? project->cachedLtgGroupBoundary() : nullptr;
}

// Runs an action statement on the project database. A failure leaves the
// rows as they were and is not reported; its pending error is taken off the
// component so that it is not reported later by an unrelated call.
void executeQuietly(qs::com::IProjectDatabase* db, const std::string& sql) {
  long done = 0;
  if (qs::com::failed(db->Execute(sql, done)) || done == 0) qs::elec::recordDatabaseError(db);
}

// Saves a row; a failed write is not reported either.
void saveQuietly(qs::elec::TableRecord& record) {
  if (!record.save()) qs::elec::recordDatabaseError(record.database());
}

// --- the label ----------------------------------------------------------------------------

constexpr double kSquareInchesPerSquareFoot = 144.0;

// A label field: its value from the group row, false when the row holds
// none (the pair then adds nothing).
struct LabelField {
  const char* key;
  bool (*value)(const LtgGroupRecord&, std::string&);
};

bool squareFeet(double value, std::string& out) {
  out = qs::elec::formatThousands(value, 1) + " sf";
  return true;
}

// A nullable length in inches as feet and inches.
bool feetInches(bool (LtgGroupRecord::*get)(double&) const, const LtgGroupRecord& g, std::string& out) {
  double inches = 0.0;
  if (!(g.*get)(inches)) return false;
  out = qs::elec::formatFeetInches(inches, 0);
  return true;
}

const LabelField kLabelFields[] = {
    {"Name",
     [](const LtgGroupRecord& g, std::string& out) {
       out = g.getSName();
       return true;
     }},
    {"ID",
     [](const LtgGroupRecord& g, std::string& out) {
       out = std::to_string(g.getINumber());
       return true;
     }},
    {"IC", [](const LtgGroupRecord& g, std::string& out) { return g.getSIlluminanceCategory(out); }},
    {"Horizontal Area",
     [](const LtgGroupRecord& g, std::string& out) {
       double area = 0.0;
       return g.getDArea(area) && squareFeet(area, out);
     }},
    {"Vertical Area",
     [](const LtgGroupRecord& g, std::string& out) {
       double length = 0.0;
       double height = 0.0;
       return g.getDLength(length) && g.getDHeight(height) &&
              squareFeet(length * height / kSquareInchesPerSquareFoot, out);
     }},
    {"Length",
     [](const LtgGroupRecord& g, std::string& out) { return feetInches(&LtgGroupRecord::getDLength, g, out); }},
    {"Mounting Height",
     [](const LtgGroupRecord& g, std::string& out) { return feetInches(&LtgGroupRecord::getDMountingHeight, g, out); }},
    {"Throw Distance",
     [](const LtgGroupRecord& g, std::string& out) { return feetInches(&LtgGroupRecord::getDThrowDistance, g, out); }},
    {"LPD",
     [](const LtgGroupRecord& g, std::string& out) {
       double v = 0.0;
       if (!g.getDLightingPowerDensity(v)) return false;
       out = qs::elec::formatThousands(v, 2);
       return true;
     }},
};

const LabelField* labelField(const std::string& key) {
  for (const LabelField& f : kLabelFields) {
    if (key == f.key) return &f;
  }
  return nullptr;
}

}  // namespace

ltgGroup::ltgGroup() = default;
ltgGroup::~ltgGroup() = default;

void ltgGroup::setClosed(bool closed) {
  assertWriteEnabled();
  closed_ = closed;
}

bool ltgGroup::length(double& out) const {
  assertReadEnabled();
  if (closed_) return false;
  const std::vector<AcGePoint2d>& points = boundary();
  out = 0.0;
  for (size_t i = 0; i + 1 < points.size(); ++i) out += points[i].distanceTo(points[i + 1]);
  return true;
}

bool ltgGroup::isInProject() const {
  assertReadEnabled();
  if (groupIndex() == -1) return false;
  LtgGroupRecord* groups = groupTable();
  return groups != nullptr && groups->loadByIndex(groupIndex());
}

bool ltgGroup::shouldDraw() const {
  // A group read back from a drawing saved after its row was deleted is
  // dropped; it shows nothing wherever it could not be erased.
  if (groupIndex() == 0) return false;
  return groupTable() == nullptr || groupIndex() == -1 || isInProject();
}

void ltgGroup::geometryEdited() {
  writeGeometryToDatabase();
  assignRoom();
}

void ltgGroup::leaderToggled() { writeGeometryToDatabase(); }

// --- the project rows -------------------------------------------------------------------------

void ltgGroup::writeGeometryToDatabase() const {
  assertReadEnabled();
  if (!isInProject()) return;
  LtgGroupRecord& group = *groupTable();
  LtgGroupBoundaryRecord& rows = *boundaryTable();
  const ProjectFrame frame = ProjectFrame::current();
  const std::int32_t index = groupIndex();
  const std::vector<AcGePoint2d>& points = boundary();

  for (size_t i = 0; i < points.size(); ++i) {
    const std::int32_t number = static_cast<std::int32_t>(i);
    if (rows.loadByTwoKeys(index, number)) {
      rows.beginEdit();
    } else {
      rows.beginNew();
      rows.setIxLtgGroup(index);
      rows.setINumber(number);
    }
    const AcGePoint2d p = frame.toProject(points[i]);
    rows.setDX(p.x);
    rows.setDY(p.y);
    saveQuietly(rows);
  }

  if (!group.loadByIndex(index)) return;
  group.beginEdit();
  double value = 0.0;
  if (area(value)) {
    group.setDArea(value / kSquareInchesPerSquareFoot);
  } else {
    group.setDAreaNull();
  }
  const AcGePoint2d labelAt = frame.toProject(label().location().convert2d());
  group.setDLabelX(labelAt.x);
  group.setDLabelY(labelAt.y);
  if (leaderShown()) {
    const AcGePoint2d end = frame.toProject(leader().endPoint().convert2d());
    const AcGePoint2d kink = frame.toProject(leader().middlePoint().convert2d());
    group.setDLeaderEndX(end.x);
    group.setDLeaderEndY(end.y);
    group.setDLeaderKinkX(kink.x);
    group.setDLeaderKinkY(kink.y);
  } else {
    group.setDLeaderEndXNull();
    group.setDLeaderEndYNull();
    group.setDLeaderKinkXNull();
    group.setDLeaderKinkYNull();
  }
  if (length(value)) {
    group.setDLength(value);
  } else {
    group.setDLengthNull();
  }
  saveQuietly(group);

  // Rows beyond the last vertex belong to vertices removed since.
  executeQuietly(group.database(), "delete from tblLtgGroupBoundary where ixLtgGroup = " + std::to_string(index) +
                                       " and iNumber >= " + std::to_string(points.size()));
}

void ltgGroup::reloadFromDatabase() {
  assertWriteEnabled();
  if (!isInProject()) return;
  LtgGroupBoundaryRecord& rows = *boundaryTable();
  const std::int32_t index = groupIndex();
  if (!rows.loadByTwoKeys(index, 0)) return;
  const ProjectFrame frame = ProjectFrame::current();

  std::vector<AcGePoint2d> points = boundary();
  bool changed = false;
  size_t count = 0;
  do {
    const AcGePoint2d p = frame.toDrawing(AcGePoint2d(rows.getDX(), rows.getDY()));
    if (count >= points.size()) {
      points.push_back(p);
      changed = true;
    } else if (!points[count].isEqualTo(p)) {
      points[count] = p;
      changed = true;
    }
    ++count;
  } while (rows.loadByTwoKeys(index, static_cast<std::int32_t>(count)));
  // The rows are the group's geometry: vertices they no longer hold go.
  if (points.size() > count) {
    points.resize(count);
    changed = true;
  }
  if (changed) setBoundary(std::move(points));

  LtgGroupRecord& group = *groupTable();
  if (group.loadByIndex(index)) {
    double x = 0.0;
    double y = 0.0;
    if (group.getDLabelX(x) && group.getDLabelY(y)) setLabelLocation(frame.toDrawing(AcGePoint2d(x, y)));
    double endX = 0.0;
    double endY = 0.0;
    double kinkX = 0.0;
    double kinkY = 0.0;
    if (group.getDLeaderEndX(endX) && group.getDLeaderEndY(endY) && group.getDLeaderKinkX(kinkX) &&
        group.getDLeaderKinkY(kinkY)) {
      const AcGePoint2d end = frame.toDrawing(AcGePoint2d(endX, endY));
      const AcGePoint2d kink = frame.toDrawing(AcGePoint2d(kinkX, kinkY));
      showLeader(true);
      setLeaderLocation(AcGePoint3d(end.x, end.y, 0.0), AcGePoint3d(kink.x, kink.y, 0.0));
    } else {
      showLeader(false);
    }
  }
  if (changed) assignRoom();
}

void ltgGroup::assignRoom() const {
  assertReadEnabled();
  const std::vector<AcGePoint2d>& points = boundary();
  bool found = false;
  std::int32_t room = 0;
  for (const AcDbObjectId& id : qs::elec::modelSpaceIds(drawingDatabase(), elecRoom::desc())) {
    elecRoom* candidate = nullptr;
    if (acdbOpenObject(candidate, id, AcDb::kForRead) != Acad::eOk) continue;
    for (const AcGePoint2d& p : points) {
      if (candidate->isInside(p)) {
        found = true;
        room = candidate->roomIndex();
        break;
      }
    }
    candidate->close();
    if (found) break;
  }
  if (!isInProject()) return;
  LtgGroupRecord& group = *groupTable();  // loaded with the group's row
  group.beginEdit();
  if (found) {
    group.setIxRoomL(room);
  } else {
    group.setIxRoomLNull();
  }
  saveQuietly(group);
}

void ltgGroup::reloadModelSpace(AcDbDatabase* db) {
  for (const AcDbObjectId& id : qs::elec::modelSpaceIds(db, ltgGroup::desc())) {
    ltgGroup* group = nullptr;
    if (acdbOpenObject(group, id, AcDb::kForWrite) != Acad::eOk) continue;
    group->reloadFromDatabase();
    group->close();
  }
}

void ltgGroup::updateLabel(const resbuf* layout) {
  assertWriteEnabled();
  if (!isInProject()) return;
  const LtgGroupRecord& group = *groupTable();  // loaded with the group's row

  double width = 0.0;
  const resbuf* cursor = readLabelWidth(layout, width);
  label().setWidth(width);
  std::string text;
  while (cursor != nullptr) {
    const resbuf* caption = cursor->rbnext;
    if (cursor->restype != RTSTR || caption == nullptr || caption->restype != RTSTR) {
      cursor = cursor->rbnext;
      continue;
    }
    const std::string key = cursor->resval.rstring != nullptr ? cursor->resval.rstring : "";
    std::string value;
    if (const LabelField* field = labelField(key); field != nullptr && field->value(group, value)) {
      const std::string shown = caption->resval.rstring != nullptr ? caption->resval.rstring : "";
      text += "\\P";
      // A field without a caption shows its value alone, not after a space.
      if (!shown.empty()) text += shown + " ";
      text += value;
    }
    cursor = caption->rbnext;
  }
  if (!text.empty()) text.erase(0, 2);
  label().setContents(text.c_str());
  alignLeader();
}

// --- filing -----------------------------------------------------------------------------------
//
// The record after the common entity fields:
//   Int32 version (3)
//   Int32 group index         -1: the record ends; 0: the group left the project, the record ends
//   Bool                      closed
//   Int32 count, Point2d * count
//   Bool [HardPointerId]      label layer
//   Bool [HardPointerId]      label text style
//   Double                    text height
//   MText record              the label
//   Bool                      leader shown
//   QSLeader record           the leader
//   Bool [HardPointerId]      leader layer
// Older records: version 0 is laid out as version 3; versions 1 and 2 end
// the label after the MText; version 2 then holds Bool leader shown, a host
// leader's common entity fields, the leader layer and one unused id.

Acad::ErrorStatus ltgGroup::dwgOutFields(AcDbDwgFiler* filer) const {
  assertReadEnabled();
  if (const Acad::ErrorStatus es = LabelledOutline::dwgOutFields(filer); es != Acad::eOk) return es;
  filer->writeInt32(kVersion);
  const std::int32_t index = groupIndex();
  if (index == -1) {
    filer->writeInt32(index);
    return filer->filerStatus();
  }
  // A group whose row was deleted is not kept.
  if (groupTable() != nullptr && !isInProject()) {
    filer->writeInt32(0);
    return filer->filerStatus();
  }
  filer->writeInt32(index);
  filer->writeBool(closed_);
  if (const Acad::ErrorStatus es = writeBoundary(filer); es != Acad::eOk) return es;
  return writeLabelAndLeader(filer);
}

Acad::ErrorStatus ltgGroup::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = LabelledOutline::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  Adesk::Int32 version = 0;
  if ((es = filer->readInt32(&version)) != Acad::eOk) return es;
  if (version > kVersion) return Acad::eMakeMeProxy;
  Adesk::Int32 index = 0;
  if ((es = filer->readInt32(&index)) != Acad::eOk) return es;
  setGroupIndex(index);
  if (index == 0) {
    // The group was saved after its row had gone: it goes too. A group read
    // from a file is not in its drawing yet; it enters it erased.
    if (!isDatabaseResident() || isWriteEnabled()) erase();
    return Acad::eOk;
  }
  if (index == -1) return Acad::eOk;
  if ((es = filer->readBool(&closed_)) != Acad::eOk) return es;
  if ((es = readBoundary(filer, false)) != Acad::eOk) return es;
  switch (version) {
    case 1:
      if ((es = readLabelOnly(filer)) != Acad::eOk) return es;
      setLeaderLayer(labelLayer());
      buildDefaultLeader();
      return Acad::eOk;
    case 2:
      if ((es = readLabelOnly(filer)) != Acad::eOk) return es;
      return readVersion2Leader(filer);
    default:
      return readLabelAndLeader(filer);
  }
}

Acad::ErrorStatus ltgGroup::dxfOutFields(AcDbDxfFiler* filer) const {
  assertReadEnabled();
  if (const Acad::ErrorStatus es = LabelledOutline::dxfOutFields(filer); es != Acad::eOk) return es;
  filer->writeItem(90, static_cast<int>(groupIndex()));
  filer->writeBool(91, closed_);
  return filer->filerStatus();
}

Acad::ErrorStatus ltgGroup::dxfInFields(AcDbDxfFiler* filer) {
  assertWriteEnabled();
  return LabelledOutline::dxfInFields(filer);
}
