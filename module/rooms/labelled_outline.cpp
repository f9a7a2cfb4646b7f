#include "rooms/labelled_outline.h"

#include <cmath>
#include <limits>
#include <utility>

#include "db/db_database.h"

namespace qs::elec {

namespace {

// A label without a wrapping width is given this one; its frame then takes
// the text's actual width.
constexpr double kUnboundedWidth = 10000.0;
// Crossings nearer than this to an edge's end vertex belong to the next edge.
constexpr double kVertexGap = 0.001;

enum Side { kRight = 0, kTop = 1, kLeft = 2, kBottom = 3 };

AcGePoint3d lift(const AcGePoint2d& p) { return {p.x, p.y, 0.0}; }

AcGePoint2d midpoint(const AcGePoint2d& a, const AcGePoint2d& b) { return {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0}; }

}  // namespace

LabelledOutline::LabelledOutline() = default;
LabelledOutline::~LabelledOutline() = default;

AcDbDatabase* LabelledOutline::drawingDatabase() const {
  AcDbDatabase* db = database();
  return db != nullptr ? db : acdbHostApplicationServices()->workingDatabase();
}

// --- stored fields ------------------------------------------------------------------------

std::int32_t LabelledOutline::index() const {
  assertReadEnabled();
  return index_;
}

void LabelledOutline::setIndex(std::int32_t index) {
  assertWriteEnabled();
  index_ = index;
}

const std::vector<AcGePoint2d>& LabelledOutline::boundary() const {
  assertReadEnabled();
  return boundary_;
}

void LabelledOutline::setBoundary(std::vector<AcGePoint2d> points) {
  assertWriteEnabled();
  boundary_ = std::move(points);
}

void LabelledOutline::appendVertex(const AcGePoint2d& p) {
  assertWriteEnabled();
  boundary_.push_back(p);
}

void LabelledOutline::insertVertex(int at, const AcGePoint2d& p) {
  assertWriteEnabled();
  if (at < 0 || at > static_cast<int>(boundary_.size())) return;
  boundary_.insert(boundary_.begin() + at, p);
}

void LabelledOutline::removeVertex(int at) {
  assertWriteEnabled();
  if (at < 0 || at >= static_cast<int>(boundary_.size())) return;
  boundary_.erase(boundary_.begin() + at);
}

void LabelledOutline::setVertex(int at, const AcGePoint2d& p) {
  assertWriteEnabled();
  if (at < 0 || at >= static_cast<int>(boundary_.size())) return;
  boundary_[static_cast<size_t>(at)] = p;
}

AcDbObjectId LabelledOutline::labelLayer() const {
  assertReadEnabled();
  return labelLayer_;
}

void LabelledOutline::setLabelLayer(AcDbObjectId id) {
  assertWriteEnabled();
  labelLayer_ = id;
}

AcDbObjectId LabelledOutline::labelTextStyle() const {
  assertReadEnabled();
  return labelTextStyle_;
}

void LabelledOutline::setLabelTextStyle(AcDbObjectId id) {
  assertWriteEnabled();
  labelTextStyle_ = id;
  // The frame is measured on the label: it must carry the style before the
  // next drawing does it, or a label built now is framed with the old one.
  if (id.isValid()) label_.setTextStyle(id);
}

double LabelledOutline::textHeight() const {
  assertReadEnabled();
  return textHeight_;
}

void LabelledOutline::setTextHeight(double height) {
  assertWriteEnabled();
  textHeight_ = height;
  if (height != 0.0) label_.setTextHeight(height);
}

AcDbObjectId LabelledOutline::leaderLayer() const {
  assertReadEnabled();
  return leaderLayer_;
}

void LabelledOutline::setLeaderLayer(AcDbObjectId id) {
  assertWriteEnabled();
  leaderLayer_ = id;
  if (id.isValid()) leader_.setLayer(id);
}

void LabelledOutline::setLeaderArrow(const std::string& blockName, double scale) {
  assertWriteEnabled();
  leader_.setArrowBlock(blockName);
  leader_.setArrowSize(scale);
}

const AcDbMText& LabelledOutline::label() const {
  assertReadEnabled();
  return label_;
}

AcDbMText& LabelledOutline::label() {
  assertWriteEnabled();
  return label_;
}

const QSLeader& LabelledOutline::leader() const {
  assertReadEnabled();
  return leader_;
}

bool LabelledOutline::leaderShown() const {
  assertReadEnabled();
  return leaderShown_;
}

void LabelledOutline::showLeader(bool show) {
  assertWriteEnabled();
  const bool switchedOn = show && !leaderShown_;
  leaderShown_ = show;
  if (switchedOn) buildDefaultLeader();
}

void LabelledOutline::toggleLeader() {
  showLeader(!leaderShown());
  leaderToggled();
}

// --- label geometry ---------------------------------------------------------------------------

void LabelledOutline::setLabelLocation(const AcGePoint2d& p) {
  assertWriteEnabled();
  label_.setLocation(lift(p));
}

std::vector<AcGePoint2d> LabelledOutline::labelFrame() const {
  assertReadEnabled();
  const double m = textHeight_ / 2.0;
  const double w = label_.width() == kUnboundedWidth ? label_.actualWidth() : label_.width();
  const double h = label_.actualHeight();
  const AcGePoint2d l = label_.location().convert2d();
  const AcGePoint2d f0(l.x - m, l.y + m);
  const AcGePoint2d f1 = f0 + AcGeVector2d(w + 2.0 * m, 0.0);
  const AcGePoint2d f2 = f1 + AcGeVector2d(0.0, -(h + 2.0 * m));
  const AcGePoint2d f3 = f2 + AcGeVector2d(-(w + 2.0 * m), 0.0);
  return {f0, f1, f2, f3, f0};
}

AcGePoint2d LabelledOutline::labelCentre() const {
  assertReadEnabled();
  const double w = label_.width() == kUnboundedWidth ? label_.actualWidth() : label_.width();
  const AcGePoint2d l = label_.location().convert2d();
  return {l.x + w / 2.0, l.y - label_.actualHeight() / 2.0};
}

std::vector<AcGePoint2d> LabelledOutline::sideMidpoints() const {
  assertReadEnabled();
  const double m = textHeight_ / 2.0;
  const double w = label_.width() == kUnboundedWidth ? label_.actualWidth() : label_.width();
  const double h = label_.actualHeight();
  const AcGePoint2d g = labelCentre();
  return {g + AcGeVector2d(w / 2.0 + m, 0.0), g + AcGeVector2d(0.0, h / 2.0 + m), g - AcGeVector2d(w / 2.0 + m, 0.0),
          g - AcGeVector2d(0.0, h / 2.0 + m)};
}

int LabelledOutline::nearestSide(const AcGePoint2d& p) const {
  const std::vector<AcGePoint2d> sides = sideMidpoints();
  int best = 0;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (int i = 0; i < static_cast<int>(sides.size()); ++i) {
    const double d = sides[static_cast<size_t>(i)].distanceTo(p);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

AcGePoint2d LabelledOutline::attachmentNearest(const AcGePoint2d& p) const {
  return sideMidpoints()[static_cast<size_t>(nearestSide(p))];
}

AcGePoint3d LabelledOutline::labelGripPoint() const { return lift(labelFrame()[0]); }

void LabelledOutline::getLeaderPoints(AcGePoint3d& attachment, AcGePoint3d& kink, AcGePoint3d& end) const {
  assertReadEnabled();
  leader_.getPoints(attachment, kink, end);
}

void LabelledOutline::setLeaderLocation(const AcGePoint3d& end, const AcGePoint3d& kink) {
  assertWriteEnabled();
  leader_.setEndPoint(end);
  leader_.setMiddlePoint(kink);
  alignLeader();
}

void LabelledOutline::alignLeader() {
  assertWriteEnabled();
  AcGePoint3d kink = leader_.middlePoint();
  const int side = nearestSide(kink.convert2d());
  const AcGePoint2d q = sideMidpoints()[static_cast<size_t>(side)];
  // The leg from the frame leaves it square: horizontally from a vertical
  // side, vertically from a horizontal one.
  if (side == kRight || side == kLeft) {
    kink.y = q.y;
  } else {
    kink.x = q.x;
  }
  leader_.setStartPoint(AcGePoint3d(q.x, q.y, 0.0));
  leader_.setMiddlePoint(kink);
}

AcGePoint2d LabelledOutline::defaultLeaderTarget() const {
  const size_t n = boundary_.size();
  if (n == 0) return AcGePoint2d(0.0, 0.0);
  if (n == 1) return boundary_[0];
  const AcGePoint2d g = labelCentre();
  const auto quarter = [](const AcGePoint2d& p, const AcGePoint2d& r) { return midpoint(p, midpoint(p, r)); };
  bool any = false;
  AcGePoint2d best;
  double bestDistance = 0.0;
  const auto consider = [&](const AcGePoint2d& candidate) {
    const double d = candidate.distanceTo(g);
    if (!any || d < bestDistance) {
      any = true;
      best = candidate;
      bestDistance = d;
    }
  };
  if (isClosed()) consider(quarter(boundary_.front(), boundary_.back()));
  for (size_t i = 0; i + 1 < n; ++i) consider(quarter(boundary_[i], boundary_[i + 1]));
  return best;
}

void LabelledOutline::buildDefaultLeader() {
  assertWriteEnabled();
  const AcGePoint2d target = defaultLeaderTarget();
  const AcGePoint2d a = attachmentNearest(target);
  const AcGePoint2d g = labelCentre();
  const double theta = std::atan2(a.y - g.y, a.x - g.x);
  const AcDbDatabase* db = drawingDatabase();
  const double d = 0.1 * (db != nullptr ? db->dimscale() : 1.0);
  const AcGePoint2d k(a.x + d * std::cos(theta), a.y + d * std::sin(theta));
  leader_.setPoints(lift(a), lift(k), lift(target));
  leaderShown_ = true;
}

// --- outline -----------------------------------------------------------------------------------

bool LabelledOutline::hasClosingEdge() const { return isClosed() && boundary_.size() > 2; }

bool LabelledOutline::isInside(const AcGePoint2d& p) const {
  assertReadEnabled();
  const AcGeLine2d vertical(p, AcGeVector2d(0.0, 1.0));
  const AcGeLine2d horizontal(p, AcGeVector2d(1.0, 0.0));
  int above = 0;
  int right = 0;
  // Each crossing at a vertex is counted by the edge that starts there only.
  const auto cross = [&](const AcGePoint2d& from, const AcGePoint2d& to, const AcGePoint2d& endVertex) {
    const AcGeLineSeg2d edge(from, to);
    AcGePoint2d x;
    if (edge.intersectWith(vertical, x) && x.y > p.y && x.distanceTo(endVertex) >= kVertexGap) ++above;
    if (edge.intersectWith(horizontal, x) && x.x > p.x && x.distanceTo(endVertex) >= kVertexGap) ++right;
  };
  const size_t n = boundary_.size();
  for (size_t i = 0; i + 1 < n; ++i) cross(boundary_[i], boundary_[i + 1], boundary_[i + 1]);
  if (n > 0) cross(boundary_.front(), boundary_.back(), boundary_.front());
  return above % 2 == 1 && right % 2 == 1;
}

bool LabelledOutline::area(double& out) const {
  assertReadEnabled();
  if (boundary_.size() < 3) return false;
  AcDbPolyline outline;
  for (const AcGePoint2d& p : boundary_) outline.addVertexAt(0, p);
  outline.setClosed(true);
  return outline.getArea(out) == Acad::eOk;
}

const resbuf* LabelledOutline::readLabelWidth(const resbuf* layout, double& width) {
  const resbuf* cursor = layout != nullptr ? layout->rbnext : nullptr;
  width = kUnboundedWidth;
  if (cursor == nullptr) return nullptr;
  switch (cursor->restype) {
    case RTSHORT:
      width = cursor->resval.rint;
      return cursor->rbnext;
    case RTLONG:
      width = cursor->resval.rlong;
      return cursor->rbnext;
    case RTREAL:
      width = cursor->resval.rreal;
      return cursor->rbnext;
    default:
      return cursor;
  }
}

Acad::ErrorStatus LabelledOutline::audit(AcDbAuditInfo*) { return Acad::eOk; }

// --- drawing ------------------------------------------------------------------------------------

void LabelledOutline::applyLabelLook(double rotation) const {
  if (labelTextStyle_.isValid()) label_.setTextStyle(labelTextStyle_);
  if (textHeight_ != 0.0) label_.setTextHeight(textHeight_);
  label_.setRotation(rotation);
  label_.setColorIndex(256);
  if (labelLayer_.isValid()) label_.setLayer(labelLayer_);
}

bool LabelledOutline::subWorldDraw(AcGiWorldDraw* wd) const {
  assertReadEnabled();
  if (!shouldDraw()) return true;
  AcGiWorldGeometry& geometry = wd->geometry();
  AcGiSubEntityTraits& traits = wd->subEntityTraits();
  const size_t n = boundary_.size();
  Adesk::LongPtr marker = 1;
  for (size_t i = 0; i + 1 < n; ++i, ++marker) {
    const AcGePoint3d edge[2] = {lift(boundary_[i]), lift(boundary_[i + 1])};
    traits.setSelectionMarker(marker);
    geometry.polyline(2, edge);
  }
  if (hasClosingEdge()) {
    const AcGePoint3d edge[2] = {lift(boundary_.front()), lift(boundary_.back())};
    traits.setSelectionMarker(marker);
    geometry.polyline(2, edge);
  }
  traits.setSelectionMarker(0);
  if (index_ == -1) return true;

  // The label reads along the current UCS's x axis as seen in plan.
  double ucsAngle = 0.0;
  resbuf from;
  resbuf to;
  from.restype = RTSHORT;
  from.resval.rint = 1;
  to.restype = RTSHORT;
  to.resval.rint = 0;
  const ads_point origin = {0.0, 0.0, 0.0};
  const ads_point unitX = {1.0, 0.0, 0.0};
  ads_point o;
  ads_point x;
  if (acedTrans(origin, &from, &to, 0, o) == RTNORM && acedTrans(unitX, &from, &to, 0, x) == RTNORM) {
    ucsAngle = std::atan2(x[1] - o[1], x[0] - o[0]);
  }
  // Style, height and rotation go on before the frame is measured, so the
  // frame fits the text it is drawn around.
  applyLabelLook(-ucsAngle);

  if (leaderShown_) {
    if (leaderLayer_.isValid()) traits.setLayer(leaderLayer_);
    geometry.draw(&leader_);
  }
  if (labelLayer_.isValid()) traits.setLayer(labelLayer_);
  const std::vector<AcGePoint2d> frame = labelFrame();
  AcGePoint3d framePoints[5];
  for (size_t i = 0; i < 5; ++i) framePoints[i] = lift(frame[i]);
  geometry.polyline(5, framePoints);
  geometry.draw(&label_);
  return true;
}

Acad::ErrorStatus LabelledOutline::subGetGeomExtents(AcDbExtents& extents) const {
  assertReadEnabled();
  for (const AcGePoint2d& p : boundary_) extents.addPoint(lift(p));
  AcDbExtents text;
  const Acad::ErrorStatus es = label_.getGeomExtents(text);
  if (es != Acad::eOk) return es;
  extents.addExt(text);
  return Acad::eOk;
}

Acad::ErrorStatus LabelledOutline::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker gsSelectionMark,
                                                     const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                                     const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints,
                                                     AcDbIntArray& geomIds) const {
  assertReadEnabled();
  std::vector<std::pair<AcGePoint2d, AcGePoint2d>> edges;
  const size_t n = boundary_.size();
  for (size_t i = 0; i + 1 < n; ++i) edges.emplace_back(boundary_[i], boundary_[i + 1]);
  if (n > 0 && isClosed()) edges.emplace_back(boundary_.front(), boundary_.back());
  const std::vector<AcGePoint2d> frame = labelFrame();
  for (size_t i = 0; i < 4; ++i) edges.emplace_back(frame[i], frame[i + 1]);
  for (const auto& [a, b] : edges) {
    const AcDbLine line(lift(a), lift(b));
    const Acad::ErrorStatus es =
        line.getOsnapPoints(mode, gsSelectionMark, pickPoint, lastPoint, viewXform, snapPoints, geomIds);
    if (es != Acad::eOk) return es;
  }
  return Acad::eOk;
}

// --- grips, stretching, transforms ------------------------------------------------------------

// Label grip; the leader's end and kink when it is shown; the vertices; the
// closing segment's midpoint; each edge's midpoint.
void LabelledOutline::collectGrips(AcGePoint3dArray& points) const {
  points.append(labelGripPoint());
  if (leaderShown_) {
    points.append(leader_.endPoint());
    points.append(leader_.middlePoint());
  }
  for (const AcGePoint2d& p : boundary_) points.append(lift(p));
  if (!boundary_.empty() && isClosed()) points.append(lift(midpoint(boundary_.front(), boundary_.back())));
  for (size_t i = 0; i + 1 < boundary_.size(); ++i) points.append(lift(midpoint(boundary_[i], boundary_[i + 1])));
}

void LabelledOutline::moveGrips(const AcDbIntArray& indices, const AcGeVector3d& offset, bool midpointsToo) {
  assertWriteEnabled();
  const AcGeVector2d v(offset.x, offset.y);
  const int n = static_cast<int>(boundary_.size());
  for (int index : indices) {
    if (index == 0) {
      label_.setLocation(label_.location() + offset);
      if (leaderShown_) {
        leader_.setStartPoint(leader_.startPoint() + offset);
        leader_.setMiddlePoint(leader_.middlePoint() + offset);
      }
      continue;
    }
    if (leaderShown_) {
      if (index == 1) {
        leader_.setEndPoint(leader_.endPoint() + offset);
        continue;
      }
      if (index == 2) {
        leader_.setMiddlePoint(leader_.middlePoint() + offset);
        alignLeader();
        continue;
      }
      index -= 2;
    }
    const int vertex = index - 1;
    if (vertex < n) {
      boundary_[static_cast<size_t>(vertex)] += v;
      continue;
    }
    if (!midpointsToo) continue;
    int k = vertex - n;
    if (isClosed()) {
      // Grip k sits on the edge ending at vertex k; grip 0 on the closing one.
      if (k > n - 1) continue;
      const int before = k == 0 ? n - 1 : k - 1;
      boundary_[static_cast<size_t>(k)] += v;
      if (before != k) boundary_[static_cast<size_t>(before)] += v;
    } else {
      if (k > n - 2) continue;
      boundary_[static_cast<size_t>(k)] += v;
      boundary_[static_cast<size_t>(k + 1)] += v;
    }
  }
  geometryEdited();
}

Acad::ErrorStatus LabelledOutline::subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&,
                                                    AcDbIntArray&) const {
  assertReadEnabled();
  collectGrips(gripPoints);
  return Acad::eOk;
}

Acad::ErrorStatus LabelledOutline::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  moveGrips(indices, offset, true);
  return Acad::eOk;
}

Acad::ErrorStatus LabelledOutline::subGetStretchPoints(AcGePoint3dArray& stretchPoints) const {
  assertReadEnabled();
  collectGrips(stretchPoints);
  return Acad::eOk;
}

Acad::ErrorStatus LabelledOutline::subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  moveGrips(indices, offset, false);
  return Acad::eOk;
}

Acad::ErrorStatus LabelledOutline::subTransformBy(const AcGeMatrix3d& xform) {
  assertWriteEnabled();
  for (AcGePoint2d& p : boundary_) {
    AcGePoint3d q = lift(p);
    q.transformBy(xform);
    p = q.convert2d();
  }
  AcGePoint3d location = label_.location();
  location.transformBy(xform);
  location.z = 0.0;
  label_.setLocation(location);
  if (leaderShown_) {
    leader_.transformBy(xform);
    alignLeader();
  }
  geometryEdited();
  return Acad::eOk;
}

// --- filing -------------------------------------------------------------------------------------

Acad::ErrorStatus LabelledOutline::writeId(AcDbDwgFiler* filer, AcDbObjectId id) {
  // An erased object is left out of saved copies, but undo must bring the
  // reference back together with the object.
  const bool present = id.isValid() && (!id.isErased() || filer->filerType() == AcDb::kUndoFiler);
  filer->writeBool(present);
  if (present) filer->writeHardPointerId(AcDbHardPointerId(id));
  return filer->filerStatus();
}

Acad::ErrorStatus LabelledOutline::readId(AcDbDwgFiler* filer, AcDbObjectId& id) {
  bool present = false;
  Acad::ErrorStatus es = filer->readBool(&present);
  if (es != Acad::eOk) return es;
  id = AcDbObjectId();
  if (!present) return Acad::eOk;
  AcDbHardPointerId read;
  es = filer->readHardPointerId(&read);
  // An id whose object is not in this drawing reads as none.
  if (es == Acad::eUnknownHandle) {
    filer->resetFilerStatus();
    return Acad::eOk;
  }
  if (es != Acad::eOk) return es;
  id = read;
  return Acad::eOk;
}

Acad::ErrorStatus LabelledOutline::writeBoundary(AcDbDwgFiler* filer) const {
  filer->writeInt32(static_cast<Adesk::Int32>(boundary_.size()));
  for (const AcGePoint2d& p : boundary_) filer->writePoint2d(p);
  return filer->filerStatus();
}

Acad::ErrorStatus LabelledOutline::readBoundary(AcDbDwgFiler* filer, bool emptyBecomesTriangle) {
  boundary_.clear();
  Adesk::Int32 count = 0;
  if (const Acad::ErrorStatus es = filer->readInt32(&count); es != Acad::eOk) return es;
  for (Adesk::Int32 i = 0; i < count; ++i) {
    AcGePoint2d p;
    if (const Acad::ErrorStatus es = filer->readPoint2d(&p); es != Acad::eOk) return es;
    boundary_.push_back(p);
  }
  if (boundary_.empty() && emptyBecomesTriangle) boundary_ = {{0.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}};
  return Acad::eOk;
}

Acad::ErrorStatus LabelledOutline::writeLabelAndLeader(AcDbDwgFiler* filer) const {
  writeId(filer, labelLayer_);
  writeId(filer, labelTextStyle_);
  filer->writeDouble(textHeight_);
  if (const Acad::ErrorStatus es = label_.dwgOutFields(filer); es != Acad::eOk) return es;
  filer->writeBool(leaderShown_);
  if (const Acad::ErrorStatus es = leader_.dwgOutFields(filer); es != Acad::eOk) return es;
  writeId(filer, leaderLayer_);
  return filer->filerStatus();
}

Acad::ErrorStatus LabelledOutline::readLabelOnly(AcDbDwgFiler* filer) {
  Acad::ErrorStatus es = readId(filer, labelLayer_);
  if (es == Acad::eOk) es = readId(filer, labelTextStyle_);
  if (es == Acad::eOk) es = filer->readDouble(&textHeight_);
  if (es == Acad::eOk) es = label_.dwgInFields(filer);
  return es;
}

Acad::ErrorStatus LabelledOutline::readLabelAndLeader(AcDbDwgFiler* filer) {
  Acad::ErrorStatus es = readLabelOnly(filer);
  if (es == Acad::eOk) es = filer->readBool(&leaderShown_);
  if (es == Acad::eOk) es = leader_.dwgInFields(filer);
  if (es == Acad::eOk) es = readId(filer, leaderLayer_);
  return es;
}

Acad::ErrorStatus LabelledOutline::readVersion2Leader(AcDbDwgFiler* filer) {
  bool shown = false;
  Acad::ErrorStatus es = filer->readBool(&shown);
  if (es != Acad::eOk) return es;
  // These records kept a host leader whose points ran from the tip back to
  // the frame.
  AcDbLeader old;
  if ((es = old.dwgInFields(filer)) != Acad::eOk) return es;
  if (old.numVertices() >= 3) {
    leader_.setPoints(old.vertexAt(2), old.vertexAt(1), old.vertexAt(0));
  } else {
    // The host leader's record carries no vertices: rather than a leader
    // collapsed onto the drawing origin, the room gets its default leader.
    buildDefaultLeader();
  }
  leaderShown_ = shown;
  if ((es = readId(filer, leaderLayer_)) != Acad::eOk) return es;
  AcDbObjectId discarded;
  return readId(filer, discarded);
}

}  // namespace qs::elec
