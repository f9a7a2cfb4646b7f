// The lighting group: the room's twin for an area or a run of luminaires.
#pragma once

#include "db/db_entity.h"

class ltgGroup : public AcDbEntity {
  QS_RX_DECLARE_MEMBERS(ltgGroup)
};
