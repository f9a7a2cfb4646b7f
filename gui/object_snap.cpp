#include "object_snap.h"

#include <cmath>
#include <limits>

#include "ge/ge.h"

namespace qs::gui {

std::optional<SnapHit> findSnap(const DisplayList& list, const QPointF& cursor, double aperture,
                                const std::optional<QPointF>& from) {
  struct Mode {
    AcDb::OsnapMode mode;
    const char* name;
    int rank;  // lower wins
  };
  static const Mode kModes[] = {{AcDb::kOsModeEnd, "END", 0}, {AcDb::kOsModeMid, "MID", 0},
                                {AcDb::kOsModeCen, "CEN", 0}, {AcDb::kOsModeIns, "INS", 0},
                                {AcDb::kOsModePerp, "PER", 1}, {AcDb::kOsModeNear, "NEA", 2}};
  const AcGePoint3d pick(cursor.x(), cursor.y(), 0.0);
  const AcGePoint3d last = from ? AcGePoint3d(from->x(), from->y(), 0.0) : pick;
  std::optional<SnapHit> best;
  int bestRank = std::numeric_limits<int>::max();
  double bestDistance = std::numeric_limits<double>::infinity();
  int looked = 0;
  for (const AcDbObjectId& id : list.entitiesNear(cursor, aperture)) {
    // The few nearest entities are enough: snapping follows the cursor.
    if (++looked > 8) break;
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    for (const Mode& m : kModes) {
      if (m.mode == AcDb::kOsModePerp && !from) continue;
      AcGePoint3dArray points;
      AcDbIntArray geomIds;
      if (entity->getOsnapPoints(m.mode, 0, pick, last, AcGeMatrix3d::kIdentity, points, geomIds) != Acad::eOk) {
        continue;
      }
      for (const AcGePoint3d& p : points) {
        const double d = std::hypot(p.x - pick.x, p.y - pick.y);
        if (d > aperture) continue;
        if (m.rank < bestRank || (m.rank == bestRank && d < bestDistance)) {
          best = SnapHit{QPointF(p.x, p.y), m.name};
          bestRank = m.rank;
          bestDistance = d;
        }
      }
    }
    entity->close();
  }
  return best;
}

}  // namespace qs::gui
