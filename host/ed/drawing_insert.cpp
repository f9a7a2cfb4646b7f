// Another program's drawing brought into the current one as a block: the
// architect's plan as the background of a floor plan.
//
//   (drawing-insert "PATH.dxf" '(x y) [rotation])   returns the reference
//   INSERTDXF                                        asks for the file and point
//
// The file's model space becomes a block named after the file (a name made
// unique when the drawing has one like it), placed on a layer of the same
// name, scaled from the file's units ($INSUNITS) to the drawing's: a plan
// drawn in millimetres comes in at 1/25.4 in a drawing in inches. When either
// drawing has no units the scale is 1. Repairs made while reading the file
// are summarised on the command line.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "db/db_database.h"
#include "db/db_repairs.h"
#include "db/db_symbol_tables.h"
#include "db/entities.h"
#include "ed/commands.h"
#include "ed/host_app.h"
#include "ed/ucs.h"
#include "lisp/builtin_args.h"

namespace qs {

namespace {

using lisp::Call;
using lisp::LispError;
using lisp::Value;

// Metres in one drawing unit, by $INSUNITS (0: none, or a code past the list).
double metresPerUnit(int units) {
  static const double metres[] = {
      0.0,     0.0254,  0.3048, 1609.344, 0.001, 0.01,  1.0,    1000.0, 0.0254e-6, 0.0254e-3,  0.9144,
      1e-10,   1e-9,    1e-6,   0.1,      10.0,  100.0, 1e9,    1.495978707e11, 9.4607304725808e15, 3.0856775814913673e16,
  };
  if (units < 0 || units >= static_cast<int>(std::size(metres))) return 0.0;
  return metres[units];
}

bool nameIsFree(AcDbDatabase* db, const std::string& name) {
  AcDbBlockTable* blocks = nullptr;
  AcDbLayerTable* layers = nullptr;
  bool free = true;
  if (db->getBlockTable(blocks, AcDb::kForRead) == Acad::eOk) {
    free = !blocks->has(name.c_str());
    blocks->close();
  }
  if (free && db->getLayerTable(layers, AcDb::kForRead) == Acad::eOk) {
    free = !layers->has(name.c_str());
    layers->close();
  }
  return free;
}

// A block and layer name from the file's name: characters names cannot hold
// become "_", and a number follows when the name is taken.
std::string nameFor(AcDbDatabase* db, const std::string& path) {
  std::string base = std::filesystem::path(path).stem().string();
  for (char& c : base) {
    if (std::string_view("<>/\\\":;?,=|`*").find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 32) {
      c = '_';
    }
  }
  if (base.empty()) base = "DRAWING";
  if (base.size() > 200) base.resize(200);
  if (nameIsFree(db, base)) return base;
  for (int n = 2;; ++n) {
    const std::string candidate = base + "_" + std::to_string(n);
    if (nameIsFree(db, candidate)) return candidate;
  }
}

AcDbObjectId insertDrawing(AcDbDatabase* db, const std::string& path, const AcGePoint3d& at, double rotation) {
  AcDbDatabase source(false, true);
  std::string error;
  if (source.readDwgFile(path.c_str(), &error) != Acad::eOk) throw LispError("drawing-insert: " + error);
  if (const std::string repaired = db::repairSummary(db::readRepairs(source)); !repaired.empty()) {
    HostApp::instance().print("\n" + path + ": " + repaired);
  }
  const std::string name = nameFor(db, path);
  AcDbObjectId blockId;
  if (db->insert(blockId, name.c_str(), &source) != Acad::eOk || blockId.isNull()) {
    throw LispError("drawing-insert: cannot make the block " + name + " of " + path);
  }
  AcDbLayerTable* layers = nullptr;
  if (db->getLayerTable(layers, AcDb::kForWrite) != Acad::eOk) throw LispError("drawing-insert: no layer table");
  auto* layer = new AcDbLayerTableRecord;
  layer->setName(name.c_str());
  AcDbObjectId layerId;
  const Acad::ErrorStatus les = layers->add(layerId, layer);
  layers->close();
  if (les != Acad::eOk) {
    delete layer;
    throw LispError("drawing-insert: cannot add the layer " + name);
  }
  layer->close();

  const double theirs = metresPerUnit(source.insunits());
  const double ours = metresPerUnit(db->insunits());
  const double scale = theirs > 0.0 && ours > 0.0 ? theirs / ours : 1.0;
  auto* ref = new AcDbBlockReference;
  ref->setDatabaseDefaults(db);
  ref->setBlockTableRecord(blockId);
  ref->setPosition(at);
  ref->setScaleFactors(AcGeScale3d(scale, scale, scale));
  ref->setRotation(rotation);
  ref->setLayer(layerId);
  AcDbBlockTableRecord* ms = nullptr;
  if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) {
    delete ref;
    throw LispError("drawing-insert: model space cannot be changed");
  }
  AcDbObjectId refId;
  const Acad::ErrorStatus es = ms->appendAcDbEntity(refId, ref);
  ms->close();
  if (es != Acad::eOk) {
    delete ref;
    throw LispError("drawing-insert: model space refused the reference");
  }
  ref->close();
  return refId;
}

AcDbDatabase* currentDrawing() {
  AcApDocument* doc = HostApp::instance().documents().curDocument();
  if (doc == nullptr || doc->database() == nullptr) throw LispError("no drawing is open");
  return doc->database();
}

Value drawingInsert(Call& c) {
  lisp::checkArity(c, 2, 3);
  const std::string& path = lisp::argStr(c, 0);
  const std::vector<Value> items = lisp::vectorFromList(c.args[1]);
  if (items.size() < 2 || items.size() > 3 || !lisp::isNumber(items[0]) || !lisp::isNumber(items[1]) ||
      (items.size() == 3 && !lisp::isNumber(items[2]))) {
    throw LispError("bad argument type: point " + lisp::toPrin1(c.args[1]));
  }
  const AcGePoint3d at(lisp::toDouble(items[0]), lisp::toDouble(items[1]),
                       items.size() == 3 ? lisp::toDouble(items[2]) : 0.0);
  const double rotation = c.args.size() > 2 ? lisp::argNum(c, 2) : 0.0;
  const AcDbObjectId id = insertDrawing(currentDrawing(), path, at, rotation);
  ads_name n{};
  acdbGetAdsName(n, id);
  return lisp::makeEname(n[0], n[1]);
}

ed::CommandStatus insertDxfCommand() {
  char path[1024] = {0};
  if (acedGetString(1, "\nDrawing file to insert: ", path, sizeof path) != RTNORM || path[0] == '\0') {
    return ed::CommandStatus::Cancelled;
  }
  ads_point p;
  if (acedGetPoint(nullptr, "\nSpecify insertion point: ", p) != RTNORM) return ed::CommandStatus::Cancelled;
  AcApDocument* doc = HostApp::instance().documents().curDocument();
  if (doc == nullptr) return ed::CommandStatus::Cancelled;
  const AcGePoint3d at = ed::ucsToWorld(AcGePoint3d(p[0], p[1], p[2]));
  doc->lispNamespace().callByName("drawing-insert", {lisp::makeString(path), lisp::list({lisp::makeReal(at.x),
                                                                                       lisp::makeReal(at.y),
                                                                                       lisp::makeReal(at.z)})});
  return ed::CommandStatus::Done;
}

}  // namespace

void installDrawingInsertBuiltins(lisp::Runtime& rt) {
  rt.defineBuiltin("drawing-insert", [](Call& c) -> Value { return drawingInsert(c); });
  ed::CommandRegistry::instance().add("INSERTDXF", insertDxfCommand);
}

}  // namespace qs
