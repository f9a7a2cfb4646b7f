// Three-dimensional raceway runs: conduit and cable-tray centerlines.
#pragma once

#include "db/db_entity.h"

class ElecConduit : public AcDbCurve {
  QS_RX_DECLARE_MEMBERS(ElecConduit)
};

class ElecCableTray : public AcDbCurve {
  QS_RX_DECLARE_MEMBERS(ElecCableTray)
};
