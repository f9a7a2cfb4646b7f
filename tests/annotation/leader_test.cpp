// The two-leg leader: its arrowhead follows the second leg through every
// change, filing inside an owner's record, and the straight-line curve
// interface.
#include <cmath>
#include <functional>
#include <memory>

#include "annotation/leader.h"
#include "annotation_fixture.h"
#include "db/record_filer.h"

namespace {

class LeaderTest : public AnnotationSession {
 protected:
  // The leader of the worked example: an elbow at (10,10) and the tip at
  // (20,10), arrow size 2.
  void makeExample(QSLeader& leader) {
    ASSERT_TRUE(leader.setArrowBlock("_CLOSEDFILLED"));
    leader.setArrowSize(2.0);
    leader.setPoints({0, 0, 0}, {10, 10, 0}, {20, 10, 0});
  }

  // The arrowhead must sit on the tip, point along the second leg and be
  // scaled by the arrow size, with the leg stopping at its back.
  static void expectArrowOnSecondLeg(const QSLeader& leader, double size) {
    const AcGePoint3d mid = leader.middlePoint();
    const AcGePoint3d end = leader.endPoint();
    const AcDbBlockReference& arrow = leader.arrowReference();
    const double along = std::atan2(end.y - mid.y, end.x - mid.x);
    EXPECT_TRUE(arrow.position().isEqualTo(end));
    EXPECT_NEAR(std::remainder(arrow.rotation() - along, 2 * M_PI), 0.0, 1e-12);
    EXPECT_TRUE(arrow.scaleFactors().isEqualTo(AcGeScale3d(size, size, size)));
    const AcGePoint3d back(end.x - size * std::cos(along), end.y - size * std::sin(along), end.z);
    EXPECT_TRUE(leader.legEnd().isEqualTo(back)) << leader.legEnd().x << "," << leader.legEnd().y;
  }

  // A record as an owner holds it: the base entity fields, then the leader's.
  std::string record(Adesk::Int32 version, double size, AcDbObjectId block) {
    QSLeader base;
    qs::db::RecordFiler out(db());
    base.AcDbEntity::dwgOutFields(&out);
    out.writeInt32(version);
    out.writePoint3d({1, 2, 0});
    out.writePoint3d({5, 2, 0});
    out.writePoint3d({5, 8, 0});
    out.writeDouble(size);
    out.writeBool(!block.isNull());
    if (!block.isNull()) out.writeHardPointerId(block);
    return out.bytes();
  }
};

TEST_F(LeaderTest, ClassIsACurveKnownByItsDrawingFileName) {
  const AcRxClass* cls = QSLeader::desc();
  EXPECT_STREQ(cls->dxfName(), "QSLEADER");
  EXPECT_EQ(cls->myParent(), AcDbCurve::desc());
  EXPECT_EQ(std::string(cls->appName()).rfind("\"Leader|", 0), 0u) << cls->appName();
  EXPECT_EQ(acrxFindClass("QSLeader"), cls);
  std::unique_ptr<AcRxObject> made(cls->create());
  EXPECT_NE(QSLeader::cast(made.get()), nullptr);
}

TEST_F(LeaderTest, ExampleLeaderEndsItsSecondLegAtTheArrowsBack) {
  QSLeader leader;
  makeExample(leader);
  EXPECT_TRUE(leader.legEnd().isEqualTo({18, 10, 0}));
  EXPECT_TRUE(leader.arrowReference().position().isEqualTo({20, 10, 0}));
  EXPECT_DOUBLE_EQ(leader.arrowReference().rotation(), 0.0);
  EXPECT_TRUE(leader.arrowReference().scaleFactors().isEqualTo(AcGeScale3d(2, 2, 2)));
  // The block came in from the support path as a definition of the drawing.
  EXPECT_FALSE(blockNamed("_CLOSEDFILLED").isNull());
  EXPECT_EQ(leader.arrowBlock(), blockNamed("_CLOSEDFILLED"));
  EXPECT_EQ(leader.arrowReference().blockTableRecord(), leader.arrowBlock());
}

TEST_F(LeaderTest, ArrowFollowsTheSecondLegThroughEveryEdit) {
  const struct {
    const char* what;
    std::function<void(QSLeader&)> edit;
    AcGePoint3d start, middle, end;
  } cases[] = {
      {"end grip moved up", [](QSLeader& l) { l.moveGripPointsAt(AcDbIntArray{2}, {0, 10, 0}); },
       {0, 0, 0}, {10, 10, 0}, {20, 20, 0}},
      {"middle and end stretched", [](QSLeader& l) { l.moveStretchPointsAt(AcDbIntArray{1, 2}, {-5, -20, 1}); },
       {0, 0, 0}, {5, -10, 1}, {15, -10, 1}},
      {"end moved behind the elbow", [](QSLeader& l) { l.setEndPoint({-4, 10, 0}); },
       {0, 0, 0}, {10, 10, 0}, {-4, 10, 0}},
      {"rotated a quarter turn", [](QSLeader& l) { l.transformBy(AcGeMatrix3d::rotation(M_PI / 2, AcGeVector3d::kZAxis)); },
       {0, 0, 0}, {-10, 10, 0}, {-10, 20, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QSLeader leader;
    makeExample(leader);
    c.edit(leader);
    AcGePoint3d s, m, e;
    leader.getPoints(s, m, e);
    EXPECT_TRUE(s.isEqualTo(c.start));
    EXPECT_TRUE(m.isEqualTo(c.middle));
    EXPECT_TRUE(e.isEqualTo(c.end)) << e.x << "," << e.y << "," << e.z;
    expectArrowOnSecondLeg(leader, 2.0);
  }
}

TEST_F(LeaderTest, ScalingMovesThePointsButKeepsTheArrowSize) {
  QSLeader leader;
  makeExample(leader);
  leader.transformBy(AcGeMatrix3d::scaling(2.0, AcGePoint3d::kOrigin));
  EXPECT_TRUE(leader.middlePoint().isEqualTo({20, 20, 0}));
  EXPECT_TRUE(leader.endPoint().isEqualTo({40, 20, 0}));
  EXPECT_DOUBLE_EQ(leader.arrowSize(), 2.0);
  expectArrowOnSecondLeg(leader, 2.0);
}

TEST_F(LeaderTest, GripsAndExplodeGiveTheThreePieces) {
  QSLeader leader;
  makeExample(leader);
  AcGePoint3dArray grips;
  AcDbIntArray modes, ids;
  ASSERT_EQ(leader.getGripPoints(grips, modes, ids), Acad::eOk);
  ASSERT_EQ(grips.length(), 3);
  EXPECT_TRUE(grips[2].isEqualTo({20, 10, 0}));

  AcDbVoidPtrArray parts;
  ASSERT_EQ(leader.explode(parts), Acad::eOk);
  std::vector<std::unique_ptr<AcDbEntity>> owned;
  for (int i = 0; i < parts.length(); ++i) owned.emplace_back(static_cast<AcDbEntity*>(parts[i]));
  ASSERT_GT(owned.size(), 2u);
  auto* first = AcDbLine::cast(owned[0].get());
  auto* second = AcDbLine::cast(owned[1].get());
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->endPoint().isEqualTo({10, 10, 0}));
  EXPECT_TRUE(second->endPoint().isEqualTo({18, 10, 0}));
  // The arrowhead's own entities, placed: nothing of them lies behind its
  // back or past the tip.
  AcDbExtents arrow;
  for (size_t i = 2; i < owned.size(); ++i) {
    AcDbExtents e;
    ASSERT_EQ(owned[i]->getGeomExtents(e), Acad::eOk);
    arrow.addExt(e);
  }
  EXPECT_NEAR(arrow.minPoint().x, 18.0, 1e-9);
  EXPECT_NEAR(arrow.maxPoint().x, 20.0, 1e-9);

  AcDbExtents all;
  ASSERT_EQ(leader.getGeomExtents(all), Acad::eOk);
  EXPECT_TRUE(all.minPoint().isEqualTo({0, 0, 0}));
  EXPECT_NEAR(all.maxPoint().x, 20.0, 1e-9);
}

TEST_F(LeaderTest, UnknownArrowBlockKeepsThePreviousOneAndTellsTheUser) {
  eval(doc, "(defun qsBlock-alertMissing (name) (setq missing name))");
  QSLeader leader;
  makeExample(leader);
  const AcDbObjectId before = leader.arrowBlock();
  bool found = true;
  host().runAsCall({}, [&] {
    found = leader.setArrowBlock("_NO_SUCH_ARROW");
    return RSRSLT;
  });
  EXPECT_FALSE(found);
  EXPECT_EQ(leader.arrowBlock(), before);
  EXPECT_EQ(eval(doc, "missing"), "\"_NO_SUCH_ARROW\"");
}

TEST_F(LeaderTest, RecordVersionsReadAsTheyWereWritten) {
  db()->setDimscale(48.0);
  const AcDbObjectId block = [&] {
    QSLeader probe;
    probe.setArrowBlock("_OPEN");
    return probe.arrowBlock();
  }();
  ASSERT_FALSE(block.isNull());
  const struct {
    Adesk::Int32 version;
    Acad::ErrorStatus status;
    double size;     // the arrow size read
    bool readsRest;  // points and block taken from the record
  } cases[] = {
      {0, Acad::eOk, 0.0, false},
      {1, Acad::eOk, 6.0, true},  // early records: plotted size times DIMSCALE
      {2, Acad::eOk, 0.125, true},
      {3, Acad::eMakeMeProxy, 0.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    QSLeader leader;
    qs::db::RecordFiler in(db(), record(c.version, 0.125, block));
    EXPECT_EQ(leader.dwgInFields(&in), c.status);
    EXPECT_DOUBLE_EQ(leader.arrowSize(), c.size);
    EXPECT_EQ(leader.arrowBlock(), c.readsRest ? block : AcDbObjectId::kNull);
    EXPECT_EQ(leader.endPoint().isEqualTo({5, 8, 0}), c.readsRest);
    if (c.readsRest) expectArrowOnSecondLeg(leader, c.size);
  }
}

TEST_F(LeaderTest, WrittenRecordReadsBackIntoAnEqualLeader) {
  QSLeader leader;
  makeExample(leader);
  qs::db::RecordFiler out(db());
  ASSERT_EQ(leader.dwgOutFields(&out), Acad::eOk);
  QSLeader copy;
  qs::db::RecordFiler in(db(), out.bytes());
  ASSERT_EQ(copy.dwgInFields(&in), Acad::eOk);
  EXPECT_TRUE(in.atEnd());
  EXPECT_EQ(copy.arrowBlock(), leader.arrowBlock());
  EXPECT_TRUE(copy.middlePoint().isEqualTo({10, 10, 0}));
  expectArrowOnSecondLeg(copy, 2.0);
}

TEST_F(LeaderTest, ErasedArrowBlockIsWrittenOnlyToUndo) {
  QSLeader leader;
  makeExample(leader);
  AcDbBlockTableRecord* block = nullptr;
  ASSERT_EQ(acdbOpenObject(block, leader.arrowBlock(), AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(block->erase(), Acad::eOk);
  block->close();
  for (AcDb::FilerType type : {AcDb::kFileFiler, AcDb::kCopyFiler, AcDb::kUndoFiler}) {
    SCOPED_TRACE(type);
    qs::db::RecordFiler out(db(), type);
    ASSERT_EQ(leader.dwgOutFields(&out), Acad::eOk);
    qs::db::RecordFiler in(db(), out.bytes(), type);
    QSLeader base;
    ASSERT_EQ(base.AcDbEntity::dwgInFields(&in), Acad::eOk);
    Adesk::Int32 version = 0;
    AcGePoint3d p;
    double size = 0;
    bool hasBlock = false;
    in.readInt32(&version);
    for (int i = 0; i < 3; ++i) in.readPoint3d(&p);
    in.readDouble(&size);
    ASSERT_EQ(in.readBool(&hasBlock), Acad::eOk);
    EXPECT_EQ(version, 2);
    EXPECT_EQ(hasBlock, type == AcDb::kUndoFiler);
    if (hasBlock) {
      AcDbHardPointerId id;
      EXPECT_EQ(in.readHardPointerId(&id), Acad::eOk);
      EXPECT_EQ(AcDbObjectId(id), leader.arrowBlock());
    }
    EXPECT_TRUE(in.atEnd());
  }
}

TEST_F(LeaderTest, CurveRunsStraightFromStartToEnd) {
  QSLeader leader;
  makeExample(leader);
  const double straight = std::sqrt(20.0 * 20.0 + 10.0 * 10.0);
  double param = 0;
  ASSERT_EQ(leader.getEndParam(param), Acad::eOk);
  EXPECT_DOUBLE_EQ(param, straight);
  EXPECT_LT(param, std::sqrt(200.0) + 10.0);  // shorter than the drawn path
  AcGePoint3d p;
  ASSERT_EQ(leader.getPointAtParam(straight / 2, p), Acad::eOk);
  EXPECT_TRUE(p.isEqualTo({10, 5, 0}));
  ASSERT_EQ(leader.getParamAtPoint({10, 5, 0}, param), Acad::eOk);
  EXPECT_NEAR(param, straight / 2, 1e-12);
  double dist = 0;
  ASSERT_EQ(leader.getDistAtPoint({0, 10, 0}, dist), Acad::eOk);
  EXPECT_DOUBLE_EQ(dist, 10.0);
  ASSERT_EQ(leader.getPointAtDist(straight, p), Acad::eOk);
  EXPECT_TRUE(p.isEqualTo({20, 10, 0}));
}

TEST_F(LeaderTest, ListShowsThePointsThenTheArrowhead) {
  QSLeader leader;
  makeExample(leader);
  takeOutput();
  leader.list();
  const std::string out = takeOutput();
  const size_t start = out.find("                   Starting point = 0.000000, 0.000000, 0.000000\n");
  const size_t end = out.find("                   End point = 20.000000, 10.000000, 0.000000\n\n\n");
  ASSERT_NE(start, std::string::npos) << out;
  ASSERT_NE(end, std::string::npos) << out;
  EXPECT_LT(start, end);
  EXPECT_NE(out.find("INSERT", end), std::string::npos) << out;
}

TEST_F(LeaderTest, ExplodeToEntitiesAddsThemToModelSpace) {
  QSLeader leader;
  makeExample(leader);
  AcDbObjectIdArray ids;
  ASSERT_EQ(leader.explodeToEntities(ids), Acad::eOk);
  ASSERT_EQ(ids.length(), 3);
  AcDbEntity* arrow = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(arrow, ids[2], AcDb::kForRead), Acad::eOk);
  auto* ref = AcDbBlockReference::cast(arrow);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->blockTableRecord(), leader.arrowBlock());
  EXPECT_TRUE(ref->position().isEqualTo({20, 10, 0}));
  EXPECT_TRUE(ref->scaleFactors().isEqualTo(AcGeScale3d(2, 2, 2)));
  EXPECT_EQ(ref->ownerId(), db()->modelSpaceId());
  arrow->close();
}

}  // namespace
