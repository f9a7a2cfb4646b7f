// The standard entities of the drawing database: lines and points, circles
// and arcs, lightweight and old-style polylines, single- and multi-line
// text, attributes, block references and the minimal leader.
#pragma once

#include "db/entity_blockref.h"
#include "db/entity_circle.h"
#include "db/entity_iterator.h"
#include "db/entity_leader.h"
#include "db/entity_line.h"
#include "db/entity_mtext.h"
#include "db/entity_polyline.h"
#include "db/entity_polyline2d.h"
#include "db/entity_text.h"
