// Objects in a database: the open protocol, entity names, erasing, extended
// data, copies and the entity's common properties.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "db/db_resbuf.h"
#include "db/db_slot.h"
#include "db_test_support.h"

namespace {

using Status = Acad::ErrorStatus;

struct OpenCase {
  const char* name;
  AcDb::OpenMode first;  // an open already held (kNotOpen: none)
  bool erased;
  bool lockedLayer;
  AcDb::OpenMode mode;
  bool openErased;
  Status expected;
};

class OpenProtocol : public DbFixture, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenProtocol, StatusOfASecondOpen) {
  const OpenCase& c = GetParam();
  const AcDbObjectId layer = addLayer("L", 1, c.lockedLayer);
  ASSERT_FALSE(layer.isNull());
  const AcDbObjectId id = addDot({1, 2, 3}, "L");
  if (c.erased) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(e->upgradeOpen(), c.lockedLayer ? Acad::eOnLockedLayer : Acad::eOk);
    if (c.lockedLayer) {
      // Erasing needs write access the lock denies; unlock for the set-up.
      e->close();
      AcDbLayerTableRecord* rec = nullptr;
      ASSERT_EQ(acdbOpenObject(rec, layer, AcDb::kForWrite), Acad::eOk);
      rec->setIsLocked(false);
      rec->close();
      ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForWrite), Acad::eOk);
      ASSERT_EQ(e->erase(), Acad::eOk);
      e->close();
      ASSERT_EQ(acdbOpenObject(rec, layer, AcDb::kForWrite), Acad::eOk);
      rec->setIsLocked(true);
      rec->close();
    } else {
      ASSERT_EQ(e->erase(), Acad::eOk);
      e->close();
    }
  }
  AcDbObject* held = nullptr;
  if (c.first != AcDb::kNotOpen) {
    ASSERT_EQ(acdbOpenAcDbObject(held, id, c.first, true), Acad::eOk);
  }
  AcDbObject* obj = nullptr;
  EXPECT_EQ(acdbOpenAcDbObject(obj, id, c.mode, c.openErased), c.expected);
  EXPECT_EQ(obj != nullptr, c.expected == Acad::eOk);
  if (obj != nullptr) {
    EXPECT_EQ(obj->isWriteEnabled(), c.mode == AcDb::kForWrite);
    obj->close();
  }
  if (held != nullptr) held->close();
  // Every open was closed: the object opens for write again (unless locked).
  EXPECT_EQ(acdbOpenAcDbObject(obj, id, AcDb::kForWrite, true), c.lockedLayer ? Acad::eOnLockedLayer : Acad::eOk);
  if (obj != nullptr) obj->close();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenProtocol,
    ::testing::Values(
        OpenCase{"ReadWhileRead", AcDb::kForRead, false, false, AcDb::kForRead, false, Acad::eOk},
        OpenCase{"WriteWhileWrite", AcDb::kForWrite, false, false, AcDb::kForWrite, false, Acad::eWasOpenForWrite},
        OpenCase{"ReadWhileWrite", AcDb::kForWrite, false, false, AcDb::kForRead, false, Acad::eWasOpenForWrite},
        OpenCase{"WriteWhileRead", AcDb::kForRead, false, false, AcDb::kForWrite, false, Acad::eWasOpenForRead},
        OpenCase{"ErasedRead", AcDb::kNotOpen, true, false, AcDb::kForRead, false, Acad::eWasErased},
        OpenCase{"ErasedReadAllowed", AcDb::kNotOpen, true, false, AcDb::kForRead, true, Acad::eOk},
        OpenCase{"ErasedWriteAllowed", AcDb::kNotOpen, true, false, AcDb::kForWrite, true, Acad::eOk},
        OpenCase{"LockedLayerWrite", AcDb::kNotOpen, false, true, AcDb::kForWrite, false, Acad::eOnLockedLayer},
        OpenCase{"LockedLayerRead", AcDb::kNotOpen, false, true, AcDb::kForRead, false, Acad::eOk},
        OpenCase{"ErasedOnLockedLayer", AcDb::kNotOpen, true, true, AcDb::kForWrite, false, Acad::eWasErased}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST_F(DbFixture, UpgradeNeedsTheOnlyReaderAndRecordsForUndo) {
  std::vector<AcDbObject*> recorded;
  db.recordForUndo = [&](AcDbObject* obj) { recorded.push_back(obj); };
  const AcDbObjectId id = addDot({0, 0, 0});
  recorded.clear();
  AcDbObject* a = nullptr;
  AcDbObject* b = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(a, id, AcDb::kForRead), Acad::eOk);
  ASSERT_EQ(acdbOpenAcDbObject(b, id, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(a->upgradeOpen(), Acad::eWasOpenForRead);
  b->close();
  EXPECT_TRUE(recorded.empty());
  ASSERT_EQ(a->upgradeOpen(), Acad::eOk);
  EXPECT_TRUE(a->isWriteEnabled());
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0], a);
  ASSERT_EQ(a->downgradeOpen(), Acad::eOk);
  EXPECT_FALSE(a->isWriteEnabled());
  EXPECT_EQ(acdbOpenAcDbObject(b, id, AcDb::kForRead), Acad::eOk);
  b->close();
  a->close();
  ASSERT_EQ(acdbOpenAcDbObject(a, id, AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(recorded.size(), 2u);
  a->close();
}

// What a view redraws by: every way of changing the drawing moves the count,
// reading does not, and no two databases share a count.
TEST_F(DbFixture, ChangeCountMovesOnEveryChangeOnly) {
  const AcDbObjectId id = addDot({0, 0, 0});
  std::uint64_t seen = db.changeCount();
  const auto changed = [&] {
    const bool moved = db.changeCount() != seen;
    seen = db.changeCount();
    return moved;
  };
  AcDbObject* obj = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(obj, id, AcDb::kForRead), Acad::eOk);
  obj->close();
  EXPECT_FALSE(changed()) << "read";
  ASSERT_EQ(acdbOpenAcDbObject(obj, id, AcDb::kForWrite), Acad::eOk);
  obj->close();
  EXPECT_TRUE(changed()) << "written";
  ASSERT_EQ(acdbOpenAcDbObject(obj, id, AcDb::kForRead), Acad::eOk);
  ASSERT_EQ(obj->upgradeOpen(), Acad::eOk);
  ASSERT_EQ(obj->downgradeOpen(), Acad::eOk);
  EXPECT_TRUE(changed()) << "upgraded and downgraded";
  obj->close();
  addDot({1, 1, 0});
  EXPECT_TRUE(changed()) << "added";
  db.setHeaderVariable("$PDMODE", qs::lisp::makeInt(3));
  EXPECT_TRUE(changed()) << "header";
  ASSERT_EQ(db.setLtscale(2.0), Acad::eOk);
  EXPECT_TRUE(changed()) << "linetype scale";
  AcDbDatabase other;
  EXPECT_NE(other.changeCount(), db.changeCount());
}

TEST_F(DbFixture, ReadersAreLimited) {
  const AcDbObjectId id = addDot({0, 0, 0});
  std::vector<AcDbObject*> open;
  AcDbObject* obj = nullptr;
  while (acdbOpenAcDbObject(obj, id, AcDb::kForRead) == Acad::eOk) open.push_back(obj);
  EXPECT_EQ(open.size(), 256u);
  EXPECT_EQ(acdbOpenAcDbObject(obj, id, AcDb::kForRead), Acad::eAtMaxReaders);
  for (AcDbObject* o : open) o->close();
}

TEST(EntityNames, RoundTripAndStaleNames) {
  ads_name name{};
  AcDbObjectId id;
  AcDbObjectId back;
  {
    AcDbDatabase db;
    id = db.layerZero();
    ASSERT_EQ(acdbGetAdsName(name, id), Acad::eOk);
    ASSERT_EQ(acdbGetObjectId(back, name), Acad::eOk);
    EXPECT_EQ(back, id);
    ads_name wrongDb{name[0], name[1] + 1};
    EXPECT_EQ(acdbGetObjectId(back, wrongDb), Acad::eInvalidAdsName);
    EXPECT_TRUE(back.isNull());
    AcDbDatabase other;
    ads_name otherName{};
    ASSERT_EQ(acdbGetAdsName(otherName, other.layerZero()), Acad::eOk);
    EXPECT_NE(otherName[0], name[0]);
    EXPECT_NE(otherName[1], name[1]);
  }
  EXPECT_EQ(acdbGetObjectId(back, name), Acad::eInvalidAdsName);
  ads_name none{};
  EXPECT_EQ(acdbGetAdsName(none, AcDbObjectId()), Acad::eNullObjectId);
}

TEST_F(DbFixture, EraseAndUnerase) {
  const AcDbObjectId kept = addDot({0, 0, 0});
  const AcDbObjectId gone = addDot({1, 0, 0});
  AcDbObject* obj = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(obj, gone, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(obj->erase(), Acad::eNotOpenForWrite);
  ASSERT_EQ(obj->upgradeOpen(), Acad::eOk);
  EXPECT_EQ(obj->erase(), Acad::eOk);
  EXPECT_EQ(obj->erase(), Acad::eWasErased);
  obj->close();
  EXPECT_TRUE(gone.isErased());

  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead), Acad::eOk);
  AcDbBlockTableRecordIterator* it = nullptr;
  ms->newIterator(it);
  std::vector<AcDbObjectId> seen;
  for (; !it->done(); it->step()) {
    AcDbObjectId id;
    it->getEntityId(id);
    seen.push_back(id);
  }
  delete it;
  ms->close();
  EXPECT_EQ(seen, std::vector<AcDbObjectId>{kept});

  ASSERT_EQ(acdbOpenAcDbObject(obj, gone, AcDb::kForWrite, true), Acad::eOk);
  EXPECT_EQ(obj->erase(false), Acad::eOk);
  obj->close();
  EXPECT_FALSE(gone.isErased());

  // A class may refuse: the object stays as it was.
  TestDot* dot = nullptr;
  ASSERT_EQ(acdbOpenObject(dot, kept, AcDb::kForWrite), Acad::eOk);
  dot->refuseErase = true;
  EXPECT_EQ(dot->erase(), Acad::eNotApplicable);
  dot->close();
  EXPECT_FALSE(kept.isErased());

  // An object erased before it is in a database (its record read from a
  // file said so) enters the database erased.
  auto* loose = new TestDot;
  EXPECT_EQ(loose->erase(), Acad::eOk);
  AcDbObjectId looseId;
  ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(ms->appendAcDbEntity(looseId, loose), Acad::eOk);
  ms->close();
  loose->close();
  EXPECT_TRUE(looseId.isErased());
}

// --- extended data ---------------------------------------------------------------------

qs::db::RbChain chain(std::initializer_list<std::pair<int, const char*>> items) {
  resbuf* head = nullptr;
  resbuf** tail = &head;
  for (auto [code, text] : items) {
    resbuf* rb = acutNewRb(code);
    if (code == 1070) {
      rb->resval.rint = static_cast<short>(std::atoi(text));
    } else {
      rb->resval.rstring = new char[std::strlen(text) + 1];
      std::strcpy(rb->resval.rstring, text);
    }
    *tail = rb;
    tail = &rb->rbnext;
  }
  return qs::db::RbChain(head);
}

// "APP:item,item;APP2:..." describing a chain, for comparisons.
std::string describe(const resbuf* rb) {
  std::string s;
  for (; rb != nullptr; rb = rb->rbnext) {
    if (rb->restype == 1001) {
      s += (s.empty() ? "" : ";") + std::string(rb->resval.rstring) + ":";
    } else if (rb->restype == 1070) {
      s += std::to_string(rb->resval.rint) + ",";
    } else {
      s += std::string(rb->resval.rstring) + ",";
    }
  }
  return s;
}

TEST_F(DbFixture, ExtendedDataPerApplication) {
  regApp("APPA");
  regApp("AppB");
  const AcDbObjectId id = addDot({0, 0, 0});
  AcDbObject* obj = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(obj, id, AcDb::kForWrite), Acad::eOk);

  struct Step {
    std::initializer_list<std::pair<int, const char*>> items;
    Status status;
    const char* all;  // every application's data afterwards
  };
  const Step steps[] = {
      {{{1001, "APPA"}, {1000, "one"}, {1070, "7"}}, Acad::eOk, "APPA:one,7,"},
      {{{1001, "appb"}, {1000, "two"}}, Acad::eOk, "APPA:one,7,;appb:two,"},
      // Replacing keeps the application's place.
      {{{1001, "APPA"}, {1000, "three"}}, Acad::eOk, "APPA:three,;appb:two,"},
      // An application that is not registered is rejected, and nothing changes.
      {{{1001, "AppB"}, {1000, "x"}, {1001, "NOPE"}, {1000, "y"}}, Acad::eInvalidInput, "APPA:three,;appb:two,"},
      // Data must start with an application name.
      {{{1000, "orphan"}}, Acad::eInvalidInput, "APPA:three,;appb:two,"},
      // An application without items goes.
      {{{1001, "APPA"}}, Acad::eOk, "appb:two,"},
  };
  for (const Step& s : steps) {
    qs::db::RbChain in = chain(s.items);
    EXPECT_EQ(obj->setXData(in.get()), s.status) << s.all;
    qs::db::RbChain all(obj->xData());
    EXPECT_EQ(describe(all.get()), s.all);
  }
  qs::db::RbChain one(obj->xData("APPB"));
  EXPECT_EQ(describe(one.get()), "appb:two,");
  EXPECT_EQ(obj->xData("APPA"), nullptr);
  obj->close();

  // An object outside a database has no table to check against.
  TestDot loose;
  qs::db::RbChain in = chain({{1001, "ANY"}, {1000, "v"}});
  EXPECT_EQ(loose.setXData(in.get()), Acad::eOk);
}

TEST_F(DbFixture, CloneCopiesFieldsAndExtendedData) {
  regApp("APPA");
  addLayer("Walls", 3);
  const AcDbObjectId id = addDot({1, 2, 3}, "Walls");
  TestDot* dot = nullptr;
  ASSERT_EQ(acdbOpenObject(dot, id, AcDb::kForWrite), Acad::eOk);
  dot->setColorIndex(5);
  dot->setLinetypeScale(2.5);
  dot->link = db.layerZero();
  qs::db::RbChain x = chain({{1001, "APPA"}, {1000, "kept"}, {1070, "42"}});
  ASSERT_EQ(dot->setXData(x.get()), Acad::eOk);
  std::unique_ptr<TestDot> copy(TestDot::cast(dot->clone()));
  dot->close();
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->isDatabaseResident());
  EXPECT_EQ(copy->pos, AcGePoint3d(1, 2, 3));
  EXPECT_EQ(copy->layer(), "Walls");
  EXPECT_EQ(copy->layerId(), dot->layerId());
  EXPECT_EQ(copy->colorIndex(), 5);
  EXPECT_EQ(copy->linetypeScale(), 2.5);
  EXPECT_EQ(copy->link, db.layerZero());
  qs::db::RbChain data(copy->xData());
  EXPECT_EQ(describe(data.get()), "APPA:kept,42,");

  // The copy goes into the database like any new entity.
  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  AcDbObjectId copyId;
  ASSERT_EQ(ms->appendAcDbEntity(copyId, copy.get()), Acad::eOk);
  copy.release()->close();
  ms->close();
  EXPECT_NE(copyId.handle(), id.handle());
}

TEST_F(DbFixture, SetLayerResolvesInTheEntitysDatabase) {
  const AcDbObjectId walls = addLayer("Walls");
  auto dot = std::make_unique<TestDot>();
  EXPECT_EQ(dot->layer(), "0");
  EXPECT_EQ(dot->setLayer("walls"), Acad::eOk);  // kept until appended
  EXPECT_TRUE(dot->layerId().isNull());
  dot->setLayer("Nowhere");
  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(ms->appendAcDbEntity(dot.get()), Acad::eKeyNotFound);
  dot->setLayer("WALLS");
  ASSERT_EQ(ms->appendAcDbEntity(dot.get()), Acad::eOk);
  ms->close();
  TestDot* resident = dot.release();
  EXPECT_EQ(resident->layerId(), walls);
  EXPECT_EQ(resident->layer(), "Walls");
  EXPECT_EQ(resident->linetypeId(), db.byLayerLinetype());
  EXPECT_EQ(resident->setLayer("Nowhere"), Acad::eKeyNotFound);
  EXPECT_EQ(resident->setLayer("0"), Acad::eOk);
  EXPECT_EQ(resident->layerId(), db.layerZero());
  resident->close();
}

TEST_F(DbFixture, EntityGroupsOmitDefaultsAndReadInAnyOrder) {
  const AcDbObjectId id = addDot({1, 2, 0});
  TestDot* dot = nullptr;
  ASSERT_EQ(acdbOpenObject(dot, id, AcDb::kForWrite), Acad::eOk);
  qs::db::DxfItemFiler out(&db);
  dot->dxfOutFields(&out);
  const qs::db::DxfItems plain{{5, id.handle().text()}, {330, db.modelSpaceId().handle().text()},
                               {100, "AcDbEntity"},     {8, "0"},
                               {100, "TestDot"},        {10, "1.0"},
                               {20, "2.0"},             {30, "0.0"}};
  EXPECT_EQ(out.items(), plain);

  addLayer("Walls");
  const qs::db::DxfItems changed{{100, "AcDbEntity"}, {420, "65280"}, {48, "0.5"}, {62, "3"},
                                 {370, "25"},         {8, "Walls"},   {60, "1"},  {100, "TestDot"},
                                 {10, "4.0"},         {20, "5.0"},    {30, "6.0"}};
  qs::db::DxfItemFiler in(&db, changed);
  ASSERT_EQ(dot->dxfInFields(&in), Acad::eOk);
  EXPECT_EQ(dot->layer(), "Walls");
  EXPECT_EQ(dot->colorIndex(), 3);
  EXPECT_EQ(dot->color().rgb(), 0x00FF00);
  EXPECT_EQ(dot->linetypeScale(), 0.5);
  EXPECT_EQ(dot->lineWeight(), AcDb::kLnWt025);
  EXPECT_EQ(dot->visibility(), AcDb::kInvisible);
  EXPECT_EQ(dot->pos, AcGePoint3d(4, 5, 6));
  qs::db::DxfItemFiler again(&db);
  dot->dxfOutFields(&again);
  const qs::db::DxfItems expected{{5, id.handle().text()}, {330, db.modelSpaceId().handle().text()},
                                  {100, "AcDbEntity"},     {8, "Walls"},
                                  {62, "3"},               {420, "65280"},
                                  {370, "25"},             {48, "0.5"},
                                  {60, "1"},               {100, "TestDot"},
                                  {10, "4.0"},             {20, "5.0"},
                                  {30, "6.0"}};
  EXPECT_EQ(again.items(), expected);
  dot->close();
}

TEST_F(DbFixture, ListingShowsCommonProperties) {
  const AcDbObjectId id = addDot({0, 0, 0});
  AcDbEntity* e = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForRead), Acad::eOk);
  takePrinted();
  e->list();
  e->close();
  const std::string text = takePrinted();
  EXPECT_NE(text.find("TESTDOT"), std::string::npos) << text;
  EXPECT_NE(text.find("Layer: \"0\""), std::string::npos) << text;
  EXPECT_NE(text.find("Space: Model space"), std::string::npos) << text;
  EXPECT_NE(text.find("Handle = " + id.handle().text()), std::string::npos) << text;
}

TEST_F(DbFixture, DefaultHooksFallBackOnTheDrawingLayer) {
  const qs::db::DrawFallbacks installed = qs::db::drawFallbacks();
  qs::db::drawFallbacks() = {};
  TestDot dot;
  AcDbExtents ext;
  EXPECT_EQ(dot.getGeomExtents(ext), Acad::eNotImplementedYet);
  qs::db::drawFallbacks().extents = [](const AcDbEntity& e, AcDbExtents& out) {
    out.addPoint(static_cast<const TestDot&>(e).pos);
    return true;
  };
  dot.pos.set(3, 4, 5);
  ASSERT_EQ(dot.getGeomExtents(ext), Acad::eOk);
  EXPECT_EQ(ext.minPoint(), AcGePoint3d(3, 4, 5));
  qs::db::drawFallbacks() = installed;
  AcDbEntity* copy = nullptr;
  EXPECT_EQ(dot.getTransformedCopy(AcGeMatrix3d::kIdentity, copy), Acad::eNotApplicable);
  EXPECT_EQ(copy, nullptr);
}

}  // namespace
