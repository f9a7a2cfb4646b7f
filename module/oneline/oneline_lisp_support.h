// Small pieces shared by the one-line LISP functions that work on an entity
// named by their first argument: opening it, reading block and layer
// arguments by name, returning points.
#pragma once

#include <string>

#include "core/block_lookup.h"
#include "core/lisp_framework.h"
#include "db/db_database.h"
#include "db/db_symbol_tables.h"

namespace qs::elec::olisp {

// A record of one of the working drawing's symbol tables by name; null when
// the name is empty, not there or erased.
template <class Table>
AcDbObjectId recordNamed(Acad::ErrorStatus (AcDbDatabase::*getTable)(Table*&, AcDb::OpenMode) const,
                         const std::string& name) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbObjectId id;
  Table* table = nullptr;
  if (name.empty() || db == nullptr || (db->*getTable)(table, AcDb::kForRead) != Acad::eOk) return id;
  table->getAt(name.c_str(), id);
  table->close();
  return id.isErased() ? AcDbObjectId() : id;
}

inline AcDbObjectId layerNamed(const std::string& name) { return recordNamed(&AcDbDatabase::getLayerTable, name); }
inline AcDbObjectId styleNamed(const std::string& name) {
  return recordNamed(&AcDbDatabase::getTextStyleTable, name);
}

// A block named by an argument: the drawing's definition, else one read from
// the symbol library. Null for an empty name or a missing block.
inline AcDbObjectId blockNamed(const std::string& name) {
  AcDbObjectId id;
  if (name.empty() || !ensureBlockDefinition(name, id)) return AcDbObjectId();
  return id;
}

// A block name (or nil) followed by its flag; the block is used only when
// the flag is set.
inline bool readBlockArgument(const resbuf*& c, AcDbObjectId& block) {
  std::string name;
  bool use = false;
  if (c != nullptr && c->restype == RTNIL) {
    c = c->rbnext;
  } else if (!readString(c, name)) {
    return false;
  }
  if (!readBool(c, use)) return false;
  block = use ? blockNamed(name) : AcDbObjectId();
  return true;
}

inline void returnPoint(const AcGePoint3d& p) {
  const ads_point out = {p.x, p.y, p.z};
  acedRetPoint(out);
}

// The entity named by the first argument, closed when the handler is done.
template <class T>
struct Opened {
  T* p = nullptr;
  Opened() = default;
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  ~Opened() { close(); }
  void close() {
    if (p != nullptr) p->close();
    p = nullptr;
  }
  T* operator->() const { return p; }
};

// The shell of a handler whose first argument is the entity it works on:
// the result starts as nil; a missing or mistyped entity name is status 2;
// otherwise the body runs with the entity opened (null when the name is no
// such entity, so the body still checks its other arguments before it
// answers 3) and the cursor past it.
template <class T, class Body>
int withOpened(AcDb::OpenMode mode, Body&& body) {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  AcDbObjectId id;
  if (!readObjectId(c, id)) return kStatusWrongType;
  Opened<T> entity;
  if (acdbOpenObject(entity.p, id, mode) != Acad::eOk) entity.p = nullptr;
  return body(entity, c);
}

}  // namespace qs::elec::olisp
