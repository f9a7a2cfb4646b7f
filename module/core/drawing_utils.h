// Small drawing helpers every part of the module uses: putting a new entity
// into the drawing, and the module's number formatting.
#pragma once

#include <string>

#include "db/db_entity.h"

namespace qs::elec {

// Appends a new entity to the model space of the working drawing and gives
// its id. The entity stays open for write; the caller closes it. When the
// block table cannot be had the host alert says so, the entity is not added
// and the caller still owns it.
bool appendToModelSpace(AcDbEntity* entity, AcDbObjectId& id);

// The value with a fixed number of decimals, then trailing zeros and a
// trailing decimal point removed ("12.50" -> "12.5", "3.00" -> "3").
std::string formatDecimalTrimmed(double value, int decimals);

}  // namespace qs::elec
