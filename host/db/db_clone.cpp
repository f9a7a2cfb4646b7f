#include "db/db_clone.h"

#include "db/db_resbuf.h"
#include "db/db_slot.h"
#include "db/record_filer.h"

namespace qs::db {

bool IdCollector::contains(const AcDbObjectId& id) const {
  for (const Ref& r : refs_) {
    if (r.id == id) return true;
  }
  return false;
}

namespace {

AcDbObject* peek(const AcDbObjectId& id) { return id.slot() ? id.slot()->object.get() : nullptr; }

// One copy operation: plan what to copy (reserving the new handles so that
// every reference can be mapped), then copy the records in planning order.
class Copier {
 public:
  Copier(AcDbDatabase* src, AcDbDatabase* dst, AcDb::FilerType type, std::map<AcDbObjectId, AcDbObjectId>& map)
      : src_(src), dst_(dst), type_(type), map_(map) {}

  Acad::ErrorStatus plan(const AcDbObjectId& id) {
    if (map_.count(id) != 0) return Acad::eOk;
    AcDbObject* obj = peek(id);
    if (obj == nullptr || id.database() != src_) return Acad::eOk;
    if (obj->isA()->constructor() == nullptr) {
      error_ = std::string("cannot copy an object of class ") + obj->isA()->name();
      return Acad::eNotApplicable;
    }
    map_[id] = AcDbObjectId(dst_->store().reserve());
    order_.push_back(id);
    IdCollector refs(src_);
    {
      ReadAccess reading(id.slot());
      obj->dwgOutFields(&refs);
    }
    for (const IdCollector::Ref& r : refs.refs()) {
      if (r.id.database() != src_ || map_.count(r.id) != 0) continue;
      if (r.kind == IdCollector::Kind::HardOwnership || r.kind == IdCollector::Kind::SoftOwnership) {
        if (Acad::ErrorStatus es = plan(r.id); es != Acad::eOk) return es;
      } else if (src_ != dst_) {
        if (Acad::ErrorStatus es = planReferenced(r.id); es != Acad::eOk) return es;
      }
    }
    // A block definition carries its entities, which its record does not list.
    if (src_ != dst_) {
      if (const auto* block = AcDbBlockTableRecord::cast(obj)) {
        for (const AcDbObjectId& e : block->entityIds()) {
          if (e.isErased()) continue;
          if (Acad::ErrorStatus es = plan(e); es != Acad::eOk) return es;
        }
      }
    }
    return Acad::eOk;
  }

  // Copies the planned objects; topOwner (when set) becomes the owner of the
  // objects of `top`.
  Acad::ErrorStatus run(const std::vector<AcDbObjectId>& top, const AcDbObjectId& topOwner) {
    std::map<AcDbHandle, AcDbObjectId> handles;
    for (const auto& [from, to] : map_) {
      if (from.database() == src_) handles[from.handle()] = to;
    }
    for (const AcDbObjectId& from : order_) {
      AcDbObject* obj = peek(from);
      RecordFiler out(src_, type_);
      ReadAccess reading(from.slot());
      if (Acad::ErrorStatus es = obj->dwgOutFields(&out); es != Acad::eOk) return fail(es, obj, out);
      AcRxObject* made = obj->isA()->create();
      AcDbObject* copy = AcDbObject::cast(made);
      if (copy == nullptr) {
        delete made;
        error_ = std::string("cannot make an object of class ") + obj->isA()->name();
        return Acad::eNotApplicable;
      }
      RecordFiler in(dst_, out.bytes(), type_);
      in.idMap = handles;
      if (Acad::ErrorStatus es = copy->dwgInFields(&in); es != Acad::eOk && es != Acad::eUnknownHandle) {
        delete copy;
        return fail(es, obj, in);
      }
      AcDbObjectId owner = copy->ownerId();
      if (!topOwner.isNull() && std::find(top.begin(), top.end(), from) != top.end()) owner = topOwner;
      if (auto* ent = AcDbEntity::cast(copy)) Internals::resolveEntityNames(ent, dst_);
      if (src_ != dst_) registerApps(copy);
      const AcDbObjectId to = map_[from];
      if (Acad::ErrorStatus es = dst_->store().fill(to.slot(), copy, owner); es != Acad::eOk) {
        delete copy;
        return es;
      }
      copy->close();
      Internals::attachToOwner(to);
    }
    return Acad::eOk;
  }

  const std::string& error() const { return error_; }

 private:
  // A record the copies refer to: the receiving database's record of the
  // same name, or a copy of it.
  Acad::ErrorStatus planReferenced(const AcDbObjectId& id) {
    const auto* rec = AcDbSymbolTableRecord::cast(peek(id));
    if (rec == nullptr) return Acad::eOk;  // other objects outside the copy are not carried along
    auto table = map_.find(id.slot()->owner);
    if (table == map_.end()) return Acad::eOk;
    const auto* dstTable = AcDbSymbolTable::cast(peek(table->second));
    AcDbObjectId existing;
    if (dstTable != nullptr && dstTable->getAt(rec->getName().c_str(), existing) == Acad::eOk) {
      map_[id] = existing;
      return Acad::eOk;
    }
    return plan(id);
  }

  void registerApps(const AcDbObject* copy) {
    RbChain xdata(copy->xData());
    for (const resbuf* rb = xdata.get(); rb != nullptr; rb = rb->rbnext) {
      if (rb->restype != 1001 || rb->resval.rstring == nullptr) continue;
      AcDbRegAppTable* apps = nullptr;
      if (acdbOpenObject(apps, dst_->regAppTableId(), AcDb::kForWrite) != Acad::eOk) continue;
      if (!apps->has(rb->resval.rstring)) {
        auto* app = new AcDbRegAppTableRecord;
        app->setName(rb->resval.rstring);
        if (apps->add(app) == Acad::eOk) {
          app->close();
        } else {
          delete app;
        }
      }
      apps->close();
    }
  }

  Acad::ErrorStatus fail(Acad::ErrorStatus es, const AcDbObject* obj, const RecordFiler& f) {
    error_ = std::string("copying ") + obj->isA()->name() + " " + obj->handle().text() + " failed" +
             (f.errorText().empty() ? std::string() : ": " + f.errorText());
    return es;
  }

  AcDbDatabase* src_;
  AcDbDatabase* dst_;
  AcDb::FilerType type_;
  std::map<AcDbObjectId, AcDbObjectId>& map_;
  std::vector<AcDbObjectId> order_;
  std::string error_;
};

}  // namespace

Acad::ErrorStatus deepCloneObjects(const AcDbObjectIdArray& ids, AcDbObjectId ownerBlockId,
                                   std::map<AcDbObjectId, AcDbObjectId>& idMap) {
  AcDbDatabase* db = ownerBlockId.database();
  if (db == nullptr || AcDbBlockTableRecord::cast(peek(ownerBlockId)) == nullptr) return Acad::eInvalidInput;
  std::vector<AcDbObjectId> top;
  for (const AcDbObjectId& id : ids) {
    if (id.database() != db) return Acad::eWrongDatabase;
    if (AcDbEntity::cast(peek(id)) == nullptr) return Acad::eWrongObjectType;
    top.push_back(id);
  }
  Copier copier(db, db, AcDb::kDeepCloneFiler, idMap);
  for (const AcDbObjectId& id : top) {
    if (Acad::ErrorStatus es = copier.plan(id); es != Acad::eOk) return es;
  }
  return copier.run(top, ownerBlockId);
}

Acad::ErrorStatus wblockCloneObjects(const std::vector<AcDbObjectId>& ids, AcDbDatabase* dest,
                                     std::map<AcDbObjectId, AcDbObjectId>& idMap, std::string* error) {
  if (ids.empty()) return Acad::eOk;
  AcDbDatabase* src = ids.front().database();
  if (src == nullptr || dest == nullptr || src == dest) return Acad::eInvalidInput;
  Copier copier(src, dest, AcDb::kWblockCloneFiler, idMap);
  Acad::ErrorStatus es = Acad::eOk;
  for (const AcDbObjectId& id : ids) {
    if ((es = copier.plan(id)) != Acad::eOk) break;
  }
  if (es == Acad::eOk) es = copier.run(ids, AcDbObjectId());
  if (es != Acad::eOk && error != nullptr) *error = copier.error();
  return es;
}

}  // namespace qs::db
