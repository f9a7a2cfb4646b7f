// Block references over a small block with attribute definitions: the block
// transform, drawing, explode, extents, transforms, attributes and filing.
#include <numbers>

#include "db/db_database.h"
#include "db/dxf_items.h"
#include "db/record_filer.h"
#include "entity_test_support.h"

using enttest::near;
using std::numbers::pi;

namespace {

// Block "SYM" with base point (1, 0): a line, a circle, an attribute
// definition "IN" and a constant one "TYPE".
class BlockFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(db.getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbBlockTableRecord;
    rec->setName("SYM");
    rec->setOrigin(AcGePoint3d(1, 0, 0));
    ASSERT_EQ(table->add(blockId, rec), Acad::eOk);
    table->close();
    auto add = [&](AcDbEntity* e) {
      ASSERT_EQ(rec->appendAcDbEntity(e), Acad::eOk);
      e->close();
    };
    add(new AcDbLine(AcGePoint3d(1, 0, 0), AcGePoint3d(3, 0, 0)));
    add(new AcDbCircle(AcGePoint3d(2, 1, 0), AcGeVector3d::kZAxis, 0.5));
    add(new AcDbAttributeDefinition(AcGePoint3d(1, 1, 0), "SIDE", "IN", "Side"));
    auto* constant = new AcDbAttributeDefinition(AcGePoint3d(1, 2, 0), "LP", "TYPE", "");
    constant->setConstant(true);
    add(constant);
    rec->close();
  }

  // A reference at (10, 10), turned a quarter, scaled 2, with the attribute
  // of the "IN" definition.
  std::unique_ptr<AcDbBlockReference> reference() {
    auto ref = std::make_unique<AcDbBlockReference>(AcGePoint3d(10, 10, 0), blockId);
    ref->setRotation(pi / 2);
    ref->setScaleFactors(AcGeScale3d(2.0));
    AcDbBlockTableRecord* rec = nullptr;
    EXPECT_EQ(acdbOpenObject(rec, blockId, AcDb::kForRead), Acad::eOk);
    for (const AcDbObjectId& id : rec->entityIds()) {
      AcDbAttributeDefinition* def = nullptr;
      if (acdbOpenObject(def, id, AcDb::kForRead) != Acad::eOk) continue;
      if (!def->isConstant()) {
        auto* att = new AcDbAttribute;
        att->setAttributeFromBlock(def, ref->blockTransform());
        att->setTextString("ABOVE");
        ref->appendAttribute(att);
      }
      def->close();
    }
    rec->close();
    return ref;
  }

  AcDbDatabase db;
  AcDbObjectId blockId;
};

}  // namespace

TEST_F(BlockFixture, BlockTransformMapsTheBasePointToThePosition) {
  auto ref = reference();
  const AcGeMatrix3d bt = ref->blockTransform();
  EXPECT_TRUE(near(bt * AcGePoint3d(1, 0, 0), AcGePoint3d(10, 10, 0)));
  EXPECT_TRUE(near(bt * AcGePoint3d(3, 0, 0), AcGePoint3d(10, 14, 0)));
  const AcDbAttribute* att = ref->attribute("IN");
  ASSERT_NE(att, nullptr);
  EXPECT_TRUE(near(att->position(), AcGePoint3d(8, 10, 0)));
  EXPECT_NEAR(att->rotation(), pi / 2, 1e-12);
  EXPECT_NEAR(att->height(), 0.4, 1e-12);
  EXPECT_EQ(att->textString(), "ABOVE");
}

TEST_F(BlockFixture, DrawsTheBlockUnderItsTransformThenTheAttributes) {
  auto ref = reference();
  enttest::Recorder rec;
  ref->worldDraw(&rec);
  ASSERT_EQ(rec.drawn.size(), 4u);
  EXPECT_EQ(rec.drawn[0].kind, enttest::Drawn::kPolyline);
  EXPECT_TRUE(near(rec.drawn[0].points[1], AcGePoint3d(10, 14, 0)));
  EXPECT_EQ(rec.drawn[1].kind, enttest::Drawn::kCircle);
  EXPECT_TRUE(near(rec.drawn[1].center, AcGePoint3d(8, 12, 0)));
  EXPECT_NEAR(rec.drawn[1].radius, 1.0, 1e-12);
  // The constant definition shows its text; the other one is not drawn.
  EXPECT_EQ(rec.drawn[2].text, "LP");
  EXPECT_EQ(rec.drawn[3].text, "ABOVE");
  EXPECT_TRUE(near(rec.drawn[3].points[0], AcGePoint3d(8, 10, 0)));
}

TEST_F(BlockFixture, ExplodePlacesTheEntitiesAndTurnsAttributesIntoText) {
  auto ref = reference();
  AcDbVoidPtrArray parts;
  ASSERT_EQ(ref->explode(parts), Acad::eOk);
  ASSERT_EQ(parts.length(), 4);
  auto* line = AcDbLine::cast(static_cast<AcDbEntity*>(parts[0]));
  auto* circle = AcDbCircle::cast(static_cast<AcDbEntity*>(parts[1]));
  auto* constant = static_cast<AcDbEntity*>(parts[2]);
  auto* value = static_cast<AcDbEntity*>(parts[3]);
  ASSERT_NE(line, nullptr);
  ASSERT_NE(circle, nullptr);
  EXPECT_TRUE(near(line->endPoint(), AcGePoint3d(10, 14, 0)));
  EXPECT_NEAR(circle->radius(), 1.0, 1e-12);
  EXPECT_EQ(constant->isA(), AcDbText::desc());
  EXPECT_EQ(value->isA(), AcDbText::desc());
  EXPECT_EQ(AcDbText::cast(value)->textString(), "ABOVE");
  enttest::freeAll(parts);

  AcDbExtents ext;
  ASSERT_EQ(ref->getGeomExtents(ext), Acad::eOk);
  EXPECT_NEAR(ext.maxPoint().y, 14.0, 1e-9);
  // The constant definition's text (height 0.4, reading upwards from (6, 10))
  // reaches furthest left.
  EXPECT_NEAR(ext.minPoint().x, 5.6, 1e-9);
  AcGePoint3dArray snaps;
  AcDbIntArray ids;
  ref->getOsnapPoints(AcDb::kOsModeIns, 0, AcGePoint3d(), AcGePoint3d(), AcGeMatrix3d::kIdentity, snaps, ids);
  ASSERT_EQ(snaps.length(), 1);
  EXPECT_TRUE(near(snaps[0], AcGePoint3d(10, 10, 0)));
  snaps.removeAll();
  ref->getOsnapPoints(AcDb::kOsModeCen, 0, AcGePoint3d(), AcGePoint3d(), AcGeMatrix3d::kIdentity, snaps, ids);
  ASSERT_EQ(snaps.length(), 1);
  EXPECT_TRUE(near(snaps[0], AcGePoint3d(8, 12, 0)));
}

TEST_F(BlockFixture, TransformsComposeIntoPositionRotationAndScale) {
  const std::vector<std::pair<const char*, AcGeMatrix3d>> cases = {
      {"move", AcGeMatrix3d::translation(AcGeVector3d(-3, 2, 0))},
      {"rotate", AcGeMatrix3d::rotation(pi / 6, AcGeVector3d::kZAxis, AcGePoint3d(1, 2, 0))},
      {"scale", AcGeMatrix3d::scaling(0.5, AcGePoint3d(4, 4, 0))},
      {"mirror vertical", AcGeMatrix3d::mirroring(AcGePoint3d(12, 0, 0), AcGeVector3d::kXAxis)},
      {"mirror horizontal", AcGeMatrix3d::mirroring(AcGePoint3d(0, 12, 0), AcGeVector3d::kYAxis)},
  };
  for (const auto& [name, m] : cases) {
    SCOPED_TRACE(name);
    auto ref = reference();
    const AcGeMatrix3d expected = m * ref->blockTransform();
    const AcDbText::Placement before = ref->attributeAt(0)->placement();
    std::vector<AcGePoint3d> box(std::begin(before.box), std::end(before.box));
    for (AcGePoint3d& p : box) p.transformBy(m);
    ASSERT_EQ(ref->transformBy(m), Acad::eOk);
    EXPECT_TRUE(ref->blockTransform().isEqualTo(expected, AcGeTol(1e-9, 1e-9)));
    // Attributes go along (mirrored ones stay readable in the mirrored box).
    const AcDbText::Placement after = ref->attributeAt(0)->placement();
    EXPECT_TRUE(enttest::sameSet(std::vector<AcGePoint3d>(std::begin(after.box), std::end(after.box)), box, 1e-9));
  }
  auto ref = reference();
  ref->transformBy(AcGeMatrix3d::mirroring(AcGePoint3d(12, 0, 0), AcGeVector3d::kXAxis));
  EXPECT_LT(ref->scaleFactors().sx, 0.0);
  EXPECT_GT(ref->scaleFactors().sy, 0.0);
  AcDbIntArray grip{0};
  ASSERT_EQ(ref->moveGripPointsAt(grip, AcGeVector3d(1, 1, 0)), Acad::eOk);
  EXPECT_TRUE(near(ref->position(), AcGePoint3d(15, 11, 0)));
}

TEST_F(BlockFixture, FilingKeepsTheBlockAndTheAttributes) {
  auto ref = reference();
  qs::db::RecordFiler out(&db, AcDb::kCopyFiler);
  ASSERT_EQ(ref->dwgOutFields(&out), Acad::eOk);
  AcDbBlockReference copy;
  qs::db::RecordFiler in(&db, out.bytes(), AcDb::kCopyFiler);
  ASSERT_EQ(copy.dwgInFields(&in), Acad::eOk) << in.errorText();
  EXPECT_EQ(copy.blockTableRecord(), blockId);
  ASSERT_EQ(copy.numAttributes(), 1);
  EXPECT_EQ(copy.attributeAt(0)->tag(), "IN");
  EXPECT_EQ(copy.attributeAt(0)->textString(), "ABOVE");
  std::unique_ptr<AcDbObjectIterator> it(copy.attributeIterator());
  it->start();
  EXPECT_EQ(it->entity(), copy.attributeAt(0));

  qs::db::DxfItemFiler dxfOut(&db);
  ASSERT_EQ(ref->dxfOutFields(&dxfOut), Acad::eOk);
  bool named = false, follows = false;
  for (const auto& item : dxfOut.items()) {
    named = named || (item.code == 2 && item.value == "SYM");
    follows = follows || (item.code == 66 && item.value == "1");
  }
  EXPECT_TRUE(named);
  EXPECT_TRUE(follows);
  AcDbBlockReference fromList;
  qs::db::DxfItemFiler dxfIn(&db, dxfOut.items());
  ASSERT_EQ(fromList.dxfInFields(&dxfIn), Acad::eOk);
  EXPECT_EQ(fromList.blockTableRecord(), blockId);
  EXPECT_NEAR(fromList.rotation(), pi / 2, 1e-12);
  EXPECT_TRUE(near(fromList.position(), AcGePoint3d(10, 10, 0)));
}
