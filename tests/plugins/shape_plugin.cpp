// A test plug-in with a small custom entity, the "tag": a leader line from a
// head point to a tail point with a circle of some radius round the head. It
// overrides every hook the editing commands use, with answers a default
// implementation would not give, so a test can tell that a command went
// through the entity's own code:
//   - grip points: head, tail, and a radius grip right of the head;
//   - stretch points: head and tail only (the "TestStiffTag" subclass refuses
//     stretch points, so commands must fall back on its grips);
//   - explode: a line and a point (never a circle);
//   - every hook counts its calls and notes the CMDNAMES value it ran under.
// LISP functions (in every drawing):
//   (tag-make head tail radius ["stiff"]) appends a tag to model space
//   (tag-data ename)   -> (head tail radius)
//   (tag-hooks)        -> ((hook . count) ...), in hook-name order
//   (tag-reset)        forgets the counts and the CMDNAMES notes
//   (tag-cmdnames)     -> the CMDNAMES values the changing hooks saw
#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "db/db_database.h"
#include "db/db_entity.h"
#include "db/entities.h"
#include "lisp/ads.h"
#include "rx/rx_module.h"

namespace {

std::map<std::string, int> g_hooks;
std::vector<std::string> g_cmdnames;

void noteCommand() {
  resbuf rb{};
  if (acedGetVar("CMDNAMES", &rb) == RTNORM && rb.restype == RTSTR) {
    g_cmdnames.emplace_back(rb.resval.rstring);
    delete[] rb.resval.rstring;
  }
}

void hook(const char* name, bool changes = false) {
  ++g_hooks[name];
  if (changes) noteCommand();
}

class TestTag : public AcDbEntity {
  QS_RX_DECLARE_MEMBERS(TestTag)
 public:
  TestTag() = default;
  TestTag(const AcGePoint3d& head, const AcGePoint3d& tail, double radius) : head_(head), tail_(tail), radius_(radius) {}

  AcGePoint3d head() const { return head_; }
  AcGePoint3d tail() const { return tail_; }
  double radius() const { return radius_; }

  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override {
    assertReadEnabled();
    if (Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer); es != Acad::eOk) return es;
    filer->writeInt16(kVersion);
    filer->writePoint3d(head_);
    filer->writePoint3d(tail_);
    filer->writeDouble(radius_);
    return filer->filerStatus();
  }
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override {
    assertWriteEnabled();
    if (Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer); es != Acad::eOk) return es;
    Adesk::Int16 version = 0;
    filer->readInt16(&version);
    if (version != kVersion) return Acad::eMakeMeProxy;
    filer->readPoint3d(&head_);
    filer->readPoint3d(&tail_);
    filer->readDouble(&radius_);
    return filer->filerStatus();
  }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override {
    assertReadEnabled();
    if (Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer); es != Acad::eOk) return es;
    filer->writeSubclassMarker("TestTag");
    filer->writeItem(10, head_);
    filer->writeItem(11, tail_);
    filer->writeItem(40, radius_);
    return filer->filerStatus();
  }
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override {
    assertWriteEnabled();
    if (Acad::ErrorStatus es = AcDbEntity::dxfInFields(filer); es != Acad::eOk) return es;
    if (!filer->atSubclassData("TestTag")) return Acad::eBadDxfSequence;
    resbuf rb{};
    while (filer->readResBuf(&rb) == Acad::eOk) {
      if (rb.restype == 10) head_.set(rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]);
      if (rb.restype == 11) tail_.set(rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]);
      if (rb.restype == 40) radius_ = rb.resval.rreal;
      if ((rb.restype >= 0 && rb.restype <= 9) || rb.restype == 100) delete[] rb.resval.rstring;
    }
    return Acad::eOk;
  }

 protected:
  bool subWorldDraw(AcGiWorldDraw* wd) const override {
    const AcGePoint3d line[2] = {head_, tail_};
    wd->geometry().polyline(2, line);
    wd->geometry().circle(head_, radius_, AcGeVector3d::kZAxis);
    return true;
  }
  Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& xform) override {
    assertWriteEnabled();
    hook("transform", true);
    head_.transformBy(xform);
    tail_.transformBy(xform);
    radius_ *= xform.scale();
    return Acad::eOk;
  }
  Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& grips, AcDbIntArray&, AcDbIntArray&) const override {
    hook("grips");
    grips.append(head_);
    grips.append(tail_);
    grips.append(head_ + AcGeVector3d(radius_, 0, 0));
    return Acad::eOk;
  }
  Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override {
    assertWriteEnabled();
    hook("moveGrips", true);
    if (indices.contains(0)) head_ += offset;
    if (indices.contains(1)) tail_ += offset;
    if (indices.contains(2) && !indices.contains(0)) {
      radius_ = ((head_ + AcGeVector3d(radius_, 0, 0) + offset) - head_).length();
    }
    return Acad::eOk;
  }
  Acad::ErrorStatus subGetStretchPoints(AcGePoint3dArray& points) const override {
    hook("stretchPoints");
    points.append(head_);
    points.append(tail_);
    return Acad::eOk;
  }
  Acad::ErrorStatus subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override {
    assertWriteEnabled();
    hook("moveStretch", true);
    if (indices.contains(0)) head_ += offset;
    if (indices.contains(1)) tail_ += offset;
    return Acad::eOk;
  }
  Acad::ErrorStatus subExplode(AcDbVoidPtrArray& out) const override {
    hook("explode");
    out.append(new AcDbLine(head_, tail_));
    out.append(new AcDbPoint(head_));
    return Acad::eOk;
  }
  void subList() const override {
    hook("list");
    AcDbEntity::subList();
    acutPrintf("%16s X=%10.4f  Y=%10.4f  Z=%10.4f\n", "head,", head_.x, head_.y, head_.z);
    acutPrintf("%16s X=%10.4f  Y=%10.4f  Z=%10.4f\n", "tail,", tail_.x, tail_.y, tail_.z);
    acutPrintf("%16s %10.4f\n", "radius", radius_);
  }

 private:
  static constexpr Adesk::Int16 kVersion = 1;
  AcGePoint3d head_;
  AcGePoint3d tail_;
  double radius_ = 1.0;
};

// A tag that has no stretch points of its own.
class TestStiffTag : public TestTag {
  QS_RX_DECLARE_MEMBERS(TestStiffTag)
 public:
  using TestTag::TestTag;

 protected:
  Acad::ErrorStatus subGetStretchPoints(AcGePoint3dArray&) const override {
    hook("stretchRefused");
    return Acad::eNotImplementedYet;
  }
};

QS_RX_DEFINE_PLUGIN_MEMBERS(TestTag)
QS_RX_DEFINE_PLUGIN_MEMBERS(TestStiffTag)

AcRxObject* makeTag() { return new TestTag; }
AcRxObject* makeStiffTag() { return new TestStiffTag; }

std::string modulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&modulePath), &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

bool isNumber(const resbuf* rb) {
  return rb != nullptr && (rb->restype == RTREAL || rb->restype == RTSHORT || rb->restype == RTLONG);
}
double numberOf(const resbuf* rb) {
  return rb->restype == RTREAL ? rb->resval.rreal : rb->restype == RTSHORT ? rb->resval.rint : rb->resval.rlong;
}

// A point argument: a point buffer, or a list of two or three numbers
// (integers do not make a point buffer). Advances rb past it.
bool takePoint(const resbuf*& rb, AcGePoint3d& p) {
  if (rb == nullptr) return false;
  if (rb->restype == RTPOINT || rb->restype == RT3DPOINT) {
    p.set(rb->resval.rpoint[0], rb->resval.rpoint[1], rb->restype == RT3DPOINT ? rb->resval.rpoint[2] : 0.0);
    rb = rb->rbnext;
    return true;
  }
  if (rb->restype != RTLB) return false;
  double xyz[3] = {0, 0, 0};
  int n = 0;
  const resbuf* item = rb->rbnext;
  for (; isNumber(item) && n < 3; item = item->rbnext) xyz[n++] = numberOf(item);
  if (n < 2 || item == nullptr || item->restype != RTLE) return false;
  p.set(xyz[0], xyz[1], xyz[2]);
  rb = item->rbnext;
  return true;
}

int tagMake() {
  resbuf* args = acedGetArgs();
  const resbuf* rb = args;
  AcGePoint3d head;
  AcGePoint3d tail;
  int rc = RSERR;
  AcDbDatabase* db = acdbCurDwg();
  if (takePoint(rb, head) && takePoint(rb, tail) && isNumber(rb) && db != nullptr) {
    const double radius = numberOf(rb);
    const resbuf* kind = rb->rbnext;
    const bool stiff = kind != nullptr && kind->restype == RTSTR && std::strcmp(kind->resval.rstring, "stiff") == 0;
    TestTag* tag = stiff ? new TestStiffTag(head, tail, radius) : new TestTag(head, tail, radius);
    AcDbBlockTableRecord* space = nullptr;
    AcDbObjectId id;
    if (acdbOpenObject(space, db->modelSpaceId(), AcDb::kForWrite) == Acad::eOk) {
      tag->setDatabaseDefaults(db);
      if (space->appendAcDbEntity(id, tag) == Acad::eOk) {
        tag->close();
        tag = nullptr;
      }
      space->close();
    }
    delete tag;
    ads_name name;
    if (!id.isNull() && acdbGetAdsName(name, id) == Acad::eOk) {
      acedRetName(name, RTENAME);
      rc = RSRSLT;
    }
  }
  acutRelRb(args);
  return rc;
}

int tagData() {
  resbuf* args = acedGetArgs();
  int rc = RSERR;
  AcDbObjectId id;
  TestTag* tag = nullptr;
  if (args != nullptr && args->restype == RTENAME && acdbGetObjectId(id, args->resval.rlname) == Acad::eOk &&
      acdbOpenObject(tag, id, AcDb::kForRead, true) == Acad::eOk) {
    const AcGePoint3d h = tag->head();
    const AcGePoint3d t = tag->tail();
    const ads_point hp = {h.x, h.y, h.z};
    const ads_point tp = {t.x, t.y, t.z};
    resbuf* out = acutBuildList(RT3DPOINT, hp, RT3DPOINT, tp, RTREAL, tag->radius(), 0);
    tag->close();
    acedRetList(out);
    acutRelRb(out);
    rc = RSRSLT;
  }
  acutRelRb(args);
  return rc;
}

int tagHooks() {
  if (g_hooks.empty()) return acedRetNil() == RTNORM ? RSRSLT : RSERR;
  // One list item holding the pairs, so a single pair still comes back as
  // a list of pairs.
  resbuf* out = acutBuildList(RTLB, 0);
  resbuf* tail = out;
  for (const auto& [name, count] : g_hooks) {
    tail->rbnext = acutBuildList(RTLB, RTSTR, name.c_str(), RTDOTE, RTLONG, static_cast<std::int32_t>(count), RTLE, 0);
    while (tail->rbnext != nullptr) tail = tail->rbnext;
  }
  tail->rbnext = acutBuildList(RTLE, 0);
  acedRetList(out);
  acutRelRb(out);
  return RSRSLT;
}

int tagReset() {
  g_hooks.clear();
  g_cmdnames.clear();
  acedRetNil();
  return RSRSLT;
}

int tagCmdnames() {
  resbuf* out = nullptr;
  resbuf** tail = &out;
  for (const std::string& s : g_cmdnames) {
    *tail = acutBuildList(RTSTR, s.c_str(), 0);
    tail = &(*tail)->rbnext;
  }
  if (out == nullptr) return acedRetNil() == RTNORM ? RSRSLT : RSERR;
  acedRetList(out);
  acutRelRb(out);
  return RSRSLT;
}

struct Fn {
  const char* name;
  AcedRegFunc handler;
};
const Fn kFunctions[] = {{"tag-make", tagMake},   {"tag-data", tagData},        {"tag-hooks", tagHooks},
                         {"tag-reset", tagReset}, {"tag-cmdnames", tagCmdnames}};
constexpr int kCount = sizeof(kFunctions) / sizeof(kFunctions[0]);

class ShapeModule : public OdRxModule {
 public:
  void addRef() override { ++refs_; }
  void release() override { --refs_; }
  long numRefs() const override { return refs_; }
  void initApp() override { onLoadArxApp(modulePath().c_str()); }
  void uninitApp() override { onUnloadArxApp(modulePath().c_str()); }

 private:
  std::atomic<long> refs_{0};
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) OdRxModule* odrxCreateModuleObject() {
  static ShapeModule module;
  return &module;
}

__attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxUnlockApplication(appId);
      acrxRegisterAppMDIAware(appId);
      TestTag::gpDesc = newAcRxClass("TestTag", "AcDbEntity", 0, 0, 0, makeTag, "TESTTAG", "qs_test_shape");
      TestStiffTag::gpDesc =
          newAcRxClass("TestStiffTag", "TestTag", 0, 0, 0, makeStiffTag, "TESTSTIFFTAG", "qs_test_shape");
      acrxBuildClassHierarchy();
      break;
    case AcRx::kLoadDwgMsg:
      for (int i = 0; i < kCount; ++i) {
        acedDefun(kFunctions[i].name, static_cast<short>(i));
        acedRegFunc(kFunctions[i].handler, i);
      }
      break;
    case AcRx::kUnloadDwgMsg:
      for (int i = 0; i < kCount; ++i) {
        acedRegFunc(nullptr, i);
        acedUndef(kFunctions[i].name, static_cast<short>(i));
      }
      break;
    case AcRx::kUnloadAppMsg:
      deleteAcRxClass(TestStiffTag::gpDesc);
      deleteAcRxClass(TestTag::gpDesc);
      TestStiffTag::gpDesc = nullptr;
      TestTag::gpDesc = nullptr;
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}

}  // extern "C"
