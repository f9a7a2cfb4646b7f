// Records and group-code lists of every standard entity: what is written
// reads back into an equal object, and newer records are refused.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>

#include "db/dxf_items.h"
#include "db/record_filer.h"
#include "entity_test_support.h"

using std::numbers::pi;

namespace {

struct Sample {
  const char* name;
  std::function<AcDbEntity*()> make;
};

const std::vector<Sample>& samples() {
  static const std::vector<Sample> table = {
      {"line",
       [] {
         auto* l = new AcDbLine(AcGePoint3d(1, 2, 3), AcGePoint3d(-4, 5.5, 0.25));
         l->setThickness(2.0);
         l->setNormal(AcGeVector3d(0, 0.6, 0.8));
         l->setLayer("walls");
         l->setColorIndex(3);
         return l;
       }},
      {"point", [] { return new AcDbPoint(AcGePoint3d(7, 8, 9)); }},
      {"circle", [] { return new AcDbCircle(AcGePoint3d(1, -2, 0.5), AcGeVector3d::kZAxis, 3.25); }},
      {"arc", [] { return new AcDbArc(AcGePoint3d(1, 2, 0), 4.0, 0.3, 2.9); }},
      {"polyline",
       [] {
         AcDbPolyline* p = enttest::makePolyline({{{0, 0}, 0.25}, {{3, 1}, 0.0}, {{5, -2}, -0.5}}, true);
         p->setWidthsAt(1, 0.1, 0.3);
         p->setElevation(2.5);
         p->setThickness(1.5);
         return static_cast<AcDbEntity*>(p);
       }},
      {"polyline with constant width",
       [] {
         AcDbPolyline* p = enttest::makePolyline({{{0, 0}, 0.0}, {{3, 1}, 0.0}});
         p->setConstantWidth(0.2);
         p->setPlinegen(true);
         return static_cast<AcDbEntity*>(p);
       }},
      {"text",
       [] {
         auto* t = new AcDbText(AcGePoint3d(1, 2, 0), "R\xC3\xA4ume %%c50", AcDbObjectId(), 0.35, 0.4);
         t->setHorizontalMode(AcDb::kTextCenter);
         t->setVerticalMode(AcDb::kTextTop);
         t->setAlignmentPoint(AcGePoint3d(3, 4, 0));
         t->setWidthFactor(0.8);
         t->setOblique(0.2);
         t->mirrorInX(true);
         return t;
       }},
      {"attribute definition",
       [] {
         auto* d = new AcDbAttributeDefinition(AcGePoint3d(0, 1, 0), "SIDE", "IN", "Approach side");
         d->setConstant(true);
         d->setInvisible(true);
         d->setVerticalMode(AcDb::kTextVertMid);
         d->setHorizontalMode(AcDb::kTextCenter);
         d->setAlignmentPoint(AcGePoint3d(1, 1, 0));
         d->setLockPositionInBlock(true);
         return d;
       }},
      {"attribute",
       [] {
         auto* a = new AcDbAttribute(AcGePoint3d(2, 3, 0), "LP-1", "PANEL");
         a->setInvisible(true);
         a->setFieldLength(12);
         return a;
       }},
      {"mtext",
       [] {
         auto* m = new AcDbMText;
         m->setContents(std::string(300, 'x').append("\\P{\\Lunder} \xE2\x82\xAC").c_str());
         m->setLocation(AcGePoint3d(5, 6, 0));
         m->setAttachment(AcDbMText::kBottomRight);
         m->setWidth(12.5);
         m->setTextHeight(0.7);
         m->setRotation(0.6);
         m->setLineSpacingFactor(1.25);
         return m;
       }},
      {"2-D polyline",
       [] {
         auto* p = new AcDb2dPolyline;
         p->setElevation(1.25);
         p->appendVertex(new AcDb2dVertex(AcGePoint3d(0, 0, 0), 0.3, 0.1, 0.2));
         p->appendVertex(new AcDb2dVertex(AcGePoint3d(4, 1, 0)));
         p->appendVertex(new AcDb2dVertex(AcGePoint3d(6, 5, 0)));
         p->appendVertex(new AcDb2dVertex(AcGePoint3d(2, 7, 0)));
         p->splineFit(AcDb::k2dQuadSplinePoly, 4);
         p->setDefaultStartWidth(0.5);
         return p;
       }},
      {"vertex",
       [] {
         auto* v = new AcDb2dVertex(AcGePoint3d(1, 2, 3), -0.4, 0.25, 0.5);
         v->setVertexType(AcDb::k2dSplineCtlVertex);
         v->setTangent(0.75);
         return v;
       }},
      {"block reference",
       [] {
         auto* r = new AcDbBlockReference(AcGePoint3d(3, 4, 0), AcDbObjectId());
         r->setRotation(1.1);
         r->setScaleFactors(AcGeScale3d(2, -2, 1));
         return r;
       }},
      {"leader",
       [] {
         auto* l = new AcDbLeader;
         l->setLayer("notes");
         return l;
       }},
  };
  return table;
}

std::string record(const AcDbEntity& e) {
  qs::db::RecordFiler out(nullptr, AcDb::kCopyFiler);
  EXPECT_EQ(e.dwgOutFields(&out), Acad::eOk);
  return out.bytes();
}

qs::db::DxfItems items(const AcDbEntity& e) {
  qs::db::DxfItemFiler out(nullptr);
  EXPECT_EQ(e.dxfOutFields(&out), Acad::eOk);
  return out.items();
}

bool isNumber(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size();
}

// Equal items; numbers may differ in the last bits where a value went
// through a plane's coordinate system and back.
::testing::AssertionResult sameItems(const qs::db::DxfItems& a, const qs::db::DxfItems& b) {
  if (a.size() != b.size()) return ::testing::AssertionFailure() << a.size() << " items instead of " << b.size();
  for (size_t i = 0; i < a.size(); ++i) {
    double x = 0.0, y = 0.0;
    const bool close = isNumber(a[i].value, x) && isNumber(b[i].value, y) && std::abs(x - y) <= 1e-12 * std::max(1.0, std::abs(x));
    if (a[i].code != b[i].code || (a[i].value != b[i].value && !close))
      return ::testing::AssertionFailure() << "item " << i << ": " << a[i].code << " '" << a[i].value << "' vs "
                                           << b[i].code << " '" << b[i].value << "'";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(EntityFiling, RecordsReadBackIntoEqualObjects) {
  for (const Sample& s : samples()) {
    SCOPED_TRACE(s.name);
    std::unique_ptr<AcDbEntity> original(s.make());
    const std::string bytes = record(*original);
    std::unique_ptr<AcDbEntity> copy(static_cast<AcDbEntity*>(original->isA()->create()));
    qs::db::RecordFiler in(nullptr, bytes, AcDb::kCopyFiler);
    ASSERT_EQ(copy->dwgInFields(&in), Acad::eOk) << in.errorText();
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(record(*copy), bytes);
    EXPECT_TRUE(sameItems(items(*copy), items(*original)));
  }
}

TEST(EntityFiling, GroupCodeListsReadBackIntoEqualObjects) {
  for (const Sample& s : samples()) {
    SCOPED_TRACE(s.name);
    std::unique_ptr<AcDbEntity> original(s.make());
    const qs::db::DxfItems written = items(*original);
    std::unique_ptr<AcDbEntity> copy(static_cast<AcDbEntity*>(original->isA()->create()));
    qs::db::DxfItemFiler in(nullptr, written);
    ASSERT_EQ(copy->dxfInFields(&in), Acad::eOk);
    EXPECT_TRUE(sameItems(items(*copy), written));
  }
}

TEST(EntityFiling, GroupCodesFollowTheDrawingFileReference) {
  auto codesAfter = [](const qs::db::DxfItems& items, const char* marker) {
    std::vector<int> codes;
    bool in = false;
    for (const auto& it : items) {
      if (it.code == 100) {
        if (in) break;
        in = it.value == marker;
        continue;
      }
      if (in) codes.push_back(it.code);
    }
    return codes;
  };
  AcDbArc arc(AcGePoint3d(1, 2, 0), 3.0, pi / 2, pi);
  const qs::db::DxfItems a = items(arc);
  EXPECT_EQ(codesAfter(a, "AcDbCircle"), (std::vector<int>{10, 20, 30, 40}));
  EXPECT_EQ(codesAfter(a, "AcDbArc"), (std::vector<int>{50, 51}));
  EXPECT_NEAR(std::stod(a.back().value), 180.0, 1e-12);

  std::unique_ptr<AcDbPolyline> pl(enttest::makePolyline({{{0, 0}, 0.5}, {{2, 0}, 0.0}}));
  EXPECT_EQ(codesAfter(items(*pl), "AcDbPolyline"), (std::vector<int>{90, 70, 43, 10, 20, 42, 10, 20}));

  AcDbText text(AcGePoint3d(1, 1, 0), "X");
  text.setVerticalMode(AcDb::kTextTop);
  text.setAlignmentPoint(AcGePoint3d(1, 1, 0));
  const qs::db::DxfItems t = items(text);
  int markers = 0;
  for (const auto& it : t) markers += it.code == 100 && it.value == "AcDbText";
  EXPECT_EQ(markers, 2);
  EXPECT_EQ(t.back().code, 73);
  EXPECT_EQ(t.back().value, "3");

  AcDbMText mt;
  mt.setContents(std::string(600, 'a').c_str());
  int chunks3 = 0, chunks1 = 0;
  std::string joined;
  for (const auto& it : items(mt)) {
    if (it.code == 3) ++chunks3;
    if (it.code == 1) ++chunks1;
    if (it.code == 3 || it.code == 1) joined += it.value;
  }
  EXPECT_EQ(chunks3, 2);
  EXPECT_EQ(chunks1, 1);
  EXPECT_EQ(joined, mt.contents());
}

TEST(EntityFiling, ListsWithoutSubclassMarkersRead) {
  // Lists made by hand (entmake) carry no markers.
  qs::db::DxfItemFiler in(nullptr, {{8, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {40, "5"}, {50, "90"}, {51, "180"}});
  AcDbArc arc;
  ASSERT_EQ(arc.dxfInFields(&in), Acad::eOk);
  EXPECT_TRUE(enttest::near(arc.center(), AcGePoint3d(1, 2, 0)));
  EXPECT_DOUBLE_EQ(arc.radius(), 5.0);
  EXPECT_NEAR(arc.startAngle(), pi / 2, 1e-15);
  EXPECT_NEAR(arc.endAngle(), pi, 1e-15);
}

TEST(EntityFiling, NewerRecordVersionsAskForAProxy) {
  for (const Sample& s : samples()) {
    if (std::string(s.name) == "leader") continue;  // the leader files only the common fields
    SCOPED_TRACE(s.name);
    std::unique_ptr<AcDbEntity> e(s.make());
    qs::db::RecordFiler out(nullptr, AcDb::kCopyFiler);
    e->AcDbEntity::dwgOutFields(&out);
    out.writeInt16(99);
    std::unique_ptr<AcDbEntity> copy(static_cast<AcDbEntity*>(e->isA()->create()));
    qs::db::RecordFiler in(nullptr, out.bytes(), AcDb::kCopyFiler);
    EXPECT_EQ(copy->dwgInFields(&in), Acad::eMakeMeProxy);
  }
}

TEST(EntityFiling, ClassesAreFoundByDrawingFileName) {
  // Naming a class's descriptor registers it.
  for (AcRxClass* cls : {AcDbLine::desc(), AcDbPoint::desc(), AcDbCircle::desc(), AcDbArc::desc(),
                         AcDbPolyline::desc(), AcDb2dPolyline::desc(), AcDb2dVertex::desc(), AcDbSequenceEnd::desc(),
                         AcDbText::desc(), AcDbAttributeDefinition::desc(), AcDbAttribute::desc(), AcDbMText::desc(),
                         AcDbBlockReference::desc(), AcDbLeader::desc()}) {
    SCOPED_TRACE(cls->name());
    EXPECT_EQ(acrxFindClassByDxfName(cls->dxfName()), cls);
    std::unique_ptr<AcRxObject> made(cls->create());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->isA(), cls);
  }
}
