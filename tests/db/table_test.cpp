// Symbol tables, the default drawing, dictionaries and xrecords.
#include <memory>

#include "db/db_dictionary.h"
#include "db/db_slot.h"
#include "db_test_support.h"

namespace {

TEST_F(DbFixture, DefaultDrawingHasTheStandardObjects) {
  struct Expect {
    AcDbObjectId table;
    const char* record;
  };
  const Expect records[] = {
      {db.blockTableId(), "*MODEL_SPACE"}, {db.blockTableId(), "*Paper_Space"}, {db.layerTableId(), "0"},
      {db.linetypeTableId(), "ByBlock"},   {db.linetypeTableId(), "BYLAYER"},   {db.linetypeTableId(), "Continuous"},
      {db.textStyleTableId(), "Standard"}, {db.regAppTableId(), "ACAD"},        {db.dimStyleTableId(), "Standard"},
      {db.viewportTableId(), "*Active"},
  };
  for (const Expect& e : records) {
    AcDbSymbolTable* table = nullptr;
    ASSERT_EQ(acdbOpenObject(table, e.table, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(table->has(e.record)) << e.record;
    table->close();
  }
  EXPECT_EQ(db.blockTableId().handle().text(), "1");
  EXPECT_EQ(db.layerTableId().handle().text(), "2");
  EXPECT_EQ(db.modelSpaceId().handle().text(), "1F");
  EXPECT_EQ(db.paperSpaceId().handle().text(), "1B");
  EXPECT_EQ(db.namedObjectsDictionaryId().handle().text(), "C");

  AcDbLayerTableRecord* zero = nullptr;
  ASSERT_EQ(acdbOpenObject(zero, db.layerZero(), AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(zero->color().colorIndex(), 7);
  EXPECT_EQ(zero->linetypeObjectId(), db.continuousLinetype());
  zero->close();
  EXPECT_EQ(db.clayer(), db.layerZero());

  AcDbDictionary* nod = nullptr;
  ASSERT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForRead), Acad::eOk);
  EXPECT_TRUE(nod->has("ACAD_GROUP"));
  EXPECT_TRUE(nod->has("acad_plotstylename"));
  nod->close();

  // The handle seed is above every handle, and new objects take it.
  const std::vector<AcDbObjectId> all = db.allObjectIds();
  ASSERT_FALSE(all.empty());
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].handle(), all[i].handle());
  EXPECT_LT(all.back().handle(), db.handseed());
  const AcDbHandle seed = db.handseed();
  EXPECT_EQ(qs::lisp::as<qs::lisp::String>(db.headerVariable("$HANDSEED")).value, seed.text());
  const AcDbObjectId dot = addDot({0, 0, 0});
  EXPECT_EQ(dot.handle(), seed);
  EXPECT_EQ(qs::lisp::as<qs::lisp::String>(db.headerVariable("$HANDSEED")).value,
            AcDbHandle(seed.value() + 1).text());

  EXPECT_EQ(qs::lisp::as<qs::lisp::String>(db.headerVariable("$ACADVER")).value, "AC1024");
  EXPECT_EQ(db.dimscale(), 1.0);
  EXPECT_EQ(db.textsize(), 0.2);
  EXPECT_EQ(db.insunits(), 1);
  EXPECT_EQ(db.setTextsize(0.0), Acad::eInvalidInput);
  EXPECT_EQ(db.setDimscale(2.5), Acad::eOk);
  EXPECT_EQ(qs::lisp::toDouble(db.headerVariable("$DIMSCALE")), 2.5);

  AcDbDatabase empty(false);
  EXPECT_TRUE(empty.allObjectIds().empty());
  EXPECT_TRUE(empty.modelSpaceId().isNull());
}

TEST_F(DbFixture, SymbolTableNamesAndRecords) {
  AcDbLayerTable* layers = nullptr;
  ASSERT_EQ(db.getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
  struct Case {
    AcDbSymbolTableRecord* record;
    const char* name;
    Acad::ErrorStatus status;
  };
  const Case cases[] = {
      {new AcDbLayerTableRecord, "Walls", Acad::eOk},
      {new AcDbLayerTableRecord, "WALLS", Acad::eDuplicateKey},
      {new AcDbLayerTableRecord, "doors", Acad::eOk},
      {new AcDbLinetypeTableRecord, "Dashed", Acad::eWrongObjectType},
      {new AcDbLayerTableRecord, "", Acad::eInvalidSymbolTableName},
  };
  std::vector<AcDbObjectId> added;
  for (const Case& c : cases) {
    if (*c.name != '\0') {
      ASSERT_EQ(c.record->setName(c.name), Acad::eOk);
    }
    AcDbObjectId id;
    EXPECT_EQ(layers->add(id, c.record), c.status) << c.name;
    if (c.status == Acad::eOk) {
      added.push_back(id);
      c.record->close();
    } else {
      EXPECT_TRUE(id.isNull());
      delete c.record;
    }
  }
  AcDbObjectId found;
  EXPECT_EQ(layers->getAt("wAlLs", found), Acad::eOk);
  EXPECT_EQ(found, added[0]);
  EXPECT_EQ(layers->getAt("Roof", found), Acad::eKeyNotFound);
  layers->close();

  AcDbLayerTableRecord* doors = nullptr;
  ASSERT_EQ(acdbOpenObject(doors, added[1], AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(doors->linetypeObjectId(), db.continuousLinetype());  // a new layer draws solid
  EXPECT_EQ(doors->setName("walls"), Acad::eDuplicateKey);
  EXPECT_EQ(doors->setName("a<b"), Acad::eInvalidSymbolTableName);
  EXPECT_EQ(doors->setName("Doors"), Acad::eOk);
  ASSERT_EQ(doors->erase(), Acad::eOk);
  doors->close();

  ASSERT_EQ(db.getLayerTable(layers, AcDb::kForRead), Acad::eOk);
  EXPECT_FALSE(layers->has("Doors"));
  EXPECT_EQ(layers->getAt("Doors", found, true), Acad::eOk);
  EXPECT_EQ(found, added[1]);
  auto names = [&](bool skipDeleted) {
    std::vector<std::string> out;
    AcDbSymbolTableIterator* it = nullptr;
    layers->newIterator(it, true, skipDeleted);
    for (; !it->done(); it->step(true, skipDeleted)) {
      AcDbSymbolTableRecord* rec = nullptr;
      EXPECT_EQ(it->getRecord(rec, AcDb::kForRead, true), Acad::eOk);
      out.push_back(rec->getName());
      rec->close();
    }
    delete it;
    return out;
  };
  EXPECT_EQ(names(true), (std::vector<std::string>{"0", "Walls"}));
  EXPECT_EQ(names(false), (std::vector<std::string>{"0", "Walls", "Doors"}));
  layers->close();
}

// Names are found through an index the table keeps: it follows renames,
// added records and erasing, whatever was looked up before.
TEST_F(DbFixture, NameLookupFollowsRenamesAndNewRecords) {
  std::vector<AcDbObjectId> ids;
  for (int i = 0; i < 50; ++i) ids.push_back(addLayer(("L" + std::to_string(i)).c_str(), 1, false));
  AcDbLayerTable* layers = nullptr;
  auto lookup = [&](const char* name, bool erased = false) {
    AcDbObjectId id;
    EXPECT_EQ(db.getLayerTable(layers, AcDb::kForRead), Acad::eOk);
    if (layers->getAt(name, id, erased) != Acad::eOk) id.setNull();
    layers->close();
    return id;
  };
  for (int i = 0; i < 50; ++i) EXPECT_EQ(lookup(("l" + std::to_string(i)).c_str()), ids[static_cast<size_t>(i)]);

  AcDbLayerTableRecord* rec = nullptr;
  ASSERT_EQ(acdbOpenObject(rec, ids[7], AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(rec->setName("Renamed"), Acad::eOk);
  rec->close();
  EXPECT_TRUE(lookup("L7").isNull());
  EXPECT_EQ(lookup("RENAMED"), ids[7]);

  const AcDbObjectId again = addLayer("L7", 2, false);
  EXPECT_EQ(lookup("L7"), again);
  ASSERT_EQ(acdbOpenObject(rec, again, AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(rec->erase(), Acad::eOk);
  rec->close();
  EXPECT_TRUE(lookup("L7").isNull());
  EXPECT_EQ(lookup("L7", true), again);
}

TEST_F(DbFixture, LayerRecordGroups) {
  const AcDbObjectId id = addLayer("Walls", 5, true);
  AcDbLayerTableRecord* rec = nullptr;
  ASSERT_EQ(acdbOpenObject(rec, id, AcDb::kForWrite), Acad::eOk);
  rec->setIsOff(true);
  rec->setIsFrozen(true);
  qs::db::DxfItemFiler out(&db);
  rec->dxfOutFields(&out);
  const qs::db::DxfItems expected{{5, id.handle().text()},
                                  {330, db.layerTableId().handle().text()},
                                  {100, "AcDbSymbolTableRecord"},
                                  {100, "AcDbLayerTableRecord"},
                                  {2, "Walls"},
                                  {70, "5"},
                                  {62, "-5"},
                                  {6, "Continuous"},
                                  {370, "-3"}};
  EXPECT_EQ(out.items(), expected);
  rec->close();

  auto* copy = new AcDbLayerTableRecord;
  qs::db::DxfItemFiler in(&db, out.items());
  ASSERT_EQ(copy->dxfInFields(&in), Acad::eOk);
  EXPECT_EQ(copy->getName(), "Walls");
  EXPECT_TRUE(copy->isOff());
  EXPECT_TRUE(copy->isFrozen());
  EXPECT_TRUE(copy->isLocked());
  EXPECT_EQ(copy->color().colorIndex(), 5);
  EXPECT_EQ(copy->linetypeObjectId(), db.continuousLinetype());
  delete copy;
}

TEST_F(DbFixture, DictionaryEntries) {
  AcDbDictionary* nod = nullptr;
  ASSERT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
  auto* dict = new AcDbDictionary;
  AcDbObjectId dictId;
  ASSERT_EQ(nod->setAt("MY_DATA", dict, dictId), Acad::eOk);
  EXPECT_EQ(dict->ownerId(), nod->objectId());
  nod->close();

  std::vector<AcDbObjectId> ids;
  for (const char* key : {"beta", "Alpha", "gamma"}) {
    auto* x = new AcDbXrecord;
    AcDbObjectId id;
    ASSERT_EQ(dict->setAt(key, x, id), Acad::eOk);
    x->close();
    ids.push_back(id);
  }
  EXPECT_EQ(dict->numEntries(), 3u);
  AcDbObjectId found;
  EXPECT_EQ(dict->getAt("ALPHA", found), Acad::eOk);
  EXPECT_EQ(found, ids[1]);
  auto* unkeyed = new AcDbXrecord;
  EXPECT_EQ(dict->setAt("", unkeyed, found), Acad::eInvalidKey);
  EXPECT_FALSE(unkeyed->isDatabaseResident());
  delete unkeyed;

  // Setting a key anew erases what was there.
  auto* replacement = new AcDbXrecord;
  ASSERT_EQ(dict->setAt("beta", replacement, found), Acad::eOk);
  replacement->close();
  EXPECT_TRUE(ids[0].isErased());
  EXPECT_EQ(dict->numEntries(), 3u);

  std::vector<std::string> keys;
  std::unique_ptr<AcDbDictionaryIterator> it(dict->newIterator());
  for (; !it->done(); it->next()) keys.push_back(it->name());
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));

  AcDbObjectId removed;
  ASSERT_EQ(dict->remove("GAMMA", removed), Acad::eOk);
  EXPECT_EQ(removed, ids[2]);
  EXPECT_FALSE(removed.isErased());
  EXPECT_TRUE(removed.slot()->owner.isNull());
  EXPECT_EQ(dict->remove("gamma"), Acad::eKeyNotFound);
  EXPECT_EQ(dict->numEntries(), 2u);

  // The dictionary owns its entries: erasing it erases them.
  ASSERT_EQ(dict->erase(), Acad::eOk);
  dict->close();
  EXPECT_TRUE(ids[1].isErased());
  EXPECT_TRUE(found.isErased());
  EXPECT_FALSE(removed.isErased());
}

TEST_F(DbFixture, XrecordDataSurvivesCopiesAndItems) {
  resbuf* data = acutNewRb(1);
  data->resval.rstring = new char[5]{'n', 'a', 'm', 'e', '\0'};
  data->rbnext = acutNewRb(40);
  data->rbnext->resval.rreal = 2.5;
  data->rbnext->rbnext = acutNewRb(70);
  data->rbnext->rbnext->resval.rint = 3;
  data->rbnext->rbnext->rbnext = acutNewRb(330);
  acdbGetAdsName(data->rbnext->rbnext->rbnext->resval.rlname, db.layerZero());
  AcDbXrecord x;
  ASSERT_EQ(x.setFromRbChain(*data), Acad::eOk);
  acutRelRb(data);
  resbuf* bad = acutNewRb(5);
  bad->resval.rstring = new char[2]{'1', '\0'};
  EXPECT_EQ(x.setFromRbChain(*bad), Acad::eInvalidInput);
  acutRelRb(bad);

  auto check = [&](const AcDbXrecord& r) {
    resbuf* got = nullptr;
    ASSERT_EQ(r.rbChain(&got), Acad::eOk);
    qs::db::RbChain hold(got);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->restype, 1);
    EXPECT_STREQ(got->resval.rstring, "name");
    ASSERT_NE(got->rbnext, nullptr);
    EXPECT_EQ(got->rbnext->resval.rreal, 2.5);
    ASSERT_NE(got->rbnext->rbnext, nullptr);
    EXPECT_EQ(got->rbnext->rbnext->resval.rint, 3);
    const resbuf* id = got->rbnext->rbnext->rbnext;
    ASSERT_NE(id, nullptr);
    AcDbObjectId back;
    EXPECT_EQ(acdbGetObjectId(back, id->resval.rlname), Acad::eOk);
    EXPECT_EQ(back, db.layerZero());
  };
  std::unique_ptr<AcDbXrecord> copy(AcDbXrecord::cast(x.clone()));
  ASSERT_NE(copy, nullptr);
  check(*copy);

  qs::db::DxfItemFiler out(&db);
  x.dxfOutFields(&out);
  AcDbXrecord fromItems;
  qs::db::DxfItemFiler in(&db, out.items());
  ASSERT_EQ(fromItems.dxfInFields(&in), Acad::eOk);
  check(fromItems);
}

}  // namespace
