// A test plug-in for the interactive side of the host: a LISP function that
// places a polyline by picks through a jig, and a small custom entity, a
// ring drawn as a circle through world drawing, so tests can show that
// selection goes by what an entity draws.
//
//   (jig-pline) -> (outcome entity statuses)
//     outcome: "done" (Enter), "closed" (keyword Close), "cancelled" (Esc),
//     "too-few" (Enter with fewer than two vertices); entity: the appended
//     polyline or nil; statuses: what each drag returned, in order.
//     Keyword Undo takes the last vertex back.
//   (ring-make '(x y) radius) -> the new ring's entity name (x and y reals)
#include <string>
#include <vector>

#include "db/db_entity.h"
#include "db/db_symbol_tables.h"
#include "db/entities.h"
#include "ed/document.h"
#include "ed/jig.h"
#include "gi/world_draw.h"
#include "lisp/ads.h"
#include "rx/rx_module.h"

namespace {

class QsRing : public AcDbEntity {
  QS_RX_DECLARE_MEMBERS(QsRing)
 public:
  AcGePoint3d center;
  double radius = 1.0;

  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override {
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writePoint3d(center);
    filer->writeDouble(radius);
    return filer->filerStatus();
  }
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override {
    assertWriteEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if ((es = filer->readPoint3d(&center)) != Acad::eOk) return es;
    return filer->readDouble(&radius);
  }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override {
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeSubclassMarker("QsRing");
    filer->writeItem(10, center);
    filer->writeItem(40, radius);
    return filer->filerStatus();
  }

 protected:
  bool subWorldDraw(AcGiWorldDraw* wd) const override {
    wd->geometry().circle(center, radius, AcGeVector3d::kZAxis);
    return true;
  }
  Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& xform) override {
    assertWriteEnabled();
    center.transformBy(xform);
    radius *= xform.scale();
    return Acad::eOk;
  }
};

QS_RX_DEFINE_PLUGIN_MEMBERS(QsRing)

AcDbObjectId appendToModelSpace(AcDbEntity* ent) {
  AcDbDatabase* db = curDoc() != nullptr ? curDoc()->database() : nullptr;
  AcDbBlockTableRecord* ms = nullptr;
  if (db == nullptr || acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) return {};
  AcDbObjectId id;
  const Acad::ErrorStatus es = ms->appendAcDbEntity(id, ent);
  ms->close();
  if (es != Acad::eOk) return {};
  ent->close();
  return id;
}

class PlineJig : public AcEdJig {
 public:
  PlineJig() : pline_(new AcDbPolyline) {}

  DragStatus sampler() override {
    const unsigned n = pline_->numVerts();
    setDispPrompt(n == 0 ? "\nFirst vertex: " : "\nNext vertex [Close/Undo]: ");
    setKeywordList("Close Undo");
    setUserInputControls(kNullResponseAccepted | kGovernedByOrthoMode);
    if (n == 0) return acquirePoint(point_);
    AcGePoint3d last;
    pline_->getPointAt(n - 1, last);
    return acquirePoint(point_, last);
  }
  bool update() override {
    pline_->addVertexAt(pline_->numVerts(), AcGePoint2d(point_.x, point_.y));
    return true;
  }
  AcDbEntity* entity() const override { return pline_; }
  AcDbPolyline* pline() const { return pline_; }

 private:
  AcDbPolyline* pline_;
  AcGePoint3d point_;
};

int jigPline() {
  PlineJig jig;
  std::vector<int> statuses;
  const char* outcome = "done";
  for (;;) {
    const AcEdJig::DragStatus st = jig.drag();
    statuses.push_back(st);
    if (st == AcEdJig::kNormal || st == AcEdJig::kNoChange) continue;
    if (st == AcEdJig::kKW2) {
      if (jig.pline()->numVerts() > 0) jig.pline()->removeVertexAt(jig.pline()->numVerts() - 1);
      continue;
    }
    if (st == AcEdJig::kKW1) {
      jig.pline()->setClosed(true);
      outcome = "closed";
    } else if (st == AcEdJig::kCancel) {
      outcome = "cancelled";
    }
    break;
  }
  if (std::string(outcome) != "cancelled" && jig.pline()->numVerts() < 2) outcome = "too-few";
  AcDbObjectId id;
  if (std::string(outcome) == "done" || std::string(outcome) == "closed") id = jig.append();
  if (id.isNull()) delete jig.pline();

  resbuf* out = acutBuildList(RTLB, RTSTR, outcome, 0);
  resbuf* tail = out->rbnext;
  ads_name name{};
  if (!id.isNull() && acdbGetAdsName(name, id) == Acad::eOk) {
    tail->rbnext = acutBuildList(RTENAME, name, 0);
  } else {
    tail->rbnext = acutBuildList(RTNIL, 0);
  }
  tail = tail->rbnext;
  tail->rbnext = acutBuildList(RTLB, 0);
  tail = tail->rbnext;
  for (int s : statuses) {
    tail->rbnext = acutBuildList(RTSHORT, s, 0);
    tail = tail->rbnext;
  }
  tail->rbnext = acutBuildList(RTLE, RTLE, 0);
  acedRetList(out);
  acutRelRb(out);
  return RSRSLT;
}

int ringMake() {
  resbuf* args = acedGetArgs();
  const resbuf* r = args != nullptr ? args->rbnext : nullptr;
  if (args == nullptr || (args->restype != RTPOINT && args->restype != RT3DPOINT) || r == nullptr ||
      (r->restype != RTREAL && r->restype != RTSHORT)) {
    acutRelRb(args);
    return RSERR;
  }
  auto* ring = new QsRing;
  ring->center.set(args->resval.rpoint[0], args->resval.rpoint[1], 0.0);
  ring->radius = r->restype == RTREAL ? r->resval.rreal : r->resval.rint;
  acutRelRb(args);
  ring->setDatabaseDefaults(curDoc()->database());
  const AcDbObjectId id = appendToModelSpace(ring);
  ads_name name{};
  if (id.isNull() || acdbGetAdsName(name, id) != Acad::eOk) {
    delete ring;
    return RSERR;
  }
  acedRetName(name, RTENAME);
  return RSRSLT;
}

struct Fn {
  const char* name;
  AcedRegFunc handler;
};
const Fn kFunctions[] = {{"jig-pline", jigPline}, {"ring-make", ringMake}};

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxUnlockApplication(appId);
      acrxRegisterAppMDIAware(appId);
      QsRing::gpDesc = newAcRxClass("QsRing", "AcDbEntity", 1, 1, 1, []() -> AcRxObject* { return new QsRing; },
                                    "QS_RING", "QsTestJig");
      acrxBuildClassHierarchy();
      break;
    case AcRx::kLoadDwgMsg:
      for (int i = 0; i < 2; ++i) {
        acedDefun(kFunctions[i].name, static_cast<short>(i));
        acedRegFunc(kFunctions[i].handler, i);
      }
      break;
    case AcRx::kUnloadDwgMsg:
      for (int i = 0; i < 2; ++i) {
        acedRegFunc(nullptr, i);
        acedUndef(kFunctions[i].name, static_cast<short>(i));
      }
      break;
    case AcRx::kUnloadAppMsg:
      deleteAcRxClass(QsRing::gpDesc);
      QsRing::gpDesc = nullptr;
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}
