#include "oneline/oneline_feeder_jig.h"

#include <algorithm>
#include <cmath>

#include "core/lisp_framework.h"
#include "db/project_option.h"
#include "lisp/ads.h"

using qs::elec::closestOnSegment;

namespace {

// Keeps the object-snap mode the user had and gives it back however the
// drawing ends: the route's points are taken as picked.
class OsnapOff {
 public:
  OsnapOff() {
    resbuf rb{};
    if (acedGetVar("OSMODE", &rb) == RTNORM && (rb.restype == RTSHORT || rb.restype == RTLONG)) {
      saved_ = rb.restype == RTSHORT ? rb.resval.rint : rb.resval.rlong;
      have_ = true;
      resbuf off{};
      off.restype = RTSHORT;
      off.resval.rint = 0;
      acedSetVar("OSMODE", &off);
    }
  }
  ~OsnapOff() {
    if (!have_) return;
    resbuf back{};
    back.restype = RTSHORT;
    back.resval.rint = static_cast<short>(saved_);
    acedSetVar("OSMODE", &back);
  }
  OsnapOff(const OsnapOff&) = delete;
  OsnapOff& operator=(const OsnapOff&) = delete;

 private:
  int saved_ = 0;
  bool have_ = false;
};


// The segment of the polyline nearest to P: its index, or -1.
int nearestSegment(const std::vector<AcGePoint3d>& line, const AcGePoint3d& p, AcGePoint3d& nearest) {
  int best = -1;
  double bestDistance = 0.0;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const AcGePoint3d q = closestOnSegment(line[i], line[i + 1], p);
    if (best < 0 || q.distanceTo(p) < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = q.distanceTo(p);
      nearest = q;
    }
  }
  return best;
}

}  // namespace

OneLineConnectionJig::OneLineConnectionJig(bool fromEquipment, qs::elec::GlobalRecord* global)
    : fromEquipment_(fromEquipment), global_(global), preview_(std::make_unique<oneLineConnection>()) {}

OneLineConnectionJig::~OneLineConnectionJig() = default;

bool OneLineConnectionJig::defaultStart(AcGePoint3d& p) const {
  if (!fromEquipment_) return false;
  return qs::elec::invokeCompanion("oneLineDiagram-drawFeeder-getDefaultUpStreamPoint", nullptr,
                                   [&](const resbuf*& c) { return qs::elec::readPoint(c, p); });
}

bool OneLineConnectionJig::chooseOffsetFeeder() {
  ads_name name;
  ads_point picked;
  if (acedEntSel("\nSelect feeder to offset from:", name, picked) != RTNORM) return false;
  AcDbObjectId id;
  oneLineConnection* other = nullptr;
  if (acdbGetObjectId(id, name) != Acad::eOk || acdbOpenObject(other, id, AcDb::kForRead) != Acad::eOk) return false;
  offsetFrom_ = other->vertices();
  const double spacing = other->offsetDistance();
  other->close();
  if (offsetFrom_.size() < 2) return false;
  ads_point side;
  if (acedGetPoint(nullptr, "\nSelect point on side to offset:", side) != RTNORM) return false;
  offsetSide_.set(side[0], side[1], side[2]);
  double multiplier = qs::elec::projectOptionNumber(global_, "OLD-FEEDER-OFFSET");
  if (multiplier <= 0.0) multiplier = 1.0;
  offsetDistance_ = multiplier * spacing;
  return true;
}

AcGePoint3d OneLineConnectionJig::placed(const AcGePoint3d& p) const {
  if (!offsetting_) return p;
  AcGePoint3d q;
  const int s = nearestSegment(offsetFrom_, p, q);
  if (s < 0) return p;
  const AcGePoint3d& a = offsetFrom_[static_cast<size_t>(s)];
  AcGeVector3d dir = offsetFrom_[static_cast<size_t>(s) + 1] - a;
  if (dir.isZeroLength()) return p;
  dir = dir.normal();
  const AcGeVector3d across(-dir.y, dir.x, 0.0);
  const double side = (offsetSide_ - a).dotProduct(across) >= 0.0 ? 1.0 : -1.0;
  return q + across * (side * offsetDistance_);
}

void OneLineConnectionJig::showRoute() {
  std::vector<AcGePoint3d> shown = points_;
  shown.push_back(placed(sample_));
  preview_->setVertices(shown);
}

AcEdJig::DragStatus OneLineConnectionJig::sampler() {
  AcGePoint3d p;
  const DragStatus status = points_.empty() ? acquirePoint(p) : acquirePoint(p, points_.back());
  if (status == kNormal) {
    if (p.isEqualTo(sample_) && !points_.empty()) return kNoChange;
    sample_ = p;
  }
  return status;
}

bool OneLineConnectionJig::update() {
  showRoute();
  return true;
}

bool OneLineConnectionJig::run(std::vector<AcGePoint3d>& route) {
  OsnapOff osnap;
  // The start point.
  for (;;) {
    AcGePoint3d fallback;
    const bool hasDefault = reversed_ || defaultStart(fallback);
    if (reversed_) {
      setDispPrompt(
          "\nSpecify start point at downstream distribution equipment or [Reverse direction / <use Default "
          "starting point>]: ");
      setKeywordList("Reverse Default");
    } else if (hasDefault) {
      setDispPrompt(
          "\nSpecify start point at upstream distribution equipment or [Reverse direction / Offset from other "
          "feeder / <use Default starting point>]: ");
      setKeywordList("Reverse Offset Default");
    } else {
      setDispPrompt(
          "\nSpecify start point at upstream distribution equipment or [Reverse direction / Offset from other "
          "feeder ]: ");
      setKeywordList("Reverse Offset");
    }
    setUserInputControls(hasDefault ? kNullResponseAccepted : static_cast<UserInputControls>(0));
    const DragStatus status = drag();
    if (status == kCancel) return false;
    if (status == kNormal || status == kNoChange) {
      points_.push_back(placed(sample_));
      break;
    }
    if (status == kKW1) {
      reversed_ = !reversed_;
      continue;
    }
    const bool offsetWord = !reversed_ && status == kKW2;
    if (offsetWord) {
      offsetting_ = chooseOffsetFeeder();
      continue;
    }
    // The default starting point, by its keyword or by Enter.
    if (reversed_ && !defaultStart(fallback)) continue;
    points_.push_back(fallback);
    break;
  }
  sample_ = points_.back();
  // Further points until Finish or Enter.
  for (;;) {
    const bool canFinish = points_.size() >= 2;
    if (canFinish) {
      setDispPrompt(offsetting_ ? "\nSpecify next point or [Undo / Finish/ Not offset from other feeder]: "
                                : "\nSpecify next point or [Undo / Finish/ Offset from other feeder]: ");
      setKeywordList(offsetting_ ? "Undo Finish Not" : "Undo Finish Offset");
    } else {
      setDispPrompt(offsetting_ ? "\nSpecify next point or [Undo/ Not offset from other feeder]: "
                                : "\nSpecify next point or [Undo/ Offset from other feeder]: ");
      setKeywordList(offsetting_ ? "Undo Not" : "Undo Offset");
    }
    setUserInputControls(canFinish ? kGovernedByOrthoMode | kNullResponseAccepted : kGovernedByOrthoMode);
    const DragStatus status = drag();
    if (status == kCancel) return false;
    if (status == kNormal || status == kNoChange) {
      points_.push_back(placed(sample_));
      continue;
    }
    if (status == kNull) break;
    if (status == kKW1) {
      // Undo drops the last point; the start point stays.
      if (points_.size() > 1) points_.pop_back();
      continue;
    }
    if (canFinish && status == kKW2) break;
    // Offset on or off.
    offsetting_ = offsetting_ ? false : chooseOffsetFeeder();
  }
  route = points_;
  if (reversed_) std::reverse(route.begin(), route.end());
  return route.size() >= 2;
}

bool OneLineConnectionJig::askFeederBlockLocation(AcGePoint3d& at, bool& cancelled) {
  cancelled = false;
  setDispPrompt("\nSpecify feeder block insertion location or [<Default location>]: ");
  setKeywordList("Default");
  setUserInputControls(kNullResponseAccepted);
  const DragStatus status = drag();
  if (status == kCancel) {
    cancelled = true;
    return false;
  }
  if (status != kNormal && status != kNoChange) return false;
  at = sample_;
  return true;
}
