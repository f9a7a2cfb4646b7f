#include "core/drawing_utils.h"

#include <cstdio>

#include "db/db_database.h"
#include "db/db_symbol_tables.h"
#include "lisp/ads.h"

namespace qs::elec {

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

std::string formatDecimalTrimmed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

}  // namespace qs::elec
