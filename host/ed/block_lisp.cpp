// (block-insert "NAME" point [scale [rotation]]): places a block reference
// in model space of the current drawing, the way a user inserts a symbol.
// A block the drawing lacks is brought in from the drawing file NAME.dxf
// found on the support path; the reference gets one attribute per attribute
// definition of the block, with its default value, placed as the block
// places it.
#include <string>
#include <vector>

#include "db/db_database.h"
#include "db/db_symbol_tables.h"
#include "db/entities.h"
#include "ed/host_app.h"
#include "lisp/builtin_args.h"

namespace qs {

namespace {

using lisp::Call;
using lisp::LispError;
using lisp::Value;

AcGePoint3d pointArg(const Call& c, std::size_t i) {
  const std::vector<Value> items = lisp::vectorFromList(c.args[i]);
  if (items.size() < 2 || items.size() > 3 || !lisp::isNumber(items[0]) || !lisp::isNumber(items[1]) ||
      (items.size() == 3 && !lisp::isNumber(items[2]))) {
    throw LispError("bad argument type: point " + lisp::toPrin1(c.args[i]));
  }
  return {lisp::toDouble(items[0]), lisp::toDouble(items[1]), items.size() == 3 ? lisp::toDouble(items[2]) : 0.0};
}

// The block NAME of db, brought in from its drawing file when missing.
AcDbObjectId blockFor(AcDbDatabase* db, const std::string& name) {
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) throw LispError("block-insert: no block table");
  AcDbObjectId id;
  const bool have = table->getAt(name.c_str(), id) == Acad::eOk && !id.isErased();
  table->close();
  if (have) return id;
  std::string path;
  if (acdbHostApplicationServices()->findFile(path, (name + ".dwg").c_str(), db) != Acad::eOk) {
    throw LispError("block-insert: no drawing file for block " + name + " on the support path");
  }
  AcDbDatabase source(false, true);
  if (source.readDwgFile(path.c_str()) != Acad::eOk) throw LispError("block-insert: cannot read " + path);
  if (db->insert(id, name.c_str(), &source) != Acad::eOk || id.isNull()) {
    throw LispError("block-insert: cannot bring block " + name + " into the drawing");
  }
  return id;
}

Value blockInsert(Call& c) {
  lisp::checkArity(c, 2, 4);
  const std::string& name = lisp::argStr(c, 0);
  const AcGePoint3d position = pointArg(c, 1);
  const double scale = c.args.size() > 2 ? lisp::argNum(c, 2) : 1.0;
  const double rotation = c.args.size() > 3 ? lisp::argNum(c, 3) : 0.0;
  if (scale == 0.0) throw LispError("block-insert: a scale of 0");

  AcApDocument* doc = HostApp::instance().documents().curDocument();
  if (doc == nullptr || doc->database() == nullptr) throw LispError("no drawing is open");
  AcDbDatabase* db = doc->database();
  const AcDbObjectId blockId = blockFor(db, name);

  auto* ref = new AcDbBlockReference;
  ref->setDatabaseDefaults(db);
  ref->setBlockTableRecord(blockId);
  ref->setPosition(position);
  ref->setScaleFactors(AcGeScale3d(scale, scale, scale));
  ref->setRotation(rotation);

  AcDbBlockTableRecord* ms = nullptr;
  if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) {
    delete ref;
    throw LispError("block-insert: model space cannot be changed");
  }
  AcDbObjectId refId;
  const Acad::ErrorStatus es = ms->appendAcDbEntity(refId, ref);
  ms->close();
  if (es != Acad::eOk) {
    delete ref;
    throw LispError("block-insert: model space refused the reference");
  }

  AcDbBlockTableRecord* block = nullptr;
  if (acdbOpenObject(block, blockId, AcDb::kForRead) == Acad::eOk) {
    const AcGeMatrix3d toWorld = ref->blockTransform();
    for (const AcDbObjectId& id : block->entityIds()) {
      AcDbAttributeDefinition* def = nullptr;
      if (acdbOpenObject(def, id, AcDb::kForRead) != Acad::eOk) continue;
      if (!def->isConstant()) {
        auto* attribute = new AcDbAttribute;
        attribute->setAttributeFromBlock(def, toWorld);
        if (ref->appendAttribute(attribute) != Acad::eOk) delete attribute;
      }
      def->close();
    }
    block->close();
  }
  ref->close();
  ads_name n{};
  acdbGetAdsName(n, refId);
  return lisp::makeEname(n[0], n[1]);
}

}  // namespace

void installBlockBuiltins(lisp::Runtime& rt) {
  rt.defineBuiltin("block-insert", [](Call& c) -> Value { return blockInsert(c); });
}

}  // namespace qs
