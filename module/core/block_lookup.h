// Block definitions by name: the drawing's own block, else a block drawing
// found on the support path and inserted as a new definition.
#pragma once

#include <string>

#include "db/db_database.h"

namespace qs::elec {

// Finds the block NAME in db (the working drawing when null); when the
// drawing has none, reads NAME.dwg from the host's file search into a side
// drawing and inserts it as the definition NAME. When no such file exists the
// companion layer is asked to tell the user ("qsBlock-alertMissing") and the
// call fails. Erased definitions do not count.
bool ensureBlockDefinition(const std::string& name, AcDbObjectId& blockId, AcDbDatabase* db = nullptr);

}  // namespace qs::elec
