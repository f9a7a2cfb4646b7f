#include "core/drawing_utils.h"

#include <cctype>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/doc_state.h"
#include "db/db_database.h"
#include "db/db_symbol_tables.h"
#include "db/entity_blockref.h"
#include "lisp/ads.h"

namespace qs::elec {

namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool appendToModelSpace(AcDbEntity* entity, AcDbObjectId& id) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTable* table = nullptr;
  if (db == nullptr || db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) {
    acedAlert("Failed to get block table!");
    return false;
  }
  AcDbSymbolTableRecord* record = nullptr;
  const Acad::ErrorStatus opened = table->getAt(ACDB_MODEL_SPACE, record, AcDb::kForWrite);
  table->close();
  if (opened != Acad::eOk) return false;
  AcDbBlockTableRecord* space = AcDbBlockTableRecord::cast(record);
  const bool appended = space != nullptr && space->appendAcDbEntity(id, entity) == Acad::eOk;
  record->close();
  return appended;
}

std::vector<AcDbObjectId> modelSpaceIds(AcDbDatabase* db, const AcRxClass* cls) {
  if (db == nullptr) db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTable* table = nullptr;
  if (db == nullptr || db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return {};
  AcDbSymbolTableRecord* record = nullptr;
  const Acad::ErrorStatus es = table->getAt(ACDB_MODEL_SPACE, record, AcDb::kForRead);
  table->close();
  if (es != Acad::eOk) return {};
  std::vector<AcDbObjectId> ids;
  if (const auto* space = AcDbBlockTableRecord::cast(record)) {
    for (const AcDbObjectId& id : space->entityIds()) {
      if (id.isErased()) continue;
      const AcRxClass* type = id.objectClass();
      if (cls == nullptr || (type != nullptr && type->isDerivedFrom(cls))) ids.push_back(id);
    }
  }
  record->close();
  return ids;
}

bool appendToModelSpaceAndClose(AcDbEntity* entity, AcDbObjectId& id) {
  if (!appendToModelSpace(entity, id)) return false;
  entity->close();
  return true;
}

bool setModuleXData(AcDbObject* object, const std::string& key, const std::string& value) {
  if (object == nullptr) return false;
  resbuf* xdata = acutBuildList(1001, "QUILLON", 1000, key.c_str(), 1000, value.c_str(), 0);
  const bool ok = object->setXData(xdata) == Acad::eOk;
  acutRelRb(xdata);
  return ok;
}

bool readModuleXData(const AcDbObject& object, const std::string& key, std::string& value) {
  resbuf* xdata = object.xData("QUILLON");
  bool found = false;
  for (const resbuf* rb = xdata; rb != nullptr; rb = rb->rbnext) {
    if (rb->restype == 1000 && rb->resval.rstring != nullptr && key == rb->resval.rstring) {
      const resbuf* next = rb->rbnext;
      if (next != nullptr && next->restype == 1000 && next->resval.rstring != nullptr) {
        value = next->resval.rstring;
        found = true;
      }
      break;
    }
  }
  acutRelRb(xdata);
  return found;
}

bool findBlockReference(AcDbDatabase* db, const std::string& blockName, AcGePoint2d& position, double& rotation) {
  AcDbBlockTable* table = nullptr;
  if (db == nullptr || db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return false;
  AcDbSymbolTableRecord* record = nullptr;
  const Acad::ErrorStatus opened = table->getAt(ACDB_MODEL_SPACE, record, AcDb::kForRead);
  table->close();
  if (opened != Acad::eOk) return false;
  const std::vector<AcDbObjectId> ids =
      AcDbBlockTableRecord::cast(record) != nullptr ? AcDbBlockTableRecord::cast(record)->entityIds()
                                                    : std::vector<AcDbObjectId>();
  record->close();
  const std::string wanted = upper(blockName);
  for (const AcDbObjectId& id : ids) {
    AcDbBlockReference* reference = nullptr;
    if (id.isErased() || acdbOpenObject(reference, id, AcDb::kForRead) != Acad::eOk) continue;
    bool match = false;
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, reference->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
      match = upper(block->getName()) == wanted;
      block->close();
    }
    if (match) {
      const AcGePoint3d at = reference->position();
      position.set(at.x, at.y);
      rotation = reference->rotation();
    }
    reference->close();
    if (match) return true;
  }
  return false;
}

bool findAlignmentPoint(qsPerDocData& doc, const std::string& blockName) {
  doc.alignmentPointSet = false;
  AcDbDatabase* db = doc.database() != nullptr ? doc.database() : acdbHostApplicationServices()->workingDatabase();
  AcGePoint2d position;
  double rotation = 0.0;
  if (!findBlockReference(db, blockName, position, rotation)) return false;
  doc.alignmentPoint = position;
  doc.alignmentX = position.x;
  doc.alignmentY = position.y;
  doc.alignmentAngle = rotation;
  doc.alignmentPointSet = true;
  return true;
}

bool isAlignmentPointSet(const qsPerDocData& doc, bool report) {
  if (doc.alignmentPointSet) return true;
  if (report) acutPrintf("%s", "\nAlignment point not set yet!\nIt must be set before ducts can be inserted.");
  return false;
}

std::string formatFixed(double value, int decimals) {
  char buffer[352];
  // Places past the buffer would be cut off anyway, and the C library sizes
  // a work area by the precision asked for (two billion places: gigabytes).
  const int places = std::clamp(decimals, 0, static_cast<int>(sizeof buffer));
  std::snprintf(buffer, sizeof buffer, "%.*f", places, value);
  return buffer;
}

std::string formatThousands(double value, int decimals) {
  std::string text = formatFixed(value, decimals);
  const size_t start = text.front() == '-' ? 1 : 0;
  size_t end = text.find('.');
  if (end == std::string::npos) end = text.size();
  for (size_t at = end; at > start + 3; at -= 3) text.insert(at - 3, 1, ',');
  return text;
}

std::string formatDecimalTrimmed(double value, int decimals) {
  std::string text = formatFixed(value, decimals);
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

std::string formatFeetInches(double inches, int decimals) {
  if (decimals < 0) decimals = 0;
  // Whole units of the last decimal place keep the feet and the remainder
  // exact, so 143.999 with no decimals is 12' and not 11'-12".
  const double unit = std::pow(10.0, decimals);
  // Feet and inches need a whole count of the last place; past 2^53 (or for
  // a value that is no number) there is none, and the length is shown in
  // inches as it stands.
  const double exact = std::fabs(inches) * unit;
  if (!(exact < 0x1p53)) return formatFixed(inches, decimals) + "\"";
  const long long scaled = std::llround(exact);
  const long long perFoot = 12LL * static_cast<long long>(unit);
  const long long feet = scaled / perFoot;
  const long long remainder = scaled % perFoot;
  std::string text = (inches < 0 && scaled > 0 ? "-" : "") + std::to_string(feet) + "'";
  if (remainder != 0) text += "-" + formatFixed(static_cast<double>(remainder) / unit, decimals) + "\"";
  return text;
}

std::string formatMetricLength(double millimetres, int decimals) {
  return formatFixed(millimetres / 1000.0, decimals) + " m";
}

}  // namespace qs::elec
