// LISP builtins of the drawing database: entity lists (entget, entmod,
// entmake ...), symbol tables (tblsearch, tblnext ...) and applications.
//
// Entity lists are the group-code items of an object's dxfOutFields turned
// into (code . value) pairs; lists coming back are turned into items and read
// with dxfInFields.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lisp/builtin_args.h"
#include "db/db_dictionary.h"
#include "db/db_proxy.h"
#include "db/db_resbuf.h"
#include "db/db_slot.h"
#include "db/dxf_items.h"
#include "db/entity_blockref.h"
#include "db/entity_polyline2d.h"
#include "db/record_filer.h"
#include "ed/host_app.h"
#include "lisp/builtins_common.h"
#include "lisp/group_codes.h"

namespace qs {

namespace {

using db::DxfItem;
using db::DxfItems;
using lisp::Call;
using lisp::GroupValue;
using lisp::Kind;
using lisp::LispError;
using lisp::Value;

// --- arguments ------------------------------------------------------------------------



AcDbObjectId idOf(const Value& v) {
  if (!lisp::is(v, Kind::Ename)) throw LispError("bad argument type: lentityp " + lisp::toPrin1(v));
  const auto& e = lisp::as<lisp::Ename>(v);
  AcDbObjectId id;
  acdbGetObjectId(id, e.words);
  return id;
}

AcDbDatabase* currentDatabase() {
  AcApDocument* doc = HostApp::instance().documents().curDocument();
  if (doc == nullptr || doc->database() == nullptr) throw LispError("no drawing is open");
  return doc->database();
}

Value enameOf(const AcDbObjectId& id) {
  ads_name n{};
  if (acdbGetAdsName(n, id) != Acad::eOk) return nullptr;
  return lisp::makeEname(n[0], n[1]);
}

std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

const AcDbObject* peek(const AcDbObjectId& id) { return id.slot() ? id.slot()->object.get() : nullptr; }

// --- items <-> LISP pairs ----------------------------------------------------------------

double realOf(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// The end of the group that starts at items[i]: a point's coordinate items
// belong to it.
size_t groupEnd(const DxfItems& items, size_t i, size_t to) {
  size_t j = i + 1;
  if (lisp::groupValueKind(items[i].code) != GroupValue::Point) return j;
  if (j < to && db::isPointCoordinate(items[i].code, items[j].code, 1)) {
    ++j;
    if (j < to && db::isPointCoordinate(items[i].code, items[j].code, 2)) ++j;
  }
  return j;
}

// Drawing files keep angles (groups 50-58) in degrees; entity lists carry
// them in radians, as every angle in LISP is.
bool isAngleCode(int code) { return code >= 50 && code <= 58; }
constexpr double kDegreesPerRadian = 57.29577951308232;

// The pairs of items[from, to), points gathered from their coordinate items.
std::vector<Value> pairsOf(const DxfItems& items, size_t from, size_t to, AcDbDatabase* db) {
  std::vector<Value> out;
  for (size_t i = from; i < to; i = groupEnd(items, i, to)) {
    const DxfItem& item = items[i];
    const Value key = lisp::makeInt(item.code);
    switch (lisp::groupValueKind(item.code)) {
      case GroupValue::Real: {
        const double v = realOf(item.value);
        out.push_back(lisp::cons(key, lisp::makeReal(isAngleCode(item.code) ? v / kDegreesPerRadian : v)));
        break;
      }
      case GroupValue::Point: {
        // A point code without its coordinate items carries a single number.
        const size_t end = groupEnd(items, i, to);
        if (end == i + 1) {
          out.push_back(lisp::cons(key, lisp::makeReal(realOf(item.value))));
          break;
        }
        std::vector<Value> coords;
        for (size_t k = i; k < end; ++k) coords.push_back(lisp::makeReal(realOf(items[k].value)));
        out.push_back(lisp::cons(key, lisp::listFromVector(coords)));
        break;
      }
      case GroupValue::Int16:
      case GroupValue::Int32:
        out.push_back(lisp::cons(key, lisp::makeInt(static_cast<std::int32_t>(std::strtol(item.value.c_str(), nullptr, 10)))));
        break;
      case GroupValue::Int64: {
        const long long n = std::strtoll(item.value.c_str(), nullptr, 10);
        const bool fits = n >= INT32_MIN && n <= INT32_MAX;
        out.push_back(lisp::cons(key, fits ? lisp::makeInt(static_cast<std::int32_t>(n)) : lisp::makeReal(static_cast<double>(n))));
        break;
      }
      case GroupValue::Ename: {
        AcDbObjectId id;
        const AcDbHandle h(item.value.c_str());
        if (h.isNull() || db == nullptr || db->getAcDbObjectId(id, false, h) != Acad::eOk) break;
        out.push_back(lisp::cons(key, enameOf(id)));
        break;
      }
      case GroupValue::Binary: out.push_back(lisp::cons(key, lisp::makeString(item.value))); break;
      case GroupValue::String:
      case GroupValue::Unknown: out.push_back(lisp::cons(key, lisp::makeString(item.value))); break;
    }
  }
  return out;
}

// One (code . value) pair as items; the items of a point stay together.
DxfItems itemsOf(const Value& pair, AcDbDatabase* db) {
  if (!lisp::is(pair, Kind::Cons) || !lisp::is(lisp::as<lisp::Cons>(pair).car, Kind::Int)) {
    throw LispError("bad DXF group: " + lisp::toPrin1(pair));
  }
  const auto& cell = lisp::as<lisp::Cons>(pair);
  const int code = lisp::as<lisp::Int>(cell.car).value;
  const Value& v = cell.cdr;
  auto bad = [&]() -> LispError { return LispError("bad DXF group: " + lisp::toPrin1(pair)); };
  switch (lisp::groupValueKind(code)) {
    case GroupValue::Point: {
      if (lisp::isNumber(v)) return {{code, db::formatDxfReal(lisp::toDouble(v))}};
      if (!lisp::is(v, Kind::Cons)) throw bad();
      const std::vector<Value> coords = lisp::vectorFromList(v);
      if (coords.size() < 2 || coords.size() > 3) throw bad();
      DxfItems out;
      for (size_t k = 0; k < coords.size(); ++k) {
        if (!lisp::isNumber(coords[k])) throw bad();
        out.push_back({code + 10 * static_cast<int>(k), db::formatDxfReal(lisp::toDouble(coords[k]))});
      }
      return out;
    }
    case GroupValue::Real: {
      if (!lisp::isNumber(v)) throw bad();
      const double value = lisp::toDouble(v);
      return {{code, db::formatDxfReal(isAngleCode(code) ? value * kDegreesPerRadian : value)}};
    }
    case GroupValue::Int16:
    case GroupValue::Int32:
    case GroupValue::Int64:
      if (!lisp::is(v, Kind::Int)) throw bad();
      return {{code, std::to_string(lisp::as<lisp::Int>(v).value)}};
    case GroupValue::Ename: {
      const AcDbObjectId id = idOf(v);
      return {{code, (!id.isNull() && id.database() == db) ? id.handle().text() : std::string("0")}};
    }
    case GroupValue::String:
    case GroupValue::Binary:
      if (!lisp::is(v, Kind::String)) throw bad();
      return {{code, lisp::as<lisp::String>(v).value}};
    case GroupValue::Unknown: break;
  }
  throw bad();
}

// --- extended data --------------------------------------------------------------------------

// (-3 ("APP" (1000 . "x") ...) ...) of an object, for the applications that
// match one of the patterns.
Value xdataGroup(const AcDbObject& obj, const std::vector<std::string>& patterns, AcDbDatabase* db) {
  db::RbChain xdata(obj.xData());
  std::vector<Value> apps;
  std::vector<Value> current;
  std::string app;
  bool wanted = false;
  auto flush = [&] {
    if (wanted) apps.push_back(lisp::cons(lisp::makeString(app), lisp::listFromVector(current)));
    current.clear();
  };
  for (const resbuf* rb = xdata.get(); rb != nullptr; rb = rb->rbnext) {
    if (rb->restype == 1001) {
      flush();
      app = rb->resval.rstring ? rb->resval.rstring : "";
      wanted = false;
      for (const std::string& p : patterns) wanted = wanted || lisp::detail::wildcardMatch(upper(app), upper(p));
      continue;
    }
    db::DxfItemFiler text(db);
    text.writeResBuf(*rb);
    for (const Value& pair : pairsOf(text.items(), 0, text.items().size(), db)) current.push_back(pair);
  }
  flush();
  if (apps.empty()) return nullptr;
  return lisp::cons(lisp::makeInt(-3), lisp::listFromVector(apps));
}

// The chain for setXData from the body of a -3 group; throws on a malformed one.
db::RbChain xdataChain(const Value& apps, AcDbDatabase* db) {
  DxfItems items;
  for (const Value& app : lisp::vectorFromList(apps)) {
    if (!lisp::is(app, Kind::Cons) || !lisp::is(lisp::as<lisp::Cons>(app).car, Kind::String)) {
      throw LispError("bad extended data: " + lisp::toPrin1(app));
    }
    items.push_back({1001, lisp::as<lisp::String>(lisp::as<lisp::Cons>(app).car).value});
    for (const Value& pair : lisp::vectorFromList(lisp::as<lisp::Cons>(app).cdr)) {
      for (DxfItem& item : itemsOf(pair, db)) items.push_back(std::move(item));
    }
  }
  db::DxfItemFiler in(db, std::move(items));
  resbuf* head = nullptr;
  resbuf** tail = &head;
  db::DxfValue v;
  while (v.read(&in) == Acad::eOk) {
    *tail = db::copyResbuf(*v.operator->());
    tail = &(*tail)->rbnext;
  }
  return db::RbChain(head);
}

// --- entity lists ---------------------------------------------------------------------------

std::string typeName(const AcDbObject& obj) {
  const AcRxClass* cls = obj.isA();
  return *cls->dxfName() != '\0' ? cls->dxfName() : cls->name();
}

Value entityList(const AcDbObject& obj, const std::vector<std::string>& apps) {
  AcDbDatabase* db = obj.database();
  db::DxfItemFiler out(db);
  obj.dxfOutFields(&out);
  const DxfItems& items = out.items();
  std::vector<Value> list{lisp::cons(lisp::makeInt(-1), enameOf(obj.objectId())),
                          lisp::cons(lisp::makeInt(0), lisp::makeString(typeName(obj)))};
  if (!obj.ownerId().isNull()) list.push_back(lisp::cons(lisp::makeInt(330), enameOf(obj.ownerId())));
  list.push_back(lisp::cons(lisp::makeInt(5), lisp::makeString(obj.handle().text())));
  // The handle and owner lead the object's own items; they are already there.
  size_t start = 0;
  while (start < items.size() && (items[start].code == 5 || items[start].code == 330)) ++start;
  const bool entity = AcDbEntity::cast(&obj) != nullptr;
  for (size_t i = start; i < items.size();) {
    const size_t end = groupEnd(items, i, items.size());
    for (const Value& pair : pairsOf(items, i, end, db)) list.push_back(pair);
    if (entity && items[i].code == 100 && items[i].value == "AcDbEntity") {
      const bool paper = db != nullptr && obj.ownerId() == db->paperSpaceId();
      list.push_back(lisp::cons(lisp::makeInt(67), lisp::makeInt(paper ? 1 : 0)));
      list.push_back(lisp::cons(lisp::makeInt(410), lisp::makeString(paper ? "Layout1" : "Model")));
    }
    i = end;
  }
  if (!apps.empty()) {
    if (Value x = xdataGroup(obj, apps, db)) list.push_back(x);
  }
  return lisp::listFromVector(list);
}

// Items in the layout of a class's own output: lists made by hand carry no
// subclass markers, and each class reads its items after its marker. Every
// group goes to the first subclass of the template that writes its code (the
// entity's common groups to AcDbEntity), the rest to the last one.
DxfItems arranged(const std::vector<DxfItems>& groups, const DxfItems& templ) {
  for (const DxfItems& g : groups) {
    if (!g.empty() && g.front().code == 100) {
      DxfItems flat;
      for (const DxfItems& x : groups) flat.insert(flat.end(), x.begin(), x.end());
      return flat;
    }
  }
  std::vector<std::string> markers;
  std::vector<std::set<int>> codes;
  for (const DxfItem& item : templ) {
    if (item.code == 100) {
      markers.push_back(item.value);
      codes.emplace_back();
    } else if (!markers.empty()) {
      codes.back().insert(item.code);
    }
  }
  if (markers.empty()) {
    DxfItems flat;
    for (const DxfItems& x : groups) flat.insert(flat.end(), x.begin(), x.end());
    return flat;
  }
  static const std::set<int> common{8, 6, 62, 420, 370, 48, 60, 67, 410, 440, 347, 348, 284};
  std::vector<DxfItems> buckets(markers.size());
  for (const DxfItems& g : groups) {
    const int code = g.front().code;
    size_t at = markers.size() - 1;
    bool placed = false;
    for (size_t j = 0; j < markers.size() && !placed; ++j) {
      if (codes[j].count(code) != 0) {
        at = j;
        placed = true;
      }
    }
    for (size_t j = 0; j < markers.size() && !placed; ++j) {
      if (markers[j] == "AcDbEntity" && common.count(code) != 0) {
        at = j;
        placed = true;
      }
    }
    buckets[at].insert(buckets[at].end(), g.begin(), g.end());
  }
  DxfItems out;
  for (size_t j = 0; j < markers.size(); ++j) {
    out.push_back({100, markers[j]});
    out.insert(out.end(), buckets[j].begin(), buckets[j].end());
  }
  return out;
}

struct ParsedList {
  AcDbObjectId id;         // -1
  std::string type;        // 0
  std::vector<DxfItems> groups;
  Value xdata;             // the body of -3
  bool hasXData = false;
  std::string layer;       // 8, when given
};

ParsedList parseList(const Value& list, AcDbDatabase* db) {
  if (!lisp::is(list, Kind::Cons)) throw LispError("bad argument type: listp " + lisp::toPrin1(list));
  ParsedList p;
  for (const Value& pair : lisp::vectorFromList(list)) {
    if (!lisp::is(pair, Kind::Cons) || !lisp::is(lisp::as<lisp::Cons>(pair).car, Kind::Int)) {
      throw LispError("bad DXF group: " + lisp::toPrin1(pair));
    }
    const auto& cell = lisp::as<lisp::Cons>(pair);
    const int code = lisp::as<lisp::Int>(cell.car).value;
    switch (code) {
      case -1: p.id = idOf(cell.cdr); break;
      case -3:
        p.xdata = cell.cdr;
        p.hasXData = true;
        break;
      case 0:
        if (!lisp::is(cell.cdr, Kind::String)) throw LispError("bad DXF group: " + lisp::toPrin1(pair));
        p.type = lisp::as<lisp::String>(cell.cdr).value;
        break;
      case 5:
      case 330:
      case 67:
      case 410: break;  // identity and space are not changed through lists
      default:
        if (code < 0) break;
        p.groups.push_back(itemsOf(pair, db));
        if (code == 8) p.layer = p.groups.back().front().value;
        break;
    }
  }
  return p;
}

// A layer a list names that the drawing does not have is made, as the
// command line would.
bool ensureLayer(AcDbDatabase* db, const std::string& name) {
  if (name.empty()) return true;
  AcDbLayerTable* layers = nullptr;
  if (db->getLayerTable(layers, AcDb::kForRead) != Acad::eOk) return false;
  const bool exists = layers->has(name.c_str());
  if (exists || layers->upgradeOpen() != Acad::eOk) {
    layers->close();
    return exists;
  }
  auto* rec = new AcDbLayerTableRecord;
  bool ok = rec->setName(name.c_str()) == Acad::eOk && layers->add(rec) == Acad::eOk;
  if (ok) {
    rec->close();
  } else {
    delete rec;
  }
  layers->close();
  return ok;
}

// Applies the extended data of a list; false when an application is not
// registered or the data is malformed.
bool applyXData(AcDbObject* obj, const ParsedList& p, AcDbDatabase* db) {
  if (!p.hasXData) return true;
  db::RbChain chain = xdataChain(p.xdata, db);
  return chain == nullptr || obj->setXData(chain.get()) == Acad::eOk;
}

// A block reference must name a block the drawing has (and not a layout):
// one without would be saved as a reference to nothing.
bool namesABlock(const AcDbObject* obj) {
  const auto* ref = AcDbBlockReference::cast(obj);
  if (ref == nullptr) return true;
  const auto* block = AcDbBlockTableRecord::cast(peek(ref->blockTableRecord()));
  return block != nullptr && !ref->blockTableRecord().isErased() && !block->isLayout();
}

Value entmod(Call& c) {
  lisp::checkArity(c, 1, 1);
  AcDbDatabase* db = currentDatabase();
  const ParsedList p = parseList(c.args[0], db);
  if (p.id.isNull() || p.id.database() != db) return nullptr;
  if (!ensureLayer(db, p.layer)) return nullptr;
  AcDbObject* obj = nullptr;
  if (acdbOpenAcDbObject(obj, p.id, AcDb::kForWrite) != Acad::eOk) return nullptr;
  // The state before, to put back when the list is refused half way.
  db::RecordFiler saved(db, AcDb::kUndoFiler);
  obj->dwgOutFields(&saved);
  db::DxfItemFiler current(db);
  obj->dxfOutFields(&current);
  db::DxfItemFiler in(db, arranged(p.groups, current.items()));
  Acad::ErrorStatus es = obj->dxfInFields(&in);
  bool ok = es == Acad::eOk && namesABlock(obj);
  if (ok) ok = applyXData(obj, p, db);
  if (!ok) {
    db::RecordFiler restore(db, saved.bytes(), AcDb::kUndoFiler);
    obj->dwgInFields(&restore);
  }
  obj->close();
  return ok ? c.args[0] : nullptr;
}

// Makes an old-style polyline as LISP does, in three steps: the POLYLINE
// header is held, each VERTEX is added to it, and SEQEND puts it into model
// space. Anything else in between abandons the held polyline.
enum class ComplexStep { None, Header, Vertex, End };

ComplexStep complexStep(const std::string& type) {
  if (type == "POLYLINE") return ComplexStep::Header;
  if (type == "VERTEX") return ComplexStep::Vertex;
  if (type == "SEQEND") return ComplexStep::End;
  return ComplexStep::None;
}

Value entmake(Call& c) {
  lisp::checkArity(c, 0, 1);
  if (c.args.empty() || lisp::isNil(c.args[0])) return nullptr;
  AcDbDatabase* db = currentDatabase();
  const ParsedList p = parseList(c.args[0], db);
  AcApDocument* doc = HostApp::instance().documents().curDocument();
  std::unique_ptr<AcDbEntity>& pending = doc->pendingComplexEntity();
  const ComplexStep step = complexStep(upper(p.type));
  if (step != ComplexStep::Vertex && step != ComplexStep::End) pending.reset();
  if (step == ComplexStep::End) {
    if (!pending) return nullptr;
    std::unique_ptr<AcDbEntity> polyline = std::move(pending);
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) return nullptr;
    const Acad::ErrorStatus es = ms->appendAcDbEntity(polyline.get());
    ms->close();
    if (es != Acad::eOk) return nullptr;
    polyline.release()->close();
    return c.args[0];
  }
  if (step == ComplexStep::Vertex && !pending) return nullptr;
  const AcRxClass* cls = acrxFindClassByDxfName(upper(p.type).c_str());
  if (cls == nullptr || cls->constructor() == nullptr || !cls->isDerivedFrom(AcDbEntity::desc())) return nullptr;
  AcRxObject* made = cls->create();
  auto* ent = AcDbEntity::cast(made);
  if (ent == nullptr) {
    delete made;
    return nullptr;
  }
  std::unique_ptr<AcDbEntity> owned(ent);
  ent->setDatabaseDefaults(db);
  db::DxfItemFiler templ(db);
  ent->dxfOutFields(&templ);
  if (!ensureLayer(db, p.layer)) return nullptr;
  db::DxfItemFiler in(db, arranged(p.groups, templ.items()));
  if (ent->dxfInFields(&in) != Acad::eOk || !namesABlock(ent)) return nullptr;
  if (p.hasXData) {
    // Checked here: an entity outside a database accepts any application.
    db::RbChain chain = xdataChain(p.xdata, db);
    AcDbRegAppTable* apps = nullptr;
    if (db->getRegAppTable(apps, AcDb::kForRead) != Acad::eOk) return nullptr;
    bool registered = true;
    for (const resbuf* rb = chain.get(); rb != nullptr; rb = rb->rbnext) {
      if (rb->restype == 1001 && !apps->has(rb->resval.rstring)) registered = false;
    }
    apps->close();
    if (!registered || (chain && ent->setXData(chain.get()) != Acad::eOk)) return nullptr;
  }
  if (step == ComplexStep::Header) {
    if (AcDb2dPolyline::cast(ent) == nullptr) return nullptr;
    pending = std::move(owned);
    return c.args[0];
  }
  if (step == ComplexStep::Vertex) {
    auto* polyline = AcDb2dPolyline::cast(pending.get());
    auto* vertex = AcDb2dVertex::cast(ent);
    if (polyline == nullptr || vertex == nullptr || polyline->appendVertex(vertex) != Acad::eOk) return nullptr;
    owned.release();
    return c.args[0];
  }
  AcDbBlockTableRecord* ms = nullptr;
  if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) return nullptr;
  const Acad::ErrorStatus es = ms->appendAcDbEntity(ent);
  ms->close();
  if (es != Acad::eOk) return nullptr;
  owned.release()->close();
  return c.args[0];
}

// Entities of the block that holds the entity, in drawing order.
std::vector<AcDbObjectId> siblings(const AcDbObjectId& id) {
  const AcDbObject* owner = id.slot() ? peek(id.slot()->owner) : nullptr;
  const auto* block = AcDbBlockTableRecord::cast(owner);
  return block ? block->entityIds() : std::vector<AcDbObjectId>();
}

std::vector<AcDbObjectId> modelSpace(AcDbDatabase* db) {
  const auto* ms = AcDbBlockTableRecord::cast(peek(db->modelSpaceId()));
  return ms ? ms->entityIds() : std::vector<AcDbObjectId>();
}

// --- symbol tables ------------------------------------------------------------------------------

AcDbObjectId tableOf(AcDbDatabase* db, const std::string& name) {
  const std::string n = upper(name);
  if (n == "LAYER") return db->layerTableId();
  if (n == "LTYPE") return db->linetypeTableId();
  if (n == "STYLE") return db->textStyleTableId();
  if (n == "BLOCK") return db->blockTableId();
  if (n == "APPID") return db->regAppTableId();
  if (n == "DIMSTYLE") return db->dimStyleTableId();
  if (n == "VPORT") return db->viewportTableId();
  if (n == "VIEW") return db->viewTableId();
  if (n == "UCS") return db->UCSTableId();
  throw LispError("bad argument value: " + lisp::toPrin1(lisp::makeString(name)));
}

// The records tblnext walks: not erased, and no layout blocks.
std::vector<AcDbObjectId> tableRecords(const AcDbObjectId& tableId) {
  std::vector<AcDbObjectId> out;
  const auto* table = AcDbSymbolTable::cast(peek(tableId));
  if (table == nullptr) return out;
  for (const AcDbObjectId& id : table->recordIds()) {
    if (id.isErased()) continue;
    const auto* block = AcDbBlockTableRecord::cast(peek(id));
    if (block != nullptr && block->isLayout()) continue;
    out.push_back(id);
  }
  return out;
}

Value recordList(const AcDbObjectId& id) {
  const AcDbObject* obj = peek(id);
  AcDbDatabase* db = id.database();
  if (const auto* block = AcDbBlockTableRecord::cast(obj)) {
    std::vector<Value> list{lisp::cons(lisp::makeInt(0), lisp::makeString("BLOCK")),
                            lisp::cons(lisp::makeInt(2), lisp::makeString(block->getName())),
                            lisp::cons(lisp::makeInt(70), lisp::makeInt((block->isAnonymous() ? 1 : 0) |
                                                                         (block->hasAttributeDefinitions() ? 2 : 0))),
                            lisp::cons(lisp::makeInt(10), lisp::list({lisp::makeReal(block->origin().x),
                                                                      lisp::makeReal(block->origin().y),
                                                                      lisp::makeReal(block->origin().z)}))};
    for (const AcDbObjectId& e : block->entityIds()) {
      if (e.isErased()) continue;
      list.push_back(lisp::cons(lisp::makeInt(-2), enameOf(e)));
      break;
    }
    return lisp::listFromVector(list);
  }
  db::DxfItemFiler out(db);
  obj->dxfOutFields(&out);
  DxfItems kept;
  for (const DxfItem& item : out.items()) {
    if (item.code > 0 && item.code < 100 && item.code != 5) kept.push_back(item);
  }
  std::vector<Value> list{lisp::cons(lisp::makeInt(0), lisp::makeString(typeName(*obj)))};
  for (const Value& pair : pairsOf(kept, 0, kept.size(), db)) list.push_back(pair);
  return lisp::listFromVector(list);
}

// Where tblnext is in each table of each drawing.
std::map<std::pair<const AcDbDatabase*, std::string>, size_t>& tableCursors() {
  static std::map<std::pair<const AcDbDatabase*, std::string>, size_t> cursors;
  return cursors;
}

}  // namespace

void installDatabaseBuiltins(lisp::Runtime& rt) {
  rt.defineBuiltin("entget", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 2);
    const AcDbObjectId id = idOf(c.args[0]);
    std::vector<std::string> apps;
    if (c.args.size() == 2) {
      for (const Value& a : lisp::vectorFromList(c.args[1])) {
        if (!lisp::is(a, Kind::String)) throw LispError("bad argument type: stringp " + lisp::toPrin1(a));
        apps.push_back(lisp::as<lisp::String>(a).value);
      }
    }
    AcDbObject* obj = nullptr;
    if (acdbOpenAcDbObject(obj, id, AcDb::kForRead) != Acad::eOk) return nullptr;
    Value list = entityList(*obj, apps);
    obj->close();
    return list;
  });

  // The object's drawing-file record in hexadecimal: what a save keeps of it
  // beyond its DXF groups (for a proxy, the bytes it was read from). Lets
  // scripts check that an object came back from a file unchanged.
  rt.defineBuiltin("entrecord", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 1);
    AcDbObject* obj = nullptr;
    if (acdbOpenAcDbObject(obj, idOf(c.args[0]), AcDb::kForRead, true) != Acad::eOk) return nullptr;
    const std::string bytes = db::recordOf(*obj);
    obj->close();
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
      hex.push_back(digits[b >> 4]);
      hex.push_back(digits[b & 15]);
    }
    return lisp::makeString(hex);
  });

  // The plain entities an entity explodes into, as entity lists, leaving the
  // drawing unchanged: what other programs see of it.
  rt.defineBuiltin("entexplode", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 1);
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, idOf(c.args[0]), AcDb::kForRead) != Acad::eOk) return nullptr;
    AcDbVoidPtrArray pieces;
    const Acad::ErrorStatus es = ent->explode(pieces);
    ent->close();
    std::vector<Value> lists;
    for (void* p : pieces) {
      std::unique_ptr<AcDbEntity> piece(static_cast<AcDbEntity*>(p));
      if (es != Acad::eOk) continue;
      // A piece is in no database: it has no name, handle or owner to show.
      std::vector<Value> kept;
      for (const Value& pair : lisp::vectorFromList(entityList(*piece, {}))) {
        const Value code = lisp::is(pair, Kind::Cons) ? lisp::as<lisp::Cons>(pair).car : Value();
        const std::int32_t n = lisp::is(code, Kind::Int) ? lisp::as<lisp::Int>(code).value : 0;
        if (n != -1 && n != 5 && n != 330) kept.push_back(pair);
      }
      lists.push_back(lisp::listFromVector(kept));
    }
    return lisp::listFromVector(lists);
  });

  rt.defineBuiltin("entmod", [](Call& c) -> Value { return entmod(c); });
  rt.defineBuiltin("entmake", [](Call& c) -> Value { return entmake(c); });

  rt.defineBuiltin("entdel", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 1);
    const AcDbObjectId id = idOf(c.args[0]);
    AcDbObject* obj = nullptr;
    if (AcDbEntity::cast(peek(id)) == nullptr) return nullptr;
    if (acdbOpenAcDbObject(obj, id, AcDb::kForWrite, true) != Acad::eOk) return nullptr;
    const Acad::ErrorStatus es = obj->erase(!obj->isErased());
    obj->close();
    return es == Acad::eOk ? c.args[0] : nullptr;
  });

  rt.defineBuiltin("entupd", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 1);
    const AcDbObjectId id = idOf(c.args[0]);
    return id.isValid() && !id.isErased() ? c.args[0] : nullptr;
  });

  rt.defineBuiltin("entlast", [](Call& c) -> Value {
    lisp::checkArity(c, 0, 0);
    const std::vector<AcDbObjectId> ids = modelSpace(currentDatabase());
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
      if (!it->isErased()) return enameOf(*it);
    }
    return nullptr;
  });

  rt.defineBuiltin("entnext", [](Call& c) -> Value {
    lisp::checkArity(c, 0, 1);
    if (c.args.empty() || lisp::isNil(c.args[0])) {
      for (const AcDbObjectId& id : modelSpace(currentDatabase())) {
        if (!id.isErased()) return enameOf(id);
      }
      return nullptr;
    }
    const AcDbObjectId from = idOf(c.args[0]);
    const std::vector<AcDbObjectId> ids = siblings(from);
    auto it = std::find(ids.begin(), ids.end(), from);
    if (it == ids.end()) return nullptr;
    for (++it; it != ids.end(); ++it) {
      if (!it->isErased()) return enameOf(*it);
    }
    return nullptr;
  });

  rt.defineBuiltin("handent", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 1);
    const AcDbHandle h(lisp::argStr(c, 0).c_str());
    AcDbObjectId id;
    if (h.isNull() || currentDatabase()->getAcDbObjectId(id, false, h) != Acad::eOk) return nullptr;
    return id.isValid() && !id.isErased() ? enameOf(id) : nullptr;
  });

  rt.defineBuiltin("tblsearch", [](Call& c) -> Value {
    lisp::checkArity(c, 2, 3);
    AcDbDatabase* db = currentDatabase();
    const std::string& tableName = lisp::argStr(c, 0);
    const std::string& name = lisp::argStr(c, 1);
    const std::vector<AcDbObjectId> ids = tableRecords(tableOf(db, tableName));
    for (size_t i = 0; i < ids.size(); ++i) {
      const auto* rec = AcDbSymbolTableRecord::cast(peek(ids[i]));
      if (rec == nullptr || !db::sameName(rec->getName(), name)) continue;
      if (c.args.size() == 3 && !lisp::isNil(c.args[2])) tableCursors()[{db, upper(tableName)}] = i + 1;
      return recordList(ids[i]);
    }
    return nullptr;
  });

  rt.defineBuiltin("tblnext", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 2);
    AcDbDatabase* db = currentDatabase();
    const std::string& tableName = lisp::argStr(c, 0);
    const std::vector<AcDbObjectId> ids = tableRecords(tableOf(db, tableName));
    auto key = std::make_pair(static_cast<const AcDbDatabase*>(db), upper(tableName));
    auto& cursors = tableCursors();
    if (c.args.size() == 2 && !lisp::isNil(c.args[1])) cursors[key] = 0;
    size_t& at = cursors[key];
    if (at >= ids.size()) return nullptr;
    return recordList(ids[at++]);
  });

  rt.defineBuiltin("tblobjname", [](Call& c) -> Value {
    lisp::checkArity(c, 2, 2);
    AcDbDatabase* db = currentDatabase();
    const auto* table = AcDbSymbolTable::cast(peek(tableOf(db, lisp::argStr(c, 0))));
    AcDbObjectId id;
    if (table == nullptr || table->getAt(lisp::argStr(c, 1).c_str(), id) != Acad::eOk) return nullptr;
    return enameOf(id);
  });

  rt.defineBuiltin("regapp", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 1);
    const std::string& name = lisp::argStr(c, 0);
    AcDbRegAppTable* apps = nullptr;
    if (currentDatabase()->getRegAppTable(apps, AcDb::kForWrite) != Acad::eOk) return nullptr;
    auto* rec = new AcDbRegAppTableRecord;
    const bool added = rec->setName(name.c_str()) == Acad::eOk && apps->add(rec) == Acad::eOk;
    if (added) {
      rec->close();
    } else {
      delete rec;
    }
    apps->close();
    return added ? c.args[0] : nullptr;
  });

  rt.defineBuiltin("namedobjdict", [](Call& c) -> Value {
    lisp::checkArity(c, 0, 0);
    return enameOf(currentDatabase()->namedObjectsDictionaryId());
  });

  rt.defineBuiltin("dictsearch", [](Call& c) -> Value {
    lisp::checkArity(c, 2, 3);
    const auto* dict = AcDbDictionary::cast(peek(idOf(c.args[0])));
    AcDbObjectId id;
    if (dict == nullptr || dict->getAt(lisp::argStr(c, 1).c_str(), id) != Acad::eOk) return nullptr;
    AcDbObject* obj = nullptr;
    if (acdbOpenAcDbObject(obj, id, AcDb::kForRead) != Acad::eOk) return nullptr;
    Value list = entityList(*obj, {});
    obj->close();
    return list;
  });
}

}  // namespace qs
