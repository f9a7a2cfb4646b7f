// Result-buffer chains held by database objects (extended data, xrecords):
// owning pointers, deep copies and their filing in the typed record.
#pragma once

#include <memory>

#include "db/db_filer.h"

namespace qs::db {

struct RbDeleter {
  void operator()(resbuf* rb) const { acutRelRb(rb); }
};
using RbChain = std::unique_ptr<resbuf, RbDeleter>;

// A copy of one buffer (its strings and binary chunks copied too), unlinked.
resbuf* copyResbuf(const resbuf& rb);
// A copy of the chain from rb to its end, or up to (not including) stop.
resbuf* copyResbufChain(const resbuf* rb, const resbuf* stop = nullptr);

// Files a chain as a count and (type, value) items; entity names travel as
// soft pointer ids.
Acad::ErrorStatus writeResbufChain(AcDbDwgFiler* filer, const resbuf* rb);
Acad::ErrorStatus readResbufChain(AcDbDwgFiler* filer, RbChain& chain);

}  // namespace qs::db
