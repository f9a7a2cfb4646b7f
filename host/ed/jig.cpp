#include "ed/jig.h"

#include <cmath>

#include "ed/commands.h"
#include "ed/host_app.h"
#include "ed/input.h"
#include "ed/ucs.h"
#include "lisp/units.h"

namespace {

using qs::ed::Answer;
using qs::ed::Verdict;

int sysvarInt(const char* name) {
  const qs::lisp::Value v = qs::HostApp::instance().sysvars().get(name);
  return qs::lisp::is(v, qs::lisp::Kind::Int) ? qs::lisp::as<qs::lisp::Int>(v).value : 0;
}

}  // namespace

namespace {
AcEdJig::DragHook& dragHookSlot() {
  static AcEdJig::DragHook hook;
  return hook;
}
}  // namespace

void AcEdJig::setDragHook(DragHook hook) { dragHookSlot() = std::move(hook); }
bool AcEdJig::hasDragHook() { return static_cast<bool>(dragHookSlot()); }

AcEdJig::DragStatus AcEdJig::drag() {
  if (!hasDragHook()) {
    const DragStatus status = sampler();
    if (status == kNormal) update();
    return status;
  }
  struct Dragging {
    AcEdJig& jig;
    explicit Dragging(AcEdJig& j) : jig(j) {
      jig.dragging_ = true;
      jig.prompted_ = false;
    }
    ~Dragging() { jig.dragging_ = false; }
  } dragging(*this);
  for (;;) {
    provisional_ = false;
    const DragStatus status = sampler();
    if (provisional_) {
      if (status == kNormal) update();
      continue;
    }
    if (status == kNoChange) {
      update();
      return kNormal;
    }
    if (status == kNormal) update();
    return status;
  }
}

AcEdJig::DragStatus AcEdJig::acquirePoint(AcGePoint3d& point) {
  double unused = 0.0;
  return acquire(Want::Point, nullptr, point, unused);
}

AcEdJig::DragStatus AcEdJig::acquirePoint(AcGePoint3d& point, const AcGePoint3d& basePoint) {
  double unused = 0.0;
  return acquire(Want::Point, &basePoint, point, unused);
}

AcEdJig::DragStatus AcEdJig::acquireAngle(double& angle) {
  AcGePoint3d unused;
  return acquire(Want::Angle, nullptr, unused, angle);
}

AcEdJig::DragStatus AcEdJig::acquireAngle(double& angle, const AcGePoint3d& basePoint) {
  AcGePoint3d unused;
  return acquire(Want::Angle, &basePoint, unused, angle);
}

AcEdJig::DragStatus AcEdJig::acquireDist(double& distance) {
  AcGePoint3d unused;
  return acquire(Want::Distance, nullptr, unused, distance);
}

AcEdJig::DragStatus AcEdJig::acquireDist(double& distance, const AcGePoint3d& basePoint) {
  AcGePoint3d unused;
  return acquire(Want::Distance, &basePoint, unused, distance);
}

AcEdJig::DragStatus AcEdJig::acquire(Want want, const AcGePoint3d* base, AcGePoint3d& point, double& value) {
  namespace ed = qs::ed;
  const ed::KeywordList keywords(keywords_);
  // The base comes in world coordinates; answers are UCS points.
  const AcGePoint3d ucsBase = base != nullptr ? ed::worldToUcs(*base) : AcGePoint3d();
  const bool ortho = base != nullptr && has(kGovernedByOrthoMode) && !has(kNoOrthoMode) && sysvarInt("ORTHOMODE") != 0;
  DragStatus result = kCancel;
  AcGePoint3d gotPoint;
  double gotValue = 0.0;
  // A point (UCS) as the value wanted: pulled by ortho for a point, an angle
  // or distance from the base otherwise; false when there is no base.
  auto fromPoint = [&](AcGePoint3d q) {
    if (want == Want::Point) {
      if (ortho) {
        if (std::fabs(q.x - ucsBase.x) >= std::fabs(q.y - ucsBase.y)) {
          q.y = ucsBase.y;
        } else {
          q.x = ucsBase.x;
        }
      }
      gotPoint = ed::ucsToWorld(q);
      return true;
    }
    if (base == nullptr) return false;
    gotValue = want == Want::Angle ? qs::ge::normalizeAngle(std::atan2(q.y - ucsBase.y, q.x - ucsBase.x))
                                   : ucsBase.distanceTo(q);
    return true;
  };
  const bool dragging = dragging_ && hasDragHook();
  if (dragging && !ed::inputSource().answerReady()) {
    const bool first = !prompted_;
    if (first && qs::ed::CommandRegistry::instance().promptsShown()) qs::HostApp::instance().print(prompt_);
    prompted_ = true;
    AcGePoint3d sample;
    const ed::InputSource::PromptScope scope(ed::InputSource::Wants::Point, base != nullptr ? &ucsBase : nullptr);
    if (dragHookSlot()(*this, base, first, sample) && fromPoint(ed::worldToUcs(sample))) {
      provisional_ = true;
      return settle(want, gotPoint, gotValue, point, value, false);
    }
  }
  const ed::InputSource::PromptScope scope(ed::InputSource::Wants::Point, base != nullptr ? &ucsBase : nullptr);
  const int st = ed::ask(prompted_ ? std::string() : prompt_, [&](const Answer& a) -> Verdict {
    const std::string text = a.kind == Answer::Kind::Text ? ed::trimmed(a.text) : std::string();
    if (a.kind == Answer::Kind::Text && text.empty()) {
      if (!has(kNullResponseAccepted)) return Verdict::again();
      result = kNull;
      return Verdict::accept();
    }
    if (!text.empty()) {
      const int k = keywords.match(text);
      if (k >= 0 && k < 9) {
        ed::setLastInput(keywords.result(k));
        result = static_cast<DragStatus>(kKW1 + k);
        return Verdict::accept();
      }
    }
    if (want != Want::Point && !text.empty()) {
      std::optional<double> v;
      if (want == Want::Angle) {
        if (text.find(',') == std::string::npos && text[0] != '@') {
          v = qs::lisp::detail::parseAngle(text, sysvarInt("AUNITS"));
        }
      } else {
        v = ed::parseNumber(text);
      }
      if (v) {
        if (*v == 0.0 && has(kNoZeroResponseAccepted)) return Verdict::refuse("\nValue must be nonzero.");
        if (*v < 0.0 && has(kNoNegativeResponseAccepted)) return Verdict::refuse("\nValue must not be negative.");
        gotValue = *v;
        result = kNormal;
        return Verdict::accept();
      }
    }
    if (auto p = ed::answerPoint(a, base != nullptr ? &ucsBase : nullptr)) {
      if (!fromPoint(*p)) {
        return Verdict::refuse(want == Want::Angle ? "\nRequires valid numeric angle." : "\nRequires numeric distance.");
      }
      result = kNormal;
      return Verdict::accept();
    }
    if (has(kAcceptOtherInputString) && !text.empty()) {
      ed::setLastInput(text);
      result = kOther;
      return Verdict::accept();
    }
    if (want == Want::Point) return Verdict::refuse(keywords.empty() ? "\nInvalid point." : "\nPoint or option keyword required.");
    return Verdict::refuse(want == Want::Angle ? "\nRequires valid numeric angle or second point."
                                               : "\nRequires numeric distance or second point.");
  });
  if (st == RTCAN) return kCancel;
  if (result != kNormal) return result;
  return settle(want, gotPoint, gotValue, point, value, true);
}

AcEdJig::DragStatus AcEdJig::settle(Want want, const AcGePoint3d& gotPoint, double gotValue, AcGePoint3d& point,
                                    double& value, bool final) {
  if (want == Want::Point) {
    if (final && !has(kDontUpdateLastPoint)) qs::ed::inputSource().setLastPoint(gotPoint);
    const bool same = haveLast_ && gotPoint.isEqualTo(lastPoint_);
    haveLast_ = true;
    lastPoint_ = gotPoint;
    point = gotPoint;
    return same ? kNoChange : kNormal;
  }
  const bool same = haveLast_ && gotValue == lastValue_;
  haveLast_ = true;
  lastValue_ = gotValue;
  value = gotValue;
  return same ? kNoChange : kNormal;
}

AcDbObjectId AcEdJig::append() {
  AcDbEntity* ent = entity();
  if (ent == nullptr) return AcDbObjectId::kNull;
  if (!ent->objectId().isNull()) return ent->objectId();
  AcApDocument* doc = qs::HostApp::instance().documents().curDocument();
  AcDbDatabase* db = doc != nullptr ? doc->database() : nullptr;
  if (db == nullptr) return AcDbObjectId::kNull;
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, db->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) return AcDbObjectId::kNull;
  AcDbObjectId id;
  const Acad::ErrorStatus es = space->appendAcDbEntity(id, ent);
  space->close();
  if (es != Acad::eOk) return AcDbObjectId::kNull;
  ent->close();
  return id;
}
