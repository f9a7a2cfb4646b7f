// Copies between and within databases, proxies, file search and the hooks
// of whole-drawing input and output.
#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

#include "db/db_clone.h"
#include "db/db_proxy.h"
#include "db/db_slot.h"
#include "db/record_filer.h"
#include "db_test_support.h"

namespace {

TEST_F(DbFixture, DeepCloneMapsReferencesInsideTheSet) {
  const AcDbObjectId a = addDot({1, 0, 0});
  const AcDbObjectId b = addDot({2, 0, 0});
  const AcDbObjectId outside = addDot({3, 0, 0});
  TestDot* dot = nullptr;
  ASSERT_EQ(acdbOpenObject(dot, a, AcDb::kForWrite), Acad::eOk);
  dot->link = b;  // inside the copied set
  dot->close();
  ASSERT_EQ(acdbOpenObject(dot, b, AcDb::kForWrite), Acad::eOk);
  dot->link = outside;  // outside it
  dot->close();

  std::map<AcDbObjectId, AcDbObjectId> map;
  ASSERT_EQ(qs::db::deepCloneObjects({a, b}, db.modelSpaceId(), map), Acad::eOk);
  ASSERT_EQ(map.size(), 2u);
  const AcDbObjectId a2 = map[a];
  const AcDbObjectId b2 = map[b];
  EXPECT_NE(a2.handle(), a.handle());
  EXPECT_NE(b2.handle(), b.handle());
  ASSERT_EQ(acdbOpenObject(dot, a2, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(dot->pos, AcGePoint3d(1, 0, 0));
  EXPECT_EQ(dot->link, b2);
  EXPECT_EQ(dot->ownerId(), db.modelSpaceId());
  dot->close();
  ASSERT_EQ(acdbOpenObject(dot, b2, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(dot->link, outside);
  dot->close();

  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(ms->entityIds(), (std::vector<AcDbObjectId>{a, b, outside, a2, b2}));
  ms->close();
}

TEST_F(DbFixture, InsertBringsTheLayersItUsesAlong) {
  AcDbDatabase side;
  auto sideLayer = [&](const char* name, int color) {
    AcDbLayerTable* layers = nullptr;
    side.getLayerTable(layers, AcDb::kForWrite);
    auto* rec = new AcDbLayerTableRecord;
    rec->setName(name);
    rec->setColor(AcCmColor::fromIndex(color));
    layers->add(rec);
    rec->close();
    layers->close();
  };
  sideLayer("Walls", 1);
  sideLayer("Shared", 2);
  sideLayer("Unused", 4);
  addLayer("shared", 6);  // already here: kept as it is
  std::vector<AcDbObjectId> sideDots;
  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(acdbOpenObject(ms, side.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  for (const char* layer : {"Walls", "Shared", "0"}) {
    auto* dot = new TestDot;
    dot->setLayer(layer);
    AcDbObjectId id;
    ASSERT_EQ(ms->appendAcDbEntity(id, dot), Acad::eOk);
    dot->close();
    sideDots.push_back(id);
  }
  ms->close();
  TestDot* first = nullptr;
  ASSERT_EQ(acdbOpenObject(first, sideDots[0], AcDb::kForWrite), Acad::eOk);
  first->link = sideDots[2];
  first->close();

  AcDbObjectId blockId;
  ASSERT_EQ(db.insert(blockId, "Plan", &side), Acad::eOk);
  AcDbObjectId again;
  EXPECT_EQ(db.insert(again, "PLAN", &side), Acad::eDuplicateKey);

  AcDbBlockTableRecord* block = nullptr;
  ASSERT_EQ(acdbOpenObject(block, blockId, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(block->getName(), "Plan");
  const std::vector<AcDbObjectId> copied = block->entityIds();
  block->close();
  ASSERT_EQ(copied.size(), 3u);
  const char* expectedLayers[] = {"Walls", "shared", "0"};
  for (size_t i = 0; i < copied.size(); ++i) {
    TestDot* dot = nullptr;
    ASSERT_EQ(acdbOpenObject(dot, copied[i], AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(dot->database(), &db);
    EXPECT_EQ(dot->ownerId(), blockId);
    EXPECT_EQ(dot->layerId().database(), &db);
    EXPECT_EQ(dot->layer(), expectedLayers[i]);
    if (i == 0) {
      EXPECT_EQ(dot->link, copied[2]);
    }
    dot->close();
  }
  AcDbLayerTable* layers = nullptr;
  ASSERT_EQ(db.getLayerTable(layers, AcDb::kForRead), Acad::eOk);
  AcDbSymbolTableRecord* wallsRecord = nullptr;
  ASSERT_EQ(layers->getAt("Walls", wallsRecord, AcDb::kForRead), Acad::eOk);
  AcDbLayerTableRecord* walls = AcDbLayerTableRecord::cast(wallsRecord);
  ASSERT_NE(walls, nullptr);
  EXPECT_EQ(walls->color().colorIndex(), 1);
  EXPECT_EQ(walls->linetypeObjectId(), db.continuousLinetype());
  walls->close();
  AcDbSymbolTableRecord* shared = nullptr;
  ASSERT_EQ(layers->getAt("Shared", shared, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(static_cast<AcDbLayerTableRecord*>(shared)->color().colorIndex(), 6);
  shared->close();
  EXPECT_FALSE(layers->has("Unused"));
  layers->close();
}

// A count inside a record only says how many items follow: a damaged count
// ends the record where its items run out, it never sizes an allocation.
TEST_F(DbFixture, ARecordsCountNeverSizesAnAllocation) {
  AcDbLinetypeTableRecord dashed;
  dashed.setName("DASHED");
  dashed.setDashes({0.5, -0.25});
  qs::db::RecordFiler out(&db);
  ASSERT_EQ(dashed.dwgOutFields(&out), Acad::eOk);
  std::string record = out.bytes();
  // The dash count stands right before the two dashes.
  const std::size_t countAt = record.size() - 2 * sizeof(double) - 4;
  std::string error;
  std::unique_ptr<AcDbObject> sound(
      qs::db::makeObjectFromRecord("AcDbLinetypeTableRecord", "LTYPE", "", 0, record, &db, &error));
  ASSERT_NE(sound, nullptr) << error;
  EXPECT_EQ(AcDbLinetypeTableRecord::cast(sound.get())->numDashes(), 2);
  record.replace(countAt, 4, std::string(4, '\xff'));
  std::unique_ptr<AcDbObject> damaged(
      qs::db::makeObjectFromRecord("AcDbLinetypeTableRecord", "LTYPE", "", 0, record, &db, &error));
  EXPECT_EQ(damaged, nullptr);
  EXPECT_NE(error.find("AcDbLinetypeTableRecord"), std::string::npos) << error;
}

TEST_F(DbFixture, ProxiesKeepTheirRecordsByteForByte) {
  TestDot::desc();  // the class is known by name from here on
  addLayer("Walls", 1);
  auto recordOfDot = [&](Adesk::Int16 version) {
    TestDot dot;
    dot.version = version;
    dot.pos.set(1, 2, 3);
    dot.setLayer("Walls");
    qs::db::RecordFiler out(&db);
    // Versioned like a newer build would write, with more fields after.
    dot.dwgOutFields(&out);
    out.writeString("a field this build does not know");
    return out.bytes();
  };

  // Unknown class: a proxy entity with the bytes and the common fields.
  const std::string unknown = recordOfDot(1);
  std::string error;
  std::unique_ptr<AcDbObject> obj(
      qs::db::makeObjectFromRecord("NoSuchClass", "NOSUCH", "Some plug-in", 0, unknown, &db, &error));
  ASSERT_NE(obj, nullptr) << error;
  auto* proxy = AcDbProxyEntity::cast(obj.get());
  ASSERT_NE(proxy, nullptr);
  EXPECT_STREQ(proxy->originalClassName(), "NoSuchClass");
  EXPECT_STREQ(proxy->originalDxfName(), "NOSUCH");
  EXPECT_EQ(proxy->layer(), "Walls");
  EXPECT_EQ(qs::db::recordOf(*proxy), unknown);
  std::unique_ptr<AcDbProxyEntity> copy(AcDbProxyEntity::cast(proxy->clone()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(qs::db::recordOf(*copy), unknown);

  // The class's own groups are kept as they came, unknown codes included.
  const qs::db::DxfItems groups{{100, "AcDbEntity"}, {8, "Walls"}, {100, "NoSuchClass"}, {1, "text"},
                                {155, "7"},          {10, "1.0"},  {20, "2.0"}};
  qs::db::DxfItemFiler in(&db, groups);
  ASSERT_EQ(proxy->dxfInFields(&in), Acad::eOk);
  qs::db::DxfItemFiler out(&db);
  proxy->dxfOutFields(&out);
  EXPECT_EQ(out.items(), groups);

  // A known class that asks to stay a proxy.
  const std::string newer = recordOfDot(2);
  obj.reset(qs::db::makeObjectFromRecord("TestDot", "TESTDOT", "", 1, newer, &db, &error));
  ASSERT_NE(AcDbProxyEntity::cast(obj.get()), nullptr);
  EXPECT_EQ(qs::db::recordOf(*obj), newer);

  // A known class that reads its record.
  obj.reset(qs::db::makeObjectFromRecord("TestDot", "TESTDOT", "", 0, unknown, &db, &error));
  ASSERT_NE(TestDot::cast(obj.get()), nullptr);
  EXPECT_EQ(TestDot::cast(obj.get())->pos, AcGePoint3d(1, 2, 3));

  // A record the class cannot read.
  obj.reset(qs::db::makeObjectFromRecord("TestDot", "TESTDOT", "", 0, unknown.substr(0, unknown.size() - 60), &db,
                                         &error));
  EXPECT_EQ(obj, nullptr);
  EXPECT_NE(error.find("TestDot"), std::string::npos) << error;
  EXPECT_NE(error.find("at byte"), std::string::npos) << error;

  // Unknown non-entities become proxy objects.
  qs::db::RecordFiler plain(&db);
  plain.writeSoftPointerId(db.namedObjectsDictionaryId());
  plain.writeDouble(4.0);
  obj.reset(qs::db::makeObjectFromRecord("NoSuchData", "NOSUCHDATA", "", 0, plain.bytes(), &db, &error, false));
  ASSERT_NE(AcDbProxyObject::cast(obj.get()), nullptr);
  EXPECT_EQ(obj->ownerId(), db.namedObjectsDictionaryId());
  EXPECT_EQ(qs::db::recordOf(*obj), plain.bytes());
}

TEST_F(DbFixture, ProxyErasingFollowsItsFlags) {
  for (int flags : {0, 1}) {
    auto* proxy = AcDbProxyEntity::cast(
        qs::db::makeObjectFromRecord("NoSuchClass", "NOSUCH", "", flags, std::string(), &db, nullptr));
    ASSERT_NE(proxy, nullptr);
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(ms->appendAcDbEntity(proxy), Acad::eOk);
    ms->close();
    EXPECT_EQ(proxy->erase(), flags == 1 ? Acad::eOk : Acad::eNotApplicable) << flags;
    EXPECT_EQ(proxy->isErased(), flags == 1);
    proxy->close();
  }
}

// Stands in for the reference class of the entity library, under its name.
class TestRef : public AcDbEntity {
  QS_RX_DECLARE_MEMBERS(TestRef)
 public:
  AcDbObjectId block;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override {
    assertReadEnabled();
    AcDbEntity::dwgOutFields(filer);
    return filer->writeHardPointerId(block);
  }
};
QS_RX_DEFINE_PLUGIN_MEMBERS(TestRef)

TEST_F(DbFixture, BlockReferencesAreFoundThroughTheirRecords) {
  if (TestRef::gpDesc == nullptr) {
    TestRef::gpDesc = newAcRxClass("AcDbBlockReference", "AcDbEntity", 0, 0, 0,
                                   []() -> AcRxObject* { return new TestRef; }, "INSERT", "");
  }
  auto newBlock = [&](const char* name) {
    AcDbBlockTable* blocks = nullptr;
    db.getBlockTable(blocks, AcDb::kForWrite);
    auto* rec = new AcDbBlockTableRecord;
    rec->setName(name);
    AcDbObjectId id;
    EXPECT_EQ(blocks->add(id, rec), Acad::eOk);
    rec->close();
    blocks->close();
    return id;
  };
  auto reference = [&](AcDbObjectId in, AcDbObjectId to) {
    AcDbBlockTableRecord* owner = nullptr;
    EXPECT_EQ(acdbOpenObject(owner, in, AcDb::kForWrite), Acad::eOk);
    auto* ref = new TestRef;
    ref->block = to;
    AcDbObjectId id;
    EXPECT_EQ(owner->appendAcDbEntity(id, ref), Acad::eOk);
    ref->close();
    owner->close();
    return id;
  };
  const AcDbObjectId inner = newBlock("Inner");
  const AcDbObjectId outer = newBlock("Outer");
  const AcDbObjectId nested = reference(outer, inner);
  const AcDbObjectId top = reference(db.modelSpaceId(), outer);
  const AcDbObjectId direct = reference(db.modelSpaceId(), inner);

  AcDbBlockTableRecord* rec = nullptr;
  ASSERT_EQ(acdbOpenObject(rec, inner, AcDb::kForRead), Acad::eOk);
  AcDbObjectIdArray refs;
  ASSERT_EQ(rec->getBlockReferenceIds(refs), Acad::eOk);
  EXPECT_EQ(refs.vector(), (std::vector<AcDbObjectId>{nested, direct}));
  ASSERT_EQ(rec->getBlockReferenceIds(refs, false), Acad::eOk);
  EXPECT_EQ(refs.vector(), (std::vector<AcDbObjectId>{nested, direct, top}));
  rec->close();
}

// --- files ------------------------------------------------------------------------------

class FileSearch : public DbFixture {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("qs_db_find_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "support");
    std::filesystem::create_directories(root_ / "drawing");
    std::ofstream(root_ / "support" / "door.dxf") << "0\nEOF\n";
    std::ofstream(root_ / "support" / "door.dwg") << "";
    std::ofstream(root_ / "support" / "window.dwg") << "";
    std::ofstream(root_ / "drawing" / "door.dxf") << "0\nEOF\n";
    std::ofstream(root_ / "support" / "notes.txt") << "x";
    services_.supportPath = {(root_ / "support").string()};
  }
  void TearDown() override {
    qs::db::fileIo() = {};
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path root_;
  AcDbHostApplicationServices services_;
};

TEST_F(FileSearch, FindsDrawingsAsDxfOnTheSearchPath) {
  std::string found;
  struct Case {
    const char* request;
    Acad::ErrorStatus status;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {"door.dwg", Acad::eOk, root_ / "support" / "door.dxf"},
      {"window.dwg", Acad::eOk, root_ / "support" / "window.dwg"},
      {"notes.txt", Acad::eOk, root_ / "support" / "notes.txt"},
      {"missing.dwg", Acad::eFileNotFound, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(services_.findFile(found, c.request, &db), c.status) << c.request;
    EXPECT_EQ(found, c.expected.string()) << c.request;
  }
  const std::string absolute = (root_ / "support" / "notes.txt").string();
  EXPECT_EQ(services_.findFile(found, absolute.c_str(), &db), Acad::eOk);
  EXPECT_EQ(found, absolute);

  // The drawing's own folder comes before the support path.
  std::string error;
  EXPECT_EQ(db.saveAs((root_ / "drawing" / "plan.dxf").string().c_str(), &error), Acad::eNotImplementedYet);
  EXPECT_NE(error.find("no drawing writer"), std::string::npos) << error;
  EXPECT_TRUE(db.filename().empty());
  qs::db::fileIo().write = [](AcDbDatabase&, const std::string&, std::string&) { return Acad::eOk; };
  ASSERT_EQ(db.saveAs((root_ / "drawing" / "plan.dxf").string().c_str(), &error), Acad::eOk);
  EXPECT_EQ(services_.findFile(found, "door.dwg", &db), Acad::eOk);
  EXPECT_EQ(found, (root_ / "drawing" / "door.dxf").string());
}

TEST_F(FileSearch, ReadingGoesThroughTheInstalledReader) {
  std::string error;
  EXPECT_EQ(db.readDwgFile("x.dxf", &error), Acad::eNotImplementedYet);
  EXPECT_FALSE(error.empty());
  qs::db::fileIo().read = [](AcDbDatabase&, const std::string& path, std::string& why) {
    why = "bad group code on line 7 of " + path;
    return Acad::eDxfReadAborted;
  };
  EXPECT_EQ(db.readDwgFile("x.dxf", &error), Acad::eDxfReadAborted);
  EXPECT_EQ(error, "bad group code on line 7 of x.dxf");
  EXPECT_TRUE(db.filename().empty());
}

}  // namespace
