#include "dxf/dxf_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "db/db_dictionary.h"
#include "db/db_names.h"
#include "db/db_repairs.h"
#include "db/db_proxy.h"
#include "db/db_slot.h"
#include "db/dxf_items.h"
#include "db/entities.h"
#include "dxf/dxf_common.h"
#include "dxf/dxf_tags.h"
#include "dxf/entity_tag_filer.h"
#include "gi/draw_queries.h"
#include "lisp/ads.h"

namespace qs::dxf {

namespace {

using db::DxfItem;
using db::DxfItems;

// The application the host's own database classes are listed under.
constexpr const char* kDatabaseClassesApp = "qscad database classes";

// Keeps every object of the database readable while the file is written,
// whoever else has it open. Writing adds no objects, so the pinned slots are
// the ones with objects both times (and the list costs no memory).
class ReadPins {
 public:
  explicit ReadPins(AcDbDatabase& db) : slots_(db.store().slots) {
    slots_.forEach([](db::Slot* slot) {
      if (slot->object != nullptr) ++slot->readers;
    });
  }
  ~ReadPins() {
    slots_.forEach([](db::Slot* slot) {
      if (slot->object != nullptr && slot->readers > 0) --slot->readers;
    });
  }
  ReadPins(const ReadPins&) = delete;
  ReadPins& operator=(const ReadPins&) = delete;

 private:
  const db::SlotTable& slots_;
};

// Replaces the handle and owner an object's items start with by the ones the
// file gives it (objects that are not in the database have none of their own).
void setHead(DxfItems& items, int handleCode, const std::string& handle, const std::string& owner) {
  size_t n = 0;
  while (n < items.size() && (items[n].code == 5 || items[n].code == 105 || items[n].code == 330)) ++n;
  if (n == 2) {  // the usual case: a handle and an owner, replaced where they are
    items[0] = {handleCode, handle};
    items[1] = {330, owner.empty() ? "0" : owner};
    return;
  }
  items.erase(items.begin(), items.begin() + static_cast<long>(n));
  items.insert(items.begin(), {{handleCode, handle}, {330, owner.empty() ? "0" : owner}});
}

// Where items of the entity subclass can be added: right after its marker.
size_t entitySectionStart(const DxfItems& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].code == 100 && items[i].value == "AcDbEntity") return i + 1;
  }
  return std::min<size_t>(2, items.size());
}

class Writer {
 public:
  Writer(AcDbDatabase& db, bool plain, bool plainCopies = false)
      : db_(db),
        store_(db.store()),
        plain_(plain),
        copies_(plainCopies && !plain),
        first_(db.handseed().value()),
        next_(first_) {}

  // The first two sections go to head, the rest to body (in that order in
  // the file): what the later sections hold decides what the first list.
  void run(TagWriter& head, TagWriter& body);

 private:
  struct ClassEntry {
    std::string dxfName;
    std::string className;
    std::string appName;
    int flags = 0;
    int count = 0;
    bool wasProxy = false;
    bool isEntity = false;
  };
  struct PlotStyle {
    std::string name;
    std::string handle;
    bool synthesized = false;
  };

  std::string local() { return AcDbHandle(next_++).text(); }
  std::string keptOrLocal(const qs::db::FileHandle& kept);
  const AcDbObject* peek(const AcDbObjectId& id) const {
    return id.slot() != nullptr && id.database() == &db_ && !id.isErased() ? id.slot()->object.get() : nullptr;
  }
  DxfItems outItems(const AcDbObject& obj) const {
    db::DxfItemFiler filer(&db_);
    obj.dxfOutFields(&filer);
    return filer.takeItems();
  }
  // The same into a list that is used again for the next object, so that
  // writing entity after entity does not allocate a list for each.
  void outItems(const AcDbObject& obj, DxfItems& items) const {
    items.clear();
    db::DxfItemFiler filer(&db_, std::move(items));
    obj.dxfOutFields(&filer);
    items = filer.takeItems();
  }
  // As the filers write pointers: none for an object the file will not hold.
  std::string handleOf(const AcDbObjectId& id) const {
    return db::fileHolds(id, &db_) ? id.handle().text() : std::string("0");
  }

  int classId(const ClassEntry& entry);
  int classIdOf(const AcDbObject& obj);
  std::string plotStyleHandle(const std::string& name);
  bool skipped(const AcDbObject& obj) const;

  void header(TagWriter& w);
  void classes(TagWriter& w);
  void tables(TagWriter& w);
  void blocks(TagWriter& w);
  void entities(TagWriter& w);
  void objects(TagWriter& w);
  void keptSections(TagWriter& w);

  void blockEntities(TagWriter& w, const AcDbBlockTableRecord& block, bool paper);
  void entity(TagWriter& w, const AcDbEntity& e, const std::string& handle, const std::string& owner, bool paper);
  void entityHead(const AcDbEntity& e, DxfItems& items, const std::string& handle, const std::string& owner,
                  bool paper);
  void nativeEntity(TagWriter& w, const AcDbEntity& e, const char* type, const std::string& handle,
                    const std::string& owner, bool paper);
  void verbatimEntity(TagWriter& w, const AcDbEntity& e, const std::string& handle, const std::string& owner,
                      bool paper);
  void subEntity(TagWriter& w, const char* type, const AcDbEntity& e, const qs::db::FileHandle& kept,
                 const std::string& owner, bool paper);
  void sequenceEnd(TagWriter& w, const AcDbEntity& owner, const qs::db::FileHandle& kept,
                   const std::string& ownerHandle, bool paper);
  void proxyEntity(TagWriter& w, const AcDbEntity& e, const std::string& handle, const std::string& owner,
                   bool paper);
  // copyOf, when given, marks each piece as the plain copy of that entity.
  void exploded(TagWriter& w, const AcDbEntity& e, const std::string& owner, bool paper,
                const std::string& copyOf = "");
  void object(TagWriter& w, const AcDbObject& obj);
  void dictionary(TagWriter& w, const AcDbDictionary* dict, const std::string& handle, const std::string& owner,
                  DxfItems extra);
  void xdata(TagWriter& w, const AcDbObject& obj);

  AcDbDatabase& db_;
  // $DWGCODEPAGE as the file gives it; text that is not UTF-8 is written as
  // its characters.
  std::string codePage_ = "ANSI_1252";
  AcDbDatabase::Store& store_;
  bool plain_;
  bool copies_;  // plain copies follow each plug-in entity
  // Handles from first_ on are made up by this file (local()); below it are
  // the database's, and those kept from files.
  Adesk::UInt64 first_;
  Adesk::UInt64 next_;
  std::unordered_set<Adesk::UInt64> keptWritten_;
  std::vector<ClassEntry> classes_;
  std::map<std::string, size_t> classIndex_;
  std::map<std::string, PlotStyle> plotStyles_;  // by upper-case name

  // The named-object dictionary and the two dictionaries every drawing has
  // in it; handles of ones the database lacks are made up for the file.
  std::string rootHandle_;
  const AcDbDictionary* root_ = nullptr;
  std::string groupHandle_;
  bool groupMissing_ = false;
  std::string plotHandle_;
  const AcDbDictionary* plot_ = nullptr;
  DxfItems scratch_;  // the items of the entity being written
};

// --- classes and plot styles -----------------------------------------------------------------

int Writer::classId(const ClassEntry& entry) {
  auto [it, added] = classIndex_.emplace(entry.className, classes_.size());
  if (added) classes_.push_back(entry);
  ++classes_[it->second].count;
  return kFirstClassId + static_cast<int>(it->second);
}

int Writer::classIdOf(const AcDbObject& obj) {
  ClassEntry entry;
  entry.isEntity = AcDbEntity::cast(&obj) != nullptr;
  const db::ProxyData* data = nullptr;
  if (const auto* p = AcDbProxyEntity::cast(&obj)) data = &p->proxyData();
  if (const auto* p = AcDbProxyObject::cast(&obj)) data = &p->proxyData();
  if (data != nullptr) {
    entry.className = data->className;
    entry.dxfName = data->dxfName.empty() ? db::upperCase(data->className) : data->dxfName;
    entry.appName = data->appName;
    entry.flags = data->proxyFlags;
    entry.wasProxy = formOf(obj) == Form::Proxy;
  } else {
    const AcRxClass* cls = obj.isA();
    entry.className = cls->name();
    entry.dxfName = dxfNameOf(cls);
    entry.appName = cls->appName();
    entry.flags = cls->proxyFlags();
  }
  return classId(entry);
}

// What is held by value keeps the handle it had, unless this file gives
// that handle to something else: a copy of the same polyline or reference
// (copies keep their vertices' handles), or an object of the database (a
// drawing the entity was copied from numbered its objects otherwise). A
// handle with no object, such as the one a placeholder had when it was
// read, is written nowhere else. A new handle is kept for the next save,
// which then writes the same file.
std::string Writer::keptOrLocal(const qs::db::FileHandle& kept) {
  const AcDbHandle h = kept.get();
  if (!h.isNull() && h.value() < first_) {
    const db::Slot* slot = store_.find(h);
    if ((slot == nullptr || slot->object == nullptr) && keptWritten_.insert(h.value()).second) return h.text();
  }
  const AcDbHandle fresh(next_++);
  kept.set(fresh);
  return fresh.text();
}

std::string Writer::plotStyleHandle(const std::string& name) {
  auto [it, added] = plotStyles_.emplace(db::upperCase(name), PlotStyle{name, {}, false});
  if (added) {
    AcDbObjectId id;
    if (plot_ != nullptr && plot_->getAt(name.c_str(), id) == Acad::eOk && peek(id) != nullptr) {
      it->second.handle = id.handle().text();
    } else {
      it->second.handle = keptOrLocal(store_.plotStylePlaceholders[it->first]);
      it->second.synthesized = true;
    }
  }
  return it->second.handle;
}

// Objects a plain copy leaves out.
bool Writer::skipped(const AcDbObject& obj) const {
  if (!plain_ || AcDbEntity::cast(&obj) != nullptr) return false;
  const Form form = formOf(obj);
  return form == Form::Custom || form == Form::Proxy;
}

// --- the file ------------------------------------------------------------------------------------

void Writer::run(TagWriter& out, TagWriter& body) {
  const lisp::Value page = db_.headerVariable("$DWGCODEPAGE");
  if (lisp::is(page, lisp::Kind::String)) codePage_ = lisp::as<lisp::String>(page).value;
  out.setCodePage(codePage_);
  body.setCodePage(codePage_);
  registerFileClasses();
  ReadPins pins(db_);
  root_ = AcDbDictionary::cast(peek(store_.namedObjects));
  rootHandle_ = root_ != nullptr ? store_.namedObjects.handle().text() : local();
  AcDbObjectId id;
  if (root_ != nullptr && root_->getAt("ACAD_GROUP", id) == Acad::eOk && peek(id) != nullptr) {
    groupHandle_ = id.handle().text();
  } else {
    groupHandle_ = local();
    groupMissing_ = true;
  }
  if (root_ != nullptr && root_->getAt(kPlotStyleDictionary, id) == Acad::eOk) plot_ = AcDbDictionary::cast(peek(id));
  plotHandle_ = plot_ != nullptr ? id.handle().text() : local();

  // Later sections decide the classes, the plot styles and the handles the
  // file makes up, which the first two sections list.
  tables(body);
  blocks(body);
  entities(body);
  objects(body);
  keptSections(body);
  body.put(0, "EOF");
  body.flush();

  header(out);
  classes(out);
  out.flush();
  // The handles made up here are the file's now, and may be kept: new
  // objects must not take them.
  db_.reserveHandle(AcDbHandle(next_));
}

void Writer::header(TagWriter& w) {
  w.put(0, "SECTION");
  w.put(2, "HEADER");
  w.put(9, "$ACADVER");
  w.put(1, "AC1024");
  w.put(9, "$DWGCODEPAGE");
  w.put(3, codePage_);
  w.put(9, "$HANDSEED");
  w.put(5, AcDbHandle(std::max(next_, db_.handseed().value())).text());
  for (const auto& [name, value] : db_.headerVariables()) {
    if (name == "$ACADVER" || name == "$DWGCODEPAGE" || name == "$HANDSEED") continue;
    const int code = headerVariableCode(name, value);
    if (lisp::is(value, lisp::Kind::Int)) {
      w.put(9, name);
      w.put(code, lisp::as<lisp::Int>(value).value);
    } else if (lisp::is(value, lisp::Kind::Real)) {
      w.put(9, name);
      w.put(code, db::formatDxfReal(lisp::as<lisp::Real>(value).value));
    } else if (lisp::is(value, lisp::Kind::String)) {
      const std::string& text = lisp::as<lisp::String>(value).value;
      w.put(9, name);
      // A handle that was no handle was read as none.
      w.put(code, text.empty() && (code == 5 || code == 105) ? std::string("0") : text);
    } else if (lisp::is(value, lisp::Kind::Cons)) {
      std::vector<lisp::Value> items;
      try {
        items = lisp::vectorFromList(value);
      } catch (...) {
        continue;  // not a list of coordinates: nothing a file can carry
      }
      if (items.empty() || items.size() > 3 ||
          !std::all_of(items.begin(), items.end(), [](const lisp::Value& v) { return lisp::isNumber(v); })) {
        continue;
      }
      w.put(9, name);
      for (size_t k = 0; k < items.size(); ++k) {
        w.put(code + 10 * static_cast<int>(k), db::formatDxfReal(lisp::toDouble(items[k])));
      }
    }
  }
  w.put(0, "ENDSEC");
}

void Writer::classes(TagWriter& w) {
  w.put(0, "SECTION");
  w.put(2, "CLASSES");
  for (const ClassEntry& c : classes_) {
    w.put(0, "CLASS");
    w.put(1, c.dxfName);
    w.put(2, c.className);
    w.put(3, c.appName);
    w.put(90, c.flags);
    w.put(91, c.count);
    w.put(280, c.wasProxy ? 1 : 0);
    w.put(281, c.isEntity ? 1 : 0);
  }
  w.put(0, "ENDSEC");
}

void Writer::tables(TagWriter& w) {
  w.put(0, "SECTION");
  w.put(2, "TABLES");
  size_t count = 0;
  const TableKind* kinds = tableKinds(count);
  for (size_t k = 0; k < count; ++k) {
    const TableKind& kind = kinds[k];
    const bool dimStyles = std::strcmp(kind.name, "DIMSTYLE") == 0;
    const AcDbObjectId tableId = store_.*kind.field;
    const auto* table = AcDbSymbolTable::cast(peek(tableId));
    const std::string handle = table != nullptr ? tableId.handle().text() : local();
    std::vector<const AcDbSymbolTableRecord*> records;
    if (table != nullptr) {
      for (const AcDbObjectId& r : table->recordIds()) {
        if (const auto* rec = AcDbSymbolTableRecord::cast(peek(r))) records.push_back(rec);
      }
    }
    w.put(0, "TABLE");
    w.put(2, kind.name);
    w.put(5, handle);
    w.put(330, "0");
    w.put(100, "AcDbSymbolTable");
    w.put(70, static_cast<int>(records.size()));
    if (dimStyles) {
      w.put(100, "AcDbDimStyleTable");
      w.put(71, static_cast<int>(records.size()));
    }
    for (const AcDbSymbolTableRecord* rec : records) {
      DxfItems items = outItems(*rec);
      setHead(items, dimStyles ? 105 : 5, rec->handle().text(), handle);
      if (const auto* layer = AcDbLayerTableRecord::cast(rec); layer != nullptr && !layer->plotStyleName().empty()) {
        items.push_back({390, plotStyleHandle(layer->plotStyleName())});
      }
      w.put(0, kind.name);
      w.put(items);
      xdata(w, *rec);
    }
    w.put(0, "ENDTAB");
  }
  w.put(0, "ENDSEC");
}

void Writer::blocks(TagWriter& w) {
  w.put(0, "SECTION");
  w.put(2, "BLOCKS");
  const auto* table = AcDbSymbolTable::cast(peek(store_.blockTable));
  for (const AcDbObjectId& id : table ? table->recordIds() : std::vector<AcDbObjectId>()) {
    const auto* block = AcDbBlockTableRecord::cast(peek(id));
    if (block == nullptr) continue;
    const std::string& name = block->getName();
    const std::string owner = id.handle().text();
    const bool paper =
        block->isLayout() && !db::sameName(name.substr(0, std::strlen(ACDB_MODEL_SPACE)), ACDB_MODEL_SPACE);
    w.put(0, "BLOCK");
    w.put(5, keptOrLocal(block->beginHandle()));
    w.put(330, owner);
    w.put(100, "AcDbEntity");
    if (paper) w.put(67, 1);
    w.put(8, "0");
    w.put(100, "AcDbBlockBegin");
    w.put(2, name);
    w.put(70, (block->isAnonymous() ? 1 : 0) | (block->hasAttributeDefinitions() ? 2 : 0));
    w.put(10, db::formatDxfReal(block->origin().x));
    w.put(20, db::formatDxfReal(block->origin().y));
    w.put(30, db::formatDxfReal(block->origin().z));
    w.put(3, name);
    w.put(1, "");
    if (!block->comments().empty()) w.put(4, block->comments());
    // The layouts of model space and the current paper space have their
    // entities in the ENTITIES section.
    if (id != store_.modelSpace && id != store_.paperSpace) blockEntities(w, *block, paper);
    w.put(0, "ENDBLK");
    w.put(5, keptOrLocal(block->endHandle()));
    w.put(330, owner);
    w.put(100, "AcDbEntity");
    if (paper) w.put(67, 1);
    w.put(8, "0");
    w.put(100, "AcDbBlockEnd");
  }
  w.put(0, "ENDSEC");
}

void Writer::entities(TagWriter& w) {
  w.put(0, "SECTION");
  w.put(2, "ENTITIES");
  if (const auto* ms = AcDbBlockTableRecord::cast(peek(store_.modelSpace))) blockEntities(w, *ms, false);
  if (const auto* ps = AcDbBlockTableRecord::cast(peek(store_.paperSpace))) blockEntities(w, *ps, true);
  w.put(0, "ENDSEC");
}

void Writer::blockEntities(TagWriter& w, const AcDbBlockTableRecord& block, bool paper) {
  const std::string owner = block.handle().text();
  for (const AcDbObjectId& id : block.entityIds()) {
    if (const auto* e = AcDbEntity::cast(peek(id))) entity(w, *e, id.handle().text(), owner, paper);
  }
}

// --- entities ------------------------------------------------------------------------------------

void Writer::entityHead(const AcDbEntity& e, DxfItems& items, const std::string& handle, const std::string& owner,
                        bool paper) {
  setHead(items, 5, handle, owner);
  size_t at = entitySectionStart(items);
  if (paper) items.insert(items.begin() + static_cast<long>(at++), {67, "1"});
  if (!e.plotStyleName().empty()) {
    items.insert(items.begin() + static_cast<long>(at), {390, plotStyleHandle(e.plotStyleName())});
  }
}

void Writer::entity(TagWriter& w, const AcDbEntity& e, const std::string& handle, const std::string& owner,
                    bool paper) {
  const Form form = formOf(e);
  if (form == Form::Custom || form == Form::Proxy) {
    if (plain_) {
      exploded(w, e, owner, paper);
    } else {
      proxyEntity(w, e, handle, owner, paper);
      if (copies_) exploded(w, e, owner, paper, handle);
    }
    return;
  }
  if (form == Form::Native) {
    nativeEntity(w, e, e.isA()->dxfName(), handle, owner, paper);
  } else {
    verbatimEntity(w, e, handle, owner, paper);
  }

  // Vertices and attributes belong to their entity by value; the file lists
  // them after it, closed by an end-of-sequence entity.
  if (const auto* pline = AcDb2dPolyline::cast(&e)) {
    for (int i = 0; i < pline->numVerts(); ++i) {
      const AcDb2dVertex& vertex = *pline->vertexAt(i);
      subEntity(w, "VERTEX", vertex, vertex.fileHandle(), handle, paper);
    }
    sequenceEnd(w, e, pline->sequenceEndHandle(), handle, paper);
  } else if (const auto* ref = AcDbBlockReference::cast(&e); ref != nullptr && ref->numAttributes() > 0) {
    for (int i = 0; i < ref->numAttributes(); ++i) {
      const AcDbAttribute& attribute = *ref->attributeAt(i);
      subEntity(w, "ATTRIB", attribute, attribute.fileHandle(), handle, paper);
    }
    sequenceEnd(w, e, ref->sequenceEndHandle(), handle, paper);
  }
}

// An entity of the host's own types goes straight into the text.
void Writer::nativeEntity(TagWriter& w, const AcDbEntity& e, const char* type, const std::string& handle,
                          const std::string& owner, bool paper) {
  const std::string style = e.plotStyleName().empty() ? std::string() : plotStyleHandle(e.plotStyleName());
  w.put(0, type);
  EntityTagFiler filer(&db_, w, handle, owner, paper, style);
  e.dxfOutFields(&filer);
  filer.finish();
  xdata(w, e);
}

// An entity of a type the host does not know, its items as read.
void Writer::verbatimEntity(TagWriter& w, const AcDbEntity& e, const std::string& handle, const std::string& owner,
                            bool paper) {
  DxfItems& items = scratch_;
  outItems(e, items);
  entityHead(e, items, handle, owner, paper);
  // The sequence kept with it (vertices, their end) gets handles of this
  // file and this entity as owner: the file it was read from may have had
  // none, or handles that now belong to other objects.
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].code != 0) continue;
    size_t k = i + 1;
    if (k < items.size() && items[k].code == 5) {
      items[k].value = local();
    } else {
      items.insert(items.begin() + static_cast<long>(k), {5, local()});
    }
    ++k;
    if (k < items.size() && items[k].code == 330) {
      items[k].value = handle;
    } else {
      items.insert(items.begin() + static_cast<long>(k), {330, handle});
    }
  }
  const db::ProxyData& data = AcDbProxyEntity::cast(&e)->proxyData();
  if (!data.className.empty()) classIdOf(e);
  w.put(0, data.dxfName);
  w.put(items);
  xdata(w, e);
}

void Writer::subEntity(TagWriter& w, const char* type, const AcDbEntity& e, const qs::db::FileHandle& kept,
                       const std::string& owner, bool paper) {
  nativeEntity(w, e, type, keptOrLocal(kept), owner, paper);
}

void Writer::sequenceEnd(TagWriter& w, const AcDbEntity& owner, const qs::db::FileHandle& kept,
                         const std::string& ownerHandle, bool paper) {
  w.put(0, "SEQEND");
  w.put(5, keptOrLocal(kept));
  w.put(330, ownerHandle);
  w.put(100, "AcDbEntity");
  if (paper) w.put(67, 1);
  w.put(8, owner.layer());
}

void Writer::proxyEntity(TagWriter& w, const AcDbEntity& e, const std::string& handle, const std::string& owner,
                         bool paper) {
  db::DxfItemFiler common(&db_);
  e.AcDbEntity::dxfOutFields(&common);
  DxfItems items = common.takeItems();
  entityHead(e, items, handle, owner, paper);
  const auto* proxy = AcDbProxyEntity::cast(&e);
  const std::string graphics = proxy != nullptr ? proxy->proxyData().graphics : qs::gi::proxyGraphics(e);
  const std::string record = db::recordOf(e);
  const AcRxClass* cls = e.isA();
  w.put(0, "ACAD_PROXY_ENTITY");
  w.put(items);
  w.put(100, "AcDbProxyEntity");
  w.put(90, kProxyEntityClassId);
  w.put(91, classIdOf(e));
  w.put(92, static_cast<int>(graphics.size()));
  w.putBinary(310, graphics);
  w.put(93, static_cast<int>(record.size() * 8));
  w.putBinary(310, record);
  w.put(94, 0);
  w.put(95, proxy != nullptr ? proxy->proxyData().format : cls->dwgVersion() | (cls->maintenanceVersion() << 16));
  w.put(70, 0);
  xdata(w, e);
}

void Writer::exploded(TagWriter& w, const AcDbEntity& e, const std::string& owner, bool paper,
                      const std::string& copyOf) {
  AcDbVoidPtrArray pieces;
  if (e.explode(pieces) != Acad::eOk || pieces.isEmpty()) {
    pieces.removeAll();
    qs::gi::explodeDrawing(e, pieces);
  }
  std::vector<std::unique_ptr<AcDbEntity>> owned;
  for (void* p : pieces) owned.emplace_back(static_cast<AcDbEntity*>(p));
  // A plain copy names the entity it copies.
  auto mark = [&](AcDbEntity& piece) {
    if (copyOf.empty()) return;
    resbuf* xd = acutBuildList(1001, kPlainCopyApp, 1000, copyOf.c_str(), 0);
    piece.setXData(xd);
    acutRelRb(xd);
  };
  for (const auto& piece : owned) {
    if (formOf(*piece) == Form::Native) {
      mark(*piece);
      entity(w, *piece, local(), owner, paper);
      continue;
    }
    // A piece of a plug-in class is taken apart by its drawing once more.
    AcDbVoidPtrArray plain;
    qs::gi::explodeDrawing(*piece, plain);
    for (void* q : plain) {
      std::unique_ptr<AcDbEntity> part(static_cast<AcDbEntity*>(q));
      if (formOf(*part) != Form::Native) continue;
      mark(*part);
      entity(w, *part, local(), owner, paper);
    }
  }
}

// --- objects ---------------------------------------------------------------------------------------

// Sections another program wrote that the host does not interpret (its
// preview picture, its own data) go back as they were read, after the
// objects as such files have them.
void Writer::keptSections(TagWriter& w) {
  for (const db::KeptSection& kept : db::keptSections(db_)) {
    w.put(0, "SECTION");
    w.put(2, kept.name);
    for (const DxfItem& item : kept.items) {
      // A handle that was no handle was read as none; an object keeps one.
      if ((item.code == 5 || item.code == 105) && item.value.empty()) {
        w.put(item.code, local());
      } else {
        w.put(item);
      }
    }
    w.put(0, "ENDSEC");
  }
}

void Writer::objects(TagWriter& w) {
  w.put(0, "SECTION");
  w.put(2, "OBJECTS");
  // The named-object dictionary comes first, then the dictionaries made up
  // for the file, then every other object in handle order.
  DxfItems rootExtra;
  if (groupMissing_) rootExtra.insert(rootExtra.end(), {{3, "ACAD_GROUP"}, {350, groupHandle_}});
  if (plot_ == nullptr) rootExtra.insert(rootExtra.end(), {{3, kPlotStyleDictionary}, {350, plotHandle_}});
  dictionary(w, root_, rootHandle_, "0", rootExtra);
  if (groupMissing_) dictionary(w, nullptr, groupHandle_, rootHandle_, {});
  if (plot_ == nullptr) dictionary(w, nullptr, plotHandle_, rootHandle_, {});
  store_.slots.forEach([&](db::Slot* slot) {
    const AcDbObject* obj = slot->object.get();
    if (obj == nullptr || slot->erased || obj == root_) return;
    if (AcDbEntity::cast(obj) || AcDbSymbolTable::cast(obj) || AcDbSymbolTableRecord::cast(obj)) return;
    object(w, *obj);
  });
  w.put(0, "ENDSEC");
}

void Writer::object(TagWriter& w, const AcDbObject& obj) {
  if (skipped(obj)) return;
  const std::string handle = obj.handle().text();
  const std::string owner = handleOf(obj.ownerId());
  switch (formOf(obj)) {
    case Form::Native:
      if (const auto* dict = AcDbDictionary::cast(&obj)) {
        dictionary(w, dict, handle, owner, {});
        return;
      }
      {
        DxfItems items = outItems(obj);
        setHead(items, 5, handle, owner);
        w.put(0, obj.isA()->dxfName());
        w.put(items);
      }
      break;
    case Form::Verbatim: {
      const db::ProxyData& data = AcDbProxyObject::cast(&obj)->proxyData();
      if (!data.className.empty()) classIdOf(obj);
      DxfItems items = outItems(obj);
      setHead(items, 5, handle, owner);
      w.put(0, data.dxfName);
      w.put(items);
      break;
    }
    case Form::Custom:
    case Form::Proxy: {
      const AcRxClass* cls = obj.isA();
      const std::string record = db::recordOf(obj);
      w.put(0, "ACAD_PROXY_OBJECT");
      w.put(5, handle);
      w.put(330, owner);
      w.put(100, "AcDbProxyObject");
      w.put(90, kProxyObjectClassId);
      w.put(91, classIdOf(obj));
      w.put(93, static_cast<int>(record.size() * 8));
      w.putBinary(310, record);
      w.put(94, 0);
      if (const auto* kept = AcDbProxyObject::cast(&obj)) {
        w.put(95, kept->proxyData().format);
      } else {
        w.put(95, cls->dwgVersion() | (cls->maintenanceVersion() << 16));
      }
      w.put(70, 0);
      break;
    }
  }
  xdata(w, obj);
}

// A dictionary (or one made up for the file when dict is null). The plot
// style dictionary is a dictionary with a default entry, "Normal", and lists
// the plot style names layers and entities use.
void Writer::dictionary(TagWriter& w, const AcDbDictionary* dict, const std::string& handle,
                        const std::string& owner, DxfItems extra) {
  DxfItems items;
  if (dict != nullptr) {
    items = outItems(*dict);
  } else {
    items = {{100, "AcDbDictionary"}, {281, "1"}};
  }
  setHead(items, 5, handle, owner);
  if (plain_) {
    // Entries of objects a plain copy leaves out go with them.
    for (size_t i = 0; i + 1 < items.size();) {
      AcDbObjectId id;
      const bool entry = items[i].code == 3 && (items[i + 1].code == 350 || items[i + 1].code == 360);
      if (entry && db_.getAcDbObjectId(id, false, AcDbHandle(items[i + 1].value.c_str())) == Acad::eOk &&
          peek(id) != nullptr && skipped(*peek(id))) {
        items.erase(items.begin() + static_cast<long>(i), items.begin() + static_cast<long>(i) + 2);
      } else {
        ++i;
      }
    }
  }
  // An entry whose object the file will not hold (erased, or a handle a
  // damaged file named without the object) is no entry.
  for (size_t i = 0; i + 1 < items.size();) {
    if (items[i].code == 3 && (items[i + 1].code == 350 || items[i + 1].code == 360) && items[i + 1].value == "0") {
      items.erase(items.begin() + static_cast<long>(i), items.begin() + static_cast<long>(i) + 2);
    } else {
      ++i;
    }
  }
  items.insert(items.end(), extra.begin(), extra.end());
  const bool plotStyles = handle == plotHandle_;
  std::string normal;
  if (plotStyles) {
    normal = plotStyleHandle(kDefaultPlotStyle);
    for (const auto& [key, style] : plotStyles_) {
      if (style.synthesized) items.insert(items.end(), {{3, style.name}, {350, style.handle}});
    }
    items.insert(items.end(), {{100, "AcDbDictionaryWithDefault"}, {340, normal}});
    classId({"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", kDatabaseClassesApp, 0, 0, false, false});
  }
  w.put(0, plotStyles ? "ACDBDICTIONARYWDFLT" : "DICTIONARY");
  w.put(items);
  if (dict != nullptr) xdata(w, *dict);
  if (!plotStyles) return;
  for (const auto& [key, style] : plotStyles_) {
    if (!style.synthesized) continue;
    classId({"ACDBPLACEHOLDER", "AcDbPlaceHolder", kDatabaseClassesApp, 0, 0, false, false});
    w.put(0, "ACDBPLACEHOLDER");
    w.put(5, style.handle);
    w.put(330, handle);
  }
}

void Writer::xdata(TagWriter& w, const AcDbObject& obj) {
  resbuf* chain = obj.xData(nullptr);
  if (chain == nullptr) return;
  db::DxfItemFiler items(&db_);
  for (const resbuf* p = chain; p != nullptr; p = p->rbnext) items.writeResBuf(*p);
  acutRelRb(chain);
  w.put(items.items());
}

}  // namespace

std::string drawingText(AcDbDatabase& db, const WriteOptions& options) {
  Writer writer(db, options.plain, options.plainCopies);
  TagWriter head;
  TagWriter body;
  writer.run(head, body);
  std::string text = head.take();
  text += body.text();
  return text;
}

namespace {

// A stream that keeps only a digest (64-bit FNV-1a) of what passes through it.
class DigestBuffer : public std::streambuf {
 public:
  std::uint64_t value = 14695981039346656037ull;
  void add(std::string_view bytes) {
    for (const unsigned char c : bytes) {
      value ^= c;
      value *= 1099511628211ull;
    }
  }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    add(std::string_view(s, static_cast<std::size_t>(n)));
    return n;
  }
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    const char c = traits_type::to_char_type(ch);
    add(std::string_view(&c, 1));
    return ch;
  }
};

}  // namespace

std::uint64_t drawingDigest(AcDbDatabase& db, const WriteOptions& options) {
  Writer writer(db, options.plain, options.plainCopies);
  DigestBuffer rest;
  std::ostream restStream(&rest);
  TagWriter head;
  TagWriter body(&restStream);
  writer.run(head, body);
  body.flush();
  // The head comes first in the file: its digest, then the rest's, both
  // folded in.
  DigestBuffer whole;
  whole.add(head.text());
  const std::uint64_t restValue = rest.value;
  whole.add(std::string_view(reinterpret_cast<const char*>(&restValue), sizeof restValue));
  return whole.value;
}

namespace {

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The rest of one file onto the end of another, copied by the system where
// it can (no trip through this process's memory).
bool copyRest(int from, int to) {
  for (;;) {
    const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, size_t{1} << 30, 0);
    if (n == 0) return true;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
    break;
  }
  std::vector<char> block(size_t{1} << 16);
  for (;;) {
    const ssize_t n = ::read(from, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!writeAll(to, block.data(), static_cast<size_t>(n))) return false;
  }
}

}  // namespace

// The file is written without holding its text: the sections after the
// first two go to a second temporary file as they are made, then the first
// two and that file's content go to the file that replaces the target.
Acad::ErrorStatus writeDrawing(AcDbDatabase& db, const std::string& path, std::string& error,
                               const WriteOptions& options) {
  namespace fs = std::filesystem;
  error.clear();
  const fs::path target(path);
  const fs::path temp = target.parent_path() / (target.filename().string() + ".saving-" + std::to_string(::getpid()));
  fs::path bodyTemp = temp;
  bodyTemp += ".body";
  auto removeTemps = [&]() {
    std::error_code ignored;
    fs::remove(temp, ignored);
    fs::remove(bodyTemp, ignored);
  };
  auto cannot = [&](const fs::path& file, Acad::ErrorStatus es) {
    error = "cannot write \"" + file.string() + "\": " + std::strerror(errno);
    removeTemps();
    return es;
  };
  std::string head;
  {
    std::ofstream body(bodyTemp, std::ios::binary | std::ios::trunc);
    if (!body) return cannot(bodyTemp, Acad::eCantOpenFile);
    try {
      Writer writer(db, options.plain, options.plainCopies);
      TagWriter first;
      TagWriter rest(&body);
      writer.run(first, rest);
      head = first.take();
    } catch (const std::exception& e) {
      error = "cannot write \"" + path + "\": " + e.what();
      body.close();
      removeTemps();
      return Acad::eFilerError;
    }
    body.flush();
    if (!body) return cannot(bodyTemp, Acad::eFileAccessErr);
  }
  {
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) return cannot(temp, Acad::eCantOpenFile);
    const int body = ::open(bodyTemp.c_str(), O_RDONLY | O_CLOEXEC);
    if (body < 0) {
      const int why = errno;
      ::close(out);
      errno = why;
      return cannot(bodyTemp, Acad::eFileAccessErr);
    }
    bool ok = writeAll(out, head.data(), head.size()) && copyRest(body, out);
    int why = errno;
    ::close(body);
    if (::close(out) != 0 && ok) {
      ok = false;
      why = errno;
    }
    if (!ok) {
      errno = why;
      return cannot(temp, Acad::eFileAccessErr);
    }
  }
  std::error_code ec;
  fs::remove(bodyTemp, ec);
  fs::rename(temp, target, ec);
  if (ec) {
    error = "cannot replace \"" + path + "\": " + ec.message();
    removeTemps();
    return Acad::eFileAccessErr;
  }
  return Acad::eOk;
}

}  // namespace qs::dxf
