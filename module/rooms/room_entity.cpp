#include "rooms/room_entity.h"

#include <charconv>
#include <string>
#include <vector>

#include "core/doc_state.h"
#include "core/drawing_utils.h"
#include "core/lisp_framework.h"
#include "db/db_database.h"
#include "db/db_symbol_tables.h"
#include "db/project_connection.h"
#include "db/sql_quote.h"
#include "photometrics/room_lighting.h"

namespace {

using qs::elec::elecPerDocData;
using qs::elec::elecPerProjectData;
using qs::elec::RoomLRecord;

// The drawing's room table: present while the project is connected.
RoomLRecord* roomTable() {
  elecPerProjectData* project = qs::elec::currentElecProject();
  return project != nullptr ? project->cachedRoomL() : nullptr;
}

// While the clipboard is pasted, rooms of another project come along whole.
bool pasting() {
  resbuf names;
  names.restype = RTNONE;
  names.rbnext = nullptr;
  if (acedGetVar("CMDNAMES", &names) != RTNORM) return false;
  bool found = false;
  if (names.restype == RTSTR && names.resval.rstring != nullptr) {
    found = std::string(names.resval.rstring).find("PASTECLIP") != std::string::npos;
    delete[] names.resval.rstring;
  }
  return found;
}

// Runs an action statement on the project database. A failure leaves the
// rows as they were and is not reported; its pending error is taken off the
// component so that it is not reported later by an unrelated call.
void executeQuietly(qs::com::IProjectDatabase* db, const std::string& sql) {
  long done = 0;
  if (qs::com::failed(db->Execute(sql, done)) || done == 0) qs::elec::recordDatabaseError(db);
}

bool parseInt(const std::string& text, std::int32_t& out) {
  const char* end = text.data() + text.size();
  const auto [next, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && next == end && !text.empty();
}

// --- the label ----------------------------------------------------------------------------

// The room's lighting figures, from its lighting summary; without one the
// lighting fields of a label show their caption only.
struct RoomLightingFigures {
  bool available = false;
  std::string illuminanceCategory;
  double lpdAllowed = 0.0;
  double lpdActual = 0.0;
  double roomCavityRatio = 0.0;
  double footCandlesDesired = 0.0;
  double footCandlesActual = 0.0;
  double coefficientOfUtilization = 0.0;
};

RoomLightingFigures lightingFiguresFor(std::int32_t room) {
  RoomLightingFigures figures;
  elecPerProjectData* project = qs::elec::currentElecProject();
  qs::elec::RoomLightingSummary summary;
  if (project == nullptr || !summary.load(*project, room)) return figures;
  figures.available = true;
  figures.illuminanceCategory = summary.illuminanceCategory;
  figures.lpdAllowed = summary.lpdAllowed;
  figures.lpdActual = summary.lpdActual();
  figures.roomCavityRatio = summary.roomCavityRatio;
  figures.footCandlesDesired = summary.footCandlesDesired;
  figures.footCandlesActual = summary.footCandlesActual();
  figures.coefficientOfUtilization = summary.coefficientOfUtilization();
  return figures;
}

// What a label field is made from: the room's row (loaded), the room type's
// table and the lighting figures.
struct LabelSource {
  const RoomLRecord& room;
  qs::elec::RoomSRecord* roomTypes;
  const RoomLightingFigures& lighting;
};

std::string roomType(const LabelSource& s) {
  std::string description;
  if (s.room.getSDescription(description)) return description;
  if (s.roomTypes != nullptr && s.roomTypes->loadByIndex(s.room.getIxRoomS())) return s.roomTypes->getSDescription();
  return {};
}

struct LabelField {
  const char* key;
  bool needsLighting;
  std::string (*value)(const LabelSource&);
};

const LabelField kLabelFields[] = {
    {"Number", false, [](const LabelSource& s) { return s.room.getSNumber(); }},
    {"Type", false, roomType},
    {"Area", false, [](const LabelSource& s) { return qs::elec::formatFixed(s.room.getDArea(), 1) + " sf"; }},
    {"Perimeter", false, [](const LabelSource& s) { return qs::elec::formatFeetInches(s.room.getDPerimeter(), 0); }},
    {"IC", true, [](const LabelSource& s) { return s.lighting.illuminanceCategory; }},
    {"LPD Allowed", true, [](const LabelSource& s) { return qs::elec::formatThousands(s.lighting.lpdAllowed, 4); }},
    {"LPD Actual", true, [](const LabelSource& s) { return qs::elec::formatThousands(s.lighting.lpdActual, 3); }},
    {"RCR", true, [](const LabelSource& s) { return qs::elec::formatThousands(s.lighting.roomCavityRatio, 2); }},
    {"FC Desired", true, [](const LabelSource& s) { return qs::elec::formatFixed(s.lighting.footCandlesDesired, 2); }},
    {"FC Actual", true,
     [](const LabelSource& s) { return qs::elec::formatThousands(s.lighting.footCandlesActual, 1); }},
    {"CU", true,
     [](const LabelSource& s) { return qs::elec::formatThousands(s.lighting.coefficientOfUtilization, 3); }},
};

const LabelField* labelField(const std::string& key) {
  for (const LabelField& f : kLabelFields) {
    if (key == f.key) return &f;
  }
  return nullptr;
}

// --- devices --------------------------------------------------------------------------------

// The device kinds a room links: the extended-data key that marks a block as
// one, and the suffix of its table and row index.
struct DeviceKind {
  const char* key;
  const char* table;
};
const DeviceKind kDeviceKinds[] = {
    {"EQUIPMENT", "EquL"}, {"Jbox", "Jbox"},         {"LIGHT", "LtgL"},    {"Lvd", "LvdL"},
    {"Panel", "Panel"},    {"RECEPTACLE", "RecL"}, {"SWITCH", "Switch"},
};

// The statements that give the devices of one block reference the room.
std::vector<std::string> linkStatements(const AcDbBlockReference& block, std::int32_t room) {
  std::vector<std::string> out;
  for (const DeviceKind& kind : kDeviceKinds) {
    std::string flag;
    std::string text;
    std::int32_t row = 0;
    if (!qs::elec::readModuleXData(block, kind.key, flag) || flag != "YES") continue;
    if (!qs::elec::readModuleXData(block, std::string("ix") + kind.table, text) || !parseInt(text, row)) continue;
    out.push_back(std::string("update tbl") + kind.table + " set ixRoomL = " + std::to_string(room) + " where ix" +
                  kind.table + " = " + std::to_string(row));
  }
  return out;
}

}  // namespace

elecRoom::elecRoom() = default;
elecRoom::~elecRoom() = default;

bool elecRoom::isInProject() const {
  assertReadEnabled();
  if (roomIndex() == -1) return false;
  RoomLRecord* rooms = roomTable();
  return rooms != nullptr && rooms->loadByIndex(roomIndex());
}

bool elecRoom::shouldDraw() const {
  // A room read back from a drawing saved after its row was deleted is
  // dropped; it shows nothing wherever it could not be erased.
  if (roomIndex() == 0) return false;
  if (roomTable() == nullptr || roomIndex() == -1 || isInProject()) return true;
  return pasting();
}

void elecRoom::updateLabel(const resbuf* layout) {
  assertWriteEnabled();
  if (!isInProject()) {
    alignLeader();
    return;
  }
  // The summary asks the companion layer for figures; the room's row is
  // loaded again after it.
  const RoomLightingFigures lighting = lightingFiguresFor(roomIndex());
  if (!isInProject()) return;
  const RoomLRecord& room = *roomTable();  // loaded with the room's row
  elecPerProjectData* project = qs::elec::currentElecProject();
  const LabelSource source{room, project->cachedRoomS(), lighting};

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
    text += "\\P";
    text += caption->resval.rstring != nullptr ? caption->resval.rstring : "";
    text += " ";
    if (const LabelField* field = labelField(key); field != nullptr && (!field->needsLighting || lighting.available)) {
      text += field->value(source);
    }
    cursor = caption->rbnext;
  }
  if (!text.empty()) text.erase(0, 2);
  label().setContents(text.c_str());
  alignLeader();
}

void elecRoom::linkDevices() const {
  assertReadEnabled();
  unlinkDevices();
  elecPerProjectData* project = qs::elec::currentElecProject();
  if (project == nullptr || !project->isOpen()) return;
  const std::int32_t room = roomIndex();
  std::vector<std::string> statements;
  for (const AcDbObjectId& id : qs::elec::modelSpaceIds(drawingDatabase())) {
    if (id == objectId() || id.isErased()) continue;
    AcDbBlockReference* block = nullptr;
    if (acdbOpenObject(block, id, AcDb::kForRead) != Acad::eOk) continue;
    const AcDbAttribute* centreMark = block->attribute("CON_CENTER");
    const AcGePoint3d centre = centreMark != nullptr ? centreMark->alignmentPoint() : block->position();
    if (isInside(centre.convert2d())) {
      for (std::string& sql : linkStatements(*block, room)) statements.push_back(std::move(sql));
    }
    block->close();
  }
  for (const std::string& sql : statements) executeQuietly(project->database(), sql);
}

void elecRoom::unlinkDevices() const {
  assertReadEnabled();
  elecPerProjectData* project = qs::elec::currentElecProject();
  qs::elec::qsApp* app = qs::elec::application();
  const qs::elec::qsPerDocData* doc = app != nullptr ? app->currentDocData() : nullptr;
  if (project == nullptr || !project->isOpen() || doc == nullptr || boundary().empty()) return;
  // Rows of devices carry the alignment point they were placed against; the
  // companion layer knows which one the room's first vertex belongs to.
  const AcGePoint2d first = boundary().front();
  std::int32_t alignmentNumber = 0;
  const bool numbered = qs::elec::invokeCompanion(
      "util-alignmentPoint-getNumberFromPoint", acutBuildList(RTLB, RTREAL, first.x, RTREAL, first.y, RTLE, 0),
      [&](const resbuf*& result) {
        if (result == nullptr || (result->restype != RTSHORT && result->restype != RTLONG)) return false;
        alignmentNumber = result->restype == RTSHORT ? result->resval.rint : result->resval.rlong;
        return true;
      });
  if (!numbered) return;
  const std::string room = std::to_string(roomIndex());
  const std::string drawing = qs::elec::sqlQuote(doc->fileName());
  const std::string number = std::to_string(alignmentNumber);
  for (const DeviceKind& kind : kDeviceKinds) {
    const std::string table = kind.table;
    std::string sql;
    if (table == "Panel") {
      sql = "update tblPanel set ixRoomL = NULL  where ixRoomL = " + room +
            " and ixPanel IN(   select ixPanel from tblPanelInsertion where    sDrawing = " + drawing +
            "   and iAlignmentPointNumber = " + number + ")";
    } else {
      sql = "update tbl" + table + " set ixRoomL = NULL  where ixRoomL = " + room + " and sDrawing = " + drawing +
            " and iAlignmentPointNumber = " + number;
    }
    executeQuietly(project->database(), sql);
  }
}

Acad::ErrorStatus elecRoom::subErase(bool erasing) {
  if (const Acad::ErrorStatus es = LabelledOutline::subErase(erasing); es != Acad::eOk) return es;
  if (roomIndex() < 1) return Acad::eOk;
  if (erasing) {
    unlinkDevices();
  } else {
    linkDevices();
  }
  return Acad::eOk;
}

// --- filing -----------------------------------------------------------------------------------
//
// The record after the common entity fields:
//   Int32 version (3)
//   Int32 room index          -1: the record ends; 0: the room left the project, the record ends
//   Int32 count, Point2d * count
//   Bool [HardPointerId]      label layer
//   Bool [HardPointerId]      label text style
//   Double                    text height
//   MText record              the label
//   Bool                      leader shown
//   QSLeader record           the leader
//   Bool [HardPointerId]      leader layer
// Older records: version 0 holds nothing; versions 1 and 2 end the label
// after the MText; version 2 then holds Bool leader shown, a host leader's
// common entity fields, the leader layer and one unused id.

Acad::ErrorStatus elecRoom::dwgOutFields(AcDbDwgFiler* filer) const {
  assertReadEnabled();
  if (const Acad::ErrorStatus es = LabelledOutline::dwgOutFields(filer); es != Acad::eOk) return es;
  filer->writeInt32(kVersion);
  const std::int32_t index = roomIndex();
  if (index == -1) {
    filer->writeInt32(index);
    return filer->filerStatus();
  }
  // A room whose row was deleted is not kept, except in a paste, which
  // brings rooms of other projects along.
  if (roomTable() != nullptr && !isInProject() && !pasting()) {
    filer->writeInt32(0);
    return filer->filerStatus();
  }
  filer->writeInt32(index);
  if (const Acad::ErrorStatus es = writeBoundary(filer); es != Acad::eOk) return es;
  return writeLabelAndLeader(filer);
}

Acad::ErrorStatus elecRoom::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = LabelledOutline::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  Adesk::Int32 version = 0;
  if ((es = filer->readInt32(&version)) != Acad::eOk) return es;
  if (version > kVersion) return Acad::eMakeMeProxy;
  if (version == 0) return Acad::eOk;
  Adesk::Int32 index = 0;
  if ((es = filer->readInt32(&index)) != Acad::eOk) return es;
  setRoomIndex(index);
  if (index == 0) {
    // The room was saved after its row had gone: it goes too. A room read
    // from a file is not in its drawing yet; it enters it erased.
    if (!isDatabaseResident() || isWriteEnabled()) erase();
    return Acad::eOk;
  }
  if (index == -1) return Acad::eOk;
  switch (version) {
    case 1:
      if ((es = readBoundary(filer, false)) != Acad::eOk || (es = readLabelOnly(filer)) != Acad::eOk) return es;
      setLeaderLayer(labelLayer());
      buildDefaultLeader();
      return Acad::eOk;
    case 2:
      if ((es = readBoundary(filer, false)) != Acad::eOk || (es = readLabelOnly(filer)) != Acad::eOk) return es;
      return readVersion2Leader(filer);
    default:
      if ((es = readBoundary(filer, true)) != Acad::eOk) return es;
      return readLabelAndLeader(filer);
  }
}

Acad::ErrorStatus elecRoom::dxfOutFields(AcDbDxfFiler* filer) const {
  assertReadEnabled();
  if (const Acad::ErrorStatus es = LabelledOutline::dxfOutFields(filer); es != Acad::eOk) return es;
  filer->writeItem(90, static_cast<int>(roomIndex()));
  return filer->filerStatus();
}

Acad::ErrorStatus elecRoom::dxfInFields(AcDbDxfFiler* filer) {
  assertWriteEnabled();
  return LabelledOutline::dxfInFields(filer);
}
