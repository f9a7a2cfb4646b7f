// The host's geometry library: points, vectors, matrices, lines, arcs and
// planes under the class names plug-ins are written against, plus a few
// free helpers in qs::ge (polygons, segment intersection, bulges, angles).
// All of it is plain value types; comparisons go through AcGeTol, with
// AcGeContext::gTol as the default. Angles are radians, counterclockwise.
#pragma once

#include "ge/angle.h"
#include "ge/arc.h"
#include "ge/boundblock.h"
#include "ge/line.h"
#include "ge/matrix2d.h"
#include "ge/matrix3d.h"
#include "ge/plane.h"
#include "ge/point2d.h"
#include "ge/point3d.h"
#include "ge/polygon.h"
#include "ge/scale3d.h"
#include "ge/tolerance.h"
#include "ge/vector.h"
