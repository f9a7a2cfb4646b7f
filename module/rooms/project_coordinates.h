// Drawing coordinates and project coordinates. Every drawing of a project is
// placed against its alignment point (a block reference): the project's
// origin and x axis are that point and its rotation, so rows kept in
// project coordinates stay valid when a drawing's alignment point moves.
#pragma once

#include "ge/ge.h"

namespace qs::elec {

class qsPerDocData;

class ProjectFrame {
 public:
  // The identity: the drawing has no alignment point.
  ProjectFrame() = default;
  ProjectFrame(const AcGePoint2d& origin, double angle);
  // The frame of a document's alignment point; the identity when the
  // document is null or its alignment point is not set.
  static ProjectFrame of(const qsPerDocData* doc);
  // The frame of the current document.
  static ProjectFrame current();

  // rotate(p - origin, -angle)
  AcGePoint2d toProject(const AcGePoint2d& drawing) const;
  // origin + rotate(p, angle)
  AcGePoint2d toDrawing(const AcGePoint2d& project) const;

 private:
  AcGePoint2d origin_;
  double cos_ = 1.0;
  double sin_ = 0.0;
};

}  // namespace qs::elec
