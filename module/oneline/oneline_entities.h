// The one-line diagram's entities: devices (and their block and panel
// kinds) and the feeders that connect them.
#pragma once

#include "db/db_entity.h"

class oneLineDevice : public AcDbEntity {
  QS_RX_DECLARE_MEMBERS(oneLineDevice)
};

class oneLineBlock : public oneLineDevice {
  QS_RX_DECLARE_MEMBERS(oneLineBlock)
};

class oneLinePanel : public oneLineDevice {
  QS_RX_DECLARE_MEMBERS(oneLinePanel)
};

class oneLineConnection : public AcDbEntity {
  QS_RX_DECLARE_MEMBERS(oneLineConnection)
};
