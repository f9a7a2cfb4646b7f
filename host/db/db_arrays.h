// Arrays of geometry values used by entity hooks.
#pragma once

#include "db/db_types.h"
#include "ge/ge.h"
#include "ge/scale3d.h"

using AcGePoint2dArray = AcArray<AcGePoint2d>;
using AcGePoint3dArray = AcArray<AcGePoint3d>;
using AcGeVector2dArray = AcArray<AcGeVector2d>;
using AcGeVector3dArray = AcArray<AcGeVector3d>;
