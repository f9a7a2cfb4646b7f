// Walks the members an entity owns by value (the vertices of a 2-D
// polyline, the attributes of a block reference).
#pragma once

#include <utility>
#include <vector>

#include "db/db_entity.h"

class AcDbObjectIterator {
 public:
  explicit AcDbObjectIterator(std::vector<AcDbEntity*> members) : members_(std::move(members)) {}

  void start(bool atEnd = false) { pos_ = atEnd ? static_cast<int>(members_.size()) - 1 : 0; }
  bool done() const { return pos_ < 0 || pos_ >= static_cast<int>(members_.size()); }
  void step(bool backwards = false) { pos_ += backwards ? -1 : 1; }
  // The current member; null when done.
  AcDbEntity* entity() const { return done() ? nullptr : members_[static_cast<size_t>(pos_)]; }
  // Members owned by value are not database objects: their id is null.
  AcDbObjectId objectId() const {
    const AcDbEntity* e = entity();
    return e != nullptr ? e->objectId() : AcDbObjectId::kNull;
  }

 private:
  std::vector<AcDbEntity*> members_;
  int pos_ = 0;
};
