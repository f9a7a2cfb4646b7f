#include "core/block_lookup.h"

#include "core/lisp_framework.h"
#include "db/db_symbol_tables.h"

namespace qs::elec {

namespace {

AcDbObjectId existingBlock(AcDbDatabase& db, const std::string& name) {
  AcDbBlockTable* table = nullptr;
  if (db.getBlockTable(table, AcDb::kForRead) != Acad::eOk) return AcDbObjectId::kNull;
  AcDbObjectId id;
  const Acad::ErrorStatus es = table->getAt(name.c_str(), id);
  table->close();
  return es == Acad::eOk && !id.isErased() ? id : AcDbObjectId::kNull;
}

}  // namespace

bool ensureBlockDefinition(const std::string& name, AcDbObjectId& blockId, AcDbDatabase* db) {
  if (db == nullptr) db = acdbHostApplicationServices()->workingDatabase();
  if (db == nullptr || name.empty()) return false;
  if (AcDbObjectId id = existingBlock(*db, name); !id.isNull()) {
    blockId = id;
    return true;
  }
  std::string path;
  if (acdbHostApplicationServices()->findFile(path, (name + ".dwg").c_str(), db) != Acad::eOk) {
    invokeCompanion("qsBlock-alertMissing", acutBuildList(RTSTR, name.c_str(), 0));
    return false;
  }
  AcDbDatabase side(false, true);
  if (side.readDwgFile(path.c_str()) != Acad::eOk) return false;
  AcDbObjectId id;
  if (db->insert(id, name.c_str(), &side) != Acad::eOk || id.isNull()) return false;
  blockId = id;
  return true;
}

}  // namespace qs::elec
