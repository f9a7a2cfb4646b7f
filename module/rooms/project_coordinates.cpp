#include "rooms/project_coordinates.h"

#include <cmath>

#include "core/doc_state.h"

namespace qs::elec {

ProjectFrame::ProjectFrame(const AcGePoint2d& origin, double angle)
    : origin_(origin), cos_(std::cos(angle)), sin_(std::sin(angle)) {}

ProjectFrame ProjectFrame::of(const qsPerDocData* doc) {
  if (doc == nullptr || !doc->alignmentPointSet) return {};
  return {doc->alignmentPoint, doc->alignmentAngle};
}

ProjectFrame ProjectFrame::current() {
  const qsApp* app = application();
  return of(app != nullptr ? app->currentDocData() : nullptr);
}

AcGePoint2d ProjectFrame::toProject(const AcGePoint2d& drawing) const {
  const double dx = drawing.x - origin_.x;
  const double dy = drawing.y - origin_.y;
  return {dx * cos_ + dy * sin_, -dx * sin_ + dy * cos_};
}

AcGePoint2d ProjectFrame::toDrawing(const AcGePoint2d& project) const {
  return {origin_.x + project.x * cos_ - project.y * sin_, origin_.y + project.x * sin_ + project.y * cos_};
}

}  // namespace qs::elec
