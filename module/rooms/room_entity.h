// The room: a closed outline in the floor plan with a framed label and a
// leader, tied to a row of the project's room table.
#pragma once

#include "db/db_entity.h"

class elecRoom : public AcDbEntity {
  QS_RX_DECLARE_MEMBERS(elecRoom)
};
