#include <algorithm>
#include <cmath>

#include "core/doc_state.h"
#include "db/db_symbol_tables.h"
#include "db/project_connection.h"
#include "lisp/ads.h"
#include "oneline/oneline_entities.h"

namespace qs::elec {

namespace {

// The definition tagged TAG in the reference's block, opened for read; the
// caller closes it.
AcDbAttributeDefinition* openAnchor(const AcDbBlockReference& ref, const char* tag) {
  AcDbBlockTableRecord* rec = nullptr;
  const AcDbObjectId block = ref.blockTableRecord();
  if (block.isNull() || acdbOpenObject(rec, block, AcDb::kForRead) != Acad::eOk) return nullptr;
  const std::vector<AcDbObjectId> ids = rec->entityIds();
  rec->close();
  for (const AcDbObjectId& id : ids) {
    AcDbAttributeDefinition* def = nullptr;
    if (id.isErased() || acdbOpenObject(def, id, AcDb::kForRead) != Acad::eOk) continue;
    if (def->tag() == tag) return def;
    def->close();
  }
  return nullptr;
}

}  // namespace

bool blockAnchor(const AcDbBlockReference& ref, const char* tag, AcGePoint3d& point) {
  AcDbAttributeDefinition* def = openAnchor(ref, tag);
  if (def == nullptr) {
    point = ref.position();
    return false;
  }
  point = def->position();
  def->close();
  point.transformBy(ref.blockTransform());
  return true;
}

bool blockAnchorText(const AcDbBlockReference& ref, const char* tag, std::string& text) {
  AcDbAttributeDefinition* def = openAnchor(ref, tag);
  if (def == nullptr) return false;
  text = def->textString();
  def->close();
  return true;
}

std::string nameOf(AcDbObjectId id) {
  std::string name;
  AcDbSymbolTableRecord* rec = nullptr;
  if (!id.isNull() && acdbOpenObject(rec, id, AcDb::kForRead) == Acad::eOk) {
    name = rec->getName();
    rec->close();
  }
  return name;
}

bool blockDefinitionExists(AcDbObjectId id) {
  AcDbBlockTableRecord* rec = nullptr;
  if (id.isNull() || acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) return false;
  rec->close();
  return true;
}

double dimscaleOf(const AcDbObject& object) {
  AcDbDatabase* db = object.database();
  if (db == nullptr) db = acdbHostApplicationServices()->workingDatabase();
  return db != nullptr ? db->dimscale() : 1.0;
}

AcGePoint3d closestOnSegment(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& p) {
  const AcGeVector3d ab = b - a;
  const double len2 = ab.lengthSqrd();
  if (len2 <= 0.0) return a;
  const double t = std::clamp((p - a).dotProduct(ab) / len2, 0.0, 1.0);
  return a + ab * t;
}

bool isFlipped(const AcDbBlockReference& ref) {
  const double sx = ref.scaleFactors().sx;
  const double nz = ref.normal().z;
  return (sx < 0.0 && nz > 0.0) || (sx > 0.0 && nz < 0.0);
}

Acad::ErrorStatus writeOptionalId(AcDbDwgFiler* filer, AcDbObjectId id, bool hard) {
  const bool present = id.isValid() && (!id.isErased() || filer->filerType() == AcDb::kUndoFiler);
  filer->writeBool(present);
  if (present) {
    if (hard) {
      filer->writeHardPointerId(id);
    } else {
      filer->writeSoftPointerId(id);
    }
  }
  return filer->filerStatus();
}

Acad::ErrorStatus readOptionalId(AcDbDwgFiler* filer, AcDbObjectId& id, bool hard) {
  id.setNull();
  bool present = false;
  Acad::ErrorStatus es = filer->readBool(&present);
  if (es != Acad::eOk || !present) return es;
  if (hard) {
    AcDbHardPointerId read;
    es = filer->readHardPointerId(&read);
    id = read;
  } else {
    AcDbSoftPointerId read;
    es = filer->readSoftPointerId(&read);
    id = read;
  }
  if (es == Acad::eUnknownHandle) {
    // The object is not in this drawing: the reference is dropped, the
    // record goes on.
    id.setNull();
    filer->resetFilerStatus();
    return Acad::eOk;
  }
  return es;
}

bool isCloningFiler(const AcDbDwgFiler* filer) {
  const AcDb::FilerType type = filer->filerType();
  return type == AcDb::kCopyFiler || type == AcDb::kDeepCloneFiler || type == AcDb::kWblockCloneFiler;
}

}  // namespace qs::elec

using namespace qs::elec;

// --- fields -----------------------------------------------------------------------------

oneLineDevice::oneLineDevice(const std::string& table, std::int32_t index) { setDatabaseLink(table, index); }

const std::string& oneLineDevice::tableName() const {
  assertReadEnabled();
  return tableName_;
}

std::int32_t oneLineDevice::rowIndex() const {
  assertReadEnabled();
  return rowIndex_;
}

std::int32_t oneLineDevice::deviceType() const {
  assertReadEnabled();
  return deviceType_;
}

void oneLineDevice::setDatabaseLink(const std::string& table, std::int32_t index) {
  assertWriteEnabled();
  tableName_ = table;
  rowIndex_ = index;
  deviceType_ = -2;
  if (table == "EquL") {
    deviceType_ = -1;
  } else if (table == "PanelInstance") {
    deviceType_ = 11;
  } else if (table == "Panel") {
    elecPerProjectData* project = currentElecProject();
    PanelRecord* panels = project != nullptr ? project->cachedPanel() : nullptr;
    if (panels != nullptr && index > 0 && panels->loadByIndex(index)) deviceType_ = panels->getIPanelType();
  }
}

AcDbObjectId oneLineDevice::feed1() const {
  assertReadEnabled();
  return feed1_;
}

AcDbObjectId oneLineDevice::feed2() const {
  assertReadEnabled();
  return feed2_;
}

void oneLineDevice::setFeed1(AcDbObjectId id) {
  assertWriteEnabled();
  feed1_ = id;
}

void oneLineDevice::setFeed2(AcDbObjectId id) {
  assertWriteEnabled();
  feed2_ = id;
}

void oneLineDevice::clearFeed(AcDbObjectId id) {
  assertWriteEnabled();
  if (feed1_ == id) {
    feed1_.setNull();
  } else if (feed2_ == id) {
    feed2_.setNull();
  }
}

int oneLineDevice::feedSlot(AcDbObjectId id) const {
  assertReadEnabled();
  if (id.isNull()) return 0;
  if (id == feed1_) return 1;
  if (id == feed2_) return 2;
  return 0;
}

const std::vector<AcDbObjectId>& oneLineDevice::connections() const {
  assertReadEnabled();
  return connections_;
}

void oneLineDevice::addConnection(AcDbObjectId id) {
  assertWriteEnabled();
  if (std::find(connections_.begin(), connections_.end(), id) == connections_.end()) connections_.push_back(id);
}

bool oneLineDevice::removeConnection(AcDbObjectId id) {
  assertWriteEnabled();
  const auto it = std::find(connections_.begin(), connections_.end(), id);
  if (it == connections_.end()) return false;
  connections_.erase(it);
  return true;
}

AcDbObjectId oneLineDevice::textStyle() const {
  assertReadEnabled();
  return textStyle_;
}

AcDbObjectId oneLineDevice::textLayer() const {
  assertReadEnabled();
  return textLayer_;
}

double oneLineDevice::textScale() const {
  assertReadEnabled();
  return textScale_;
}

void oneLineDevice::setTextStyle(AcDbObjectId id) {
  assertWriteEnabled();
  textStyle_ = id;
  LabelTextSettings s;
  s.style = id;
  labels_.applySettings(s);
}

void oneLineDevice::setTextLayer(AcDbObjectId id) {
  assertWriteEnabled();
  textLayer_ = id;
  LabelTextSettings s;
  s.layer = id;
  labels_.applySettings(s);
}

void oneLineDevice::setTextScale(double scale) {
  assertWriteEnabled();
  textScale_ = scale;
  labels_.applyTextSize(scale);
}

AcDbObjectId oneLineDevice::leaderLayer() const {
  assertReadEnabled();
  return leaderLayer_;
}

const std::string& oneLineDevice::leaderStyleName() const {
  assertReadEnabled();
  return leaderStyleName_;
}

double oneLineDevice::leaderSize() const {
  assertReadEnabled();
  return leaderSize_;
}

void oneLineDevice::setLeaderSettings(AcDbObjectId layer, const std::string& name, double size) {
  assertWriteEnabled();
  leaderLayer_ = layer;
  leaderStyleName_ = name;
  leaderSize_ = size;
  LabelTextSettings s;
  s.leaderLayer = layer;
  s.leaderName = name;
  s.leaderSize = size;
  labels_.applySettings(s);
}

int oneLineDevice::labelCount() const {
  assertReadEnabled();
  return labels_.count();
}

LabelList& oneLineDevice::labels() {
  assertWriteEnabled();
  return labels_;
}

const LabelList& oneLineDevice::labels() const {
  assertReadEnabled();
  return labels_;
}

// --- connection points ---------------------------------------------------------------------

AcGePoint3d oneLineDevice::inPoint(int) const { return AcGePoint3d::kOrigin; }

AcGePoint3d oneLineDevice::inPointFor(AcDbObjectId feeder) const { return inPoint(feedSlot(feeder) == 2 ? 2 : 1); }

AcGePoint3d oneLineDevice::outPoint() const { return AcGePoint3d::kOrigin; }

std::string oneLineDevice::inDirection(int) const { return "SIDE"; }

std::string oneLineDevice::inDirectionFor(AcDbObjectId feeder) const {
  return inDirection(feedSlot(feeder) == 2 ? 2 : 1);
}

std::string oneLineDevice::outDirection() const { return "SIDE"; }

std::string oneLineDevice::normalizeDirection(const std::string& word) {
  return word == "SIDE" || word == "ABOVE" || word == "BELOW" ? word : "SIDE";
}

double oneLineDevice::inAngle() const { return 0.0; }

double oneLineDevice::outAngle() const { return 0.0; }

void oneLineDevice::setBlockScale(double) {}

// --- drawing and editing: a bare device shows only its labels ----------------------------------

bool oneLineDevice::subWorldDraw(AcGiWorldDraw* wd) const {
  assertReadEnabled();
  labels_.draw(wd, textLayer_.isValid() && !textLayer_.isErased() ? textLayer_ : AcDbObjectId());
  return true;
}

Acad::ErrorStatus oneLineDevice::subTransformBy(const AcGeMatrix3d& xform) {
  assertWriteEnabled();
  labels_.transformBy(xform);
  return Acad::eOk;
}

// The host transforms the device itself instead: the owned symbols and
// labels must not be shared with a copy made behind the device's back.
Acad::ErrorStatus oneLineDevice::subGetTransformedCopy(const AcGeMatrix3d&, AcDbEntity*& copy) const {
  copy = nullptr;
  return Acad::eNotImplementedYet;
}

Acad::ErrorStatus oneLineDevice::subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
  assertReadEnabled();
  labels_.getGripPoints(gripPoints);
  return Acad::eOk;
}

Acad::ErrorStatus oneLineDevice::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  assertWriteEnabled();
  labels_.moveGripPointsAt(indices, offset);
  return Acad::eOk;
}

int oneLineDevice::baseGripCount() const { return labels_.gripCount(); }

// --- feeders follow the device ---------------------------------------------------------------

oneLineDevice::FeederPoints oneLineDevice::feederPoints() const {
  FeederPoints p;
  p.in1 = inPoint(1);
  p.in2 = inPoint(2);
  p.out = outPoint();
  return p;
}

namespace {

// The entities of the last selection: what an edit command is moving.
std::vector<AcDbObjectId> lastSelection() {
  std::vector<AcDbObjectId> ids;
  ads_name set;
  if (acedSSGet("P", nullptr, nullptr, nullptr, set) != RTNORM) return ids;
  std::int32_t count = 0;
  acedSSLength(set, &count);
  for (std::int32_t i = 0; i < count; ++i) {
    ads_name name;
    AcDbObjectId id;
    if (acedSSName(set, i, name) == RTNORM && acdbGetObjectId(id, name) == Acad::eOk) ids.push_back(id);
  }
  acedSSFree(set);
  return ids;
}

void moveFeederEnd(AcDbObjectId feeder, const AcGeVector3d& offset, bool start) {
  if (feeder.isNull() || offset.isZeroLength()) return;
  oneLineConnection* conn = nullptr;
  if (acdbOpenObject(conn, feeder, AcDb::kForWrite) != Acad::eOk) return;
  if (start) {
    conn->moveStartBy(offset);
  } else {
    conn->moveEndBy(offset);
  }
  conn->close();
}

}  // namespace

void oneLineDevice::dragFeeders(const FeederPoints& before, bool skipSelected) const {
  if (feed1_.isNull() && feed2_.isNull() && connections_.empty()) return;
  const FeederPoints after = feederPoints();
  std::vector<AcDbObjectId> skip;
  if (skipSelected) skip = lastSelection();
  const auto skipped = [&](AcDbObjectId id) { return std::find(skip.begin(), skip.end(), id) != skip.end(); };
  if (!skipped(feed1_)) moveFeederEnd(feed1_, after.in1 - before.in1, false);
  if (!skipped(feed2_)) moveFeederEnd(feed2_, after.in2 - before.in2, false);
  for (const AcDbObjectId& id : connections_) {
    if (!skipped(id)) moveFeederEnd(id, after.out - before.out, true);
  }
}

// Not offered: STRETCH falls back to the grips.
Acad::ErrorStatus oneLineDevice::subGetStretchPoints(AcGePoint3dArray&) const { return Acad::eNotImplementedYet; }

Acad::ErrorStatus oneLineDevice::subMoveStretchPointsAt(const AcDbIntArray&, const AcGeVector3d&) {
  return Acad::eNotImplementedYet;
}

Acad::ErrorStatus oneLineDevice::subGetGeomExtents(AcDbExtents& extents) const {
  assertReadEnabled();
  labels_.addExtents(extents);
  return Acad::eOk;
}

Acad::ErrorStatus oneLineDevice::subExplode(AcDbVoidPtrArray& entitySet) const {
  assertReadEnabled();
  return labels_.explode(entitySet, textLayer_.isValid() && !textLayer_.isErased() ? textLayer_ : AcDbObjectId());
}

void oneLineDevice::subList() const {
  AcDbEntity::subList();
  acutPrintf("                   Table = tbl%s\n", tableName_.c_str());
  acutPrintf("                   Index = %i\n", static_cast<int>(rowIndex_));
  std::string style;
  AcDbTextStyleTableRecord* rec = nullptr;
  if (!textStyle_.isNull() && acdbOpenObject(rec, textStyle_, AcDb::kForRead) == Acad::eOk) {
    style = rec->getName();
    rec->close();
  }
  acutPrintf("                   Text style = \"%s\"\n", style.c_str());
}

// --- filing --------------------------------------------------------------------------------------
//
// device   := version:Int32 tableName:String rowIndex:Int32 feed1:optSoft feed2:optSoft
//             textLayer:optHard textStyle:optHard textScale:Double
//             [version >= 4: leaderLayer:optHard leaderStyleName:String leaderSize:Double]
//             connectionCount:Int32 { optSoft } labels (oneline/oneline_label.h; before
//             version 2 only a count of 0 is read)
// optSoft  := Bool [SoftPointerId when true]     optHard := Bool [HardPointerId when true]

Acad::ErrorStatus oneLineDevice::dwgOutFields(AcDbDwgFiler* filer) const {
  assertReadEnabled();
  Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  const bool cloning = isCloningFiler(filer);
  filer->writeInt32(kObjectVersion);
  filer->writeString(tableName_);
  // A copy has no row of its own yet: its index is negated until the LISP
  // layer gives it one.
  filer->writeInt32(cloning && rowIndex_ >= 1 ? -rowIndex_ : rowIndex_);
  if (cloning) {
    filer->writeBool(false);
    filer->writeBool(false);
  } else {
    if ((es = writeOptionalId(filer, feed1_, false)) != Acad::eOk) return es;
    if ((es = writeOptionalId(filer, feed2_, false)) != Acad::eOk) return es;
  }
  if ((es = writeOptionalId(filer, textLayer_, true)) != Acad::eOk) return es;
  if ((es = writeOptionalId(filer, textStyle_, true)) != Acad::eOk) return es;
  filer->writeDouble(textScale_);
  if ((es = writeOptionalId(filer, leaderLayer_, true)) != Acad::eOk) return es;
  filer->writeString(leaderStyleName_);
  filer->writeDouble(leaderSize_);
  filer->writeInt32(static_cast<Adesk::Int32>(connections_.size()));
  for (const AcDbObjectId& id : connections_) {
    if ((es = writeOptionalId(filer, id, false)) != Acad::eOk) return es;
  }
  return labels_.dwgOutFields(filer);
}

Acad::ErrorStatus oneLineDevice::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  Adesk::Int32 version = 0;
  if ((es = filer->readInt32(&version)) != Acad::eOk) return es;
  if (version > kObjectVersion) return Acad::eMakeMeProxy;
  std::string table;
  Adesk::Int32 index = 0;
  if ((es = filer->readString(table)) != Acad::eOk) return es;
  if ((es = filer->readInt32(&index)) != Acad::eOk) return es;
  AcDbObjectId f1, f2, layer, style, leader;
  if ((es = readOptionalId(filer, f1, false)) != Acad::eOk) return es;
  if ((es = readOptionalId(filer, f2, false)) != Acad::eOk) return es;
  if ((es = readOptionalId(filer, layer, true)) != Acad::eOk) return es;
  if ((es = readOptionalId(filer, style, true)) != Acad::eOk) return es;
  double scale = 0.0;
  if ((es = filer->readDouble(&scale)) != Acad::eOk) return es;
  std::string leaderName;
  double leaderSize = 0.0;
  if (version >= 4) {
    if ((es = readOptionalId(filer, leader, true)) != Acad::eOk) return es;
    if ((es = filer->readString(leaderName)) != Acad::eOk) return es;
    if ((es = filer->readDouble(&leaderSize)) != Acad::eOk) return es;
  } else {
    leader = layer;
  }
  Adesk::Int32 count = 0;
  if ((es = filer->readInt32(&count)) != Acad::eOk) return es;
  std::vector<AcDbObjectId> connections;
  for (Adesk::Int32 i = 0; i < count; ++i) {
    AcDbObjectId id;
    if ((es = readOptionalId(filer, id, false)) != Acad::eOk) return es;
    if (id.isNull()) continue;
    if (version <= 2 && std::find(connections.begin(), connections.end(), id) != connections.end()) continue;
    connections.push_back(id);
  }
  LabelList labels;
  if (version >= 2) {
    if ((es = labels.dwgInFields(filer)) != Acad::eOk) return es;
  } else {
    // The first devices kept their labels in a layout of their own, which
    // this build cannot read: such a device stays a proxy with its record
    // unchanged; one without labels reads as usual.
    Adesk::Int32 count = 0;
    if ((es = filer->readInt32(&count)) != Acad::eOk) return es;
    if (count != 0) return Acad::eMakeMeProxy;
  }

  setDatabaseLink(table, index);
  feed1_ = f1;
  feed2_ = f2;
  connections_ = std::move(connections);
  if (isCloningFiler(filer)) {
    feed1_.setNull();
    feed2_.setNull();
    connections_.clear();
  }
  textLayer_ = layer;
  textStyle_ = style;
  textScale_ = scale;
  leaderLayer_ = leader;
  leaderStyleName_ = leaderName;
  leaderSize_ = leaderSize;
  labels_ = std::move(labels);
  return filer->filerStatus();
}

Acad::ErrorStatus oneLineDevice::dxfOutFields(AcDbDxfFiler* filer) const {
  assertReadEnabled();
  const Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeItem(1, tableName_);
  if (tableName_ == "Panel" || tableName_ == "PanelInstance") return filer->filerStatus();
  // The circuit that feeds the device's row, by its row index, so the LISP
  // layer can tell which circuit reaches it. Of the device tables only the
  // equipment list names a circuit (ixCircuit1); none has a second one for
  // group 92.
  elecPerProjectData* project = currentElecProject();
  if (project == nullptr || tableName_ != "EquL") return filer->filerStatus();
  EquLRecord* rows = project->cachedEquL();
  CircuitRecord* circuits = project->cachedCircuit();
  std::int32_t circuit = 0;
  if (rows != nullptr && circuits != nullptr && rows->loadByIndex(rowIndex_) && rows->getIxCircuit1(circuit) &&
      circuits->loadByIndex(circuit)) {
    filer->writeItem(91, static_cast<int>(circuit));
  }
  return filer->filerStatus();
}

Acad::ErrorStatus oneLineDevice::dxfInFields(AcDbDxfFiler* filer) {
  assertWriteEnabled();
  const Acad::ErrorStatus es = AcDbEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  // Nothing of the device is taken from group codes.
  while (true) {
    resbuf* item = acutNewRb(RTNONE);
    if (item == nullptr) return Acad::eOutOfMemory;
    const Acad::ErrorStatus read = filer->readItem(item);
    acutRelRb(item);
    if (read != Acad::eOk && read != Acad::eInvalidDxfCode) break;
  }
  return Acad::eOk;
}
