// Object snaps for point prompts: the point a click at the cursor gives,
// taken from the entities' own snap points (end, mid, centre, insertion,
// perpendicular from the base or last point, nearest) among the entities
// drawn within the aperture. Exact points (end, mid, centre, insertion) win
// over perpendicular, which wins over nearest; within a kind the closest.
#pragma once

#include <QPointF>

#include <optional>
#include <string>

#include "display_list.h"

namespace qs::gui {

struct SnapHit {
  QPointF point;     // world
  std::string name;  // END MID CEN INS PER NEA
};

std::optional<SnapHit> findSnap(const DisplayList& list, const QPointF& cursor, double aperture,
                                const std::optional<QPointF>& from);

}  // namespace qs::gui
