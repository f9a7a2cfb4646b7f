// The typed record and the group-code item filer.
#include <cmath>
#include <cstring>
#include <limits>

#include "db/record_filer.h"
#include "db/db_slot.h"
#include "db_test_support.h"

namespace {

using qs::db::RecordFiler;

TEST_F(DbFixture, RecordRoundTripsEveryItemType) {
  RecordFiler out(&db);
  const char raw[5] = {1, 0, 2, '\xff', 3};
  out.writeBool(true);
  out.writeInt8(-7);
  out.writeInt16(-30000);
  out.writeInt32(-2000000000);
  out.writeInt64(-9000000000000000000LL);
  out.writeUInt8(250);
  out.writeUInt16(65000);
  out.writeUInt32(4000000000U);
  out.writeDouble(-0.1);
  out.writeString("héllo\n");
  out.writePoint2d({1.5, -2.5});
  out.writePoint3d({1, 2, 3});
  out.writeVector2d({0.25, 0.5});
  out.writeVector3d({-1, 0, 1});
  out.writeScale3d({2, 3, 4});
  out.writeBytes(raw, sizeof raw);
  out.writeBinaryChunk(raw, sizeof raw);
  out.writeHardPointerId(db.layerZero());
  out.writeSoftPointerId(db.modelSpaceId());
  out.writeHardOwnershipId(AcDbObjectId());
  out.writeSoftOwnershipId(db.namedObjectsDictionaryId());

  RecordFiler in(&db, out.bytes());
  bool b = false;
  Adesk::Int8 i8 = 0;
  Adesk::Int16 i16 = 0;
  Adesk::Int32 i32 = 0;
  Adesk::Int64 i64 = 0;
  Adesk::UInt8 u8 = 0;
  Adesk::UInt16 u16 = 0;
  Adesk::UInt32 u32 = 0;
  double d = 0;
  std::string s;
  AcGePoint2d p2;
  AcGePoint3d p3;
  AcGeVector2d v2;
  AcGeVector3d v3;
  AcGeScale3d sc;
  char bytes[5] = {};
  std::string chunk;
  AcDbHardPointerId hp;
  AcDbSoftPointerId sp;
  AcDbHardOwnershipId ho(db.layerZero());
  AcDbSoftOwnershipId so;
  EXPECT_EQ(in.readBool(&b), Acad::eOk);
  EXPECT_EQ(in.readInt8(&i8), Acad::eOk);
  EXPECT_EQ(in.readInt16(&i16), Acad::eOk);
  EXPECT_EQ(in.readInt32(&i32), Acad::eOk);
  EXPECT_EQ(in.readInt64(&i64), Acad::eOk);
  EXPECT_EQ(in.readUInt8(&u8), Acad::eOk);
  EXPECT_EQ(in.readUInt16(&u16), Acad::eOk);
  EXPECT_EQ(in.readUInt32(&u32), Acad::eOk);
  EXPECT_EQ(in.readDouble(&d), Acad::eOk);
  EXPECT_EQ(in.readString(s), Acad::eOk);
  EXPECT_EQ(in.readPoint2d(&p2), Acad::eOk);
  EXPECT_EQ(in.readPoint3d(&p3), Acad::eOk);
  EXPECT_EQ(in.readVector2d(&v2), Acad::eOk);
  EXPECT_EQ(in.readVector3d(&v3), Acad::eOk);
  EXPECT_EQ(in.readScale3d(&sc), Acad::eOk);
  EXPECT_EQ(in.readBytes(bytes, sizeof bytes), Acad::eOk);
  EXPECT_EQ(in.readBinaryChunk(chunk), Acad::eOk);
  EXPECT_EQ(in.readHardPointerId(&hp), Acad::eOk);
  EXPECT_EQ(in.readSoftPointerId(&sp), Acad::eOk);
  EXPECT_EQ(in.readHardOwnershipId(&ho), Acad::eOk);
  EXPECT_EQ(in.readSoftOwnershipId(&so), Acad::eOk);
  EXPECT_TRUE(in.atEnd());
  EXPECT_EQ(in.filerStatus(), Acad::eOk);

  EXPECT_TRUE(b);
  EXPECT_EQ(i8, -7);
  EXPECT_EQ(i16, -30000);
  EXPECT_EQ(i32, -2000000000);
  EXPECT_EQ(i64, -9000000000000000000LL);
  EXPECT_EQ(u8, 250);
  EXPECT_EQ(u16, 65000);
  EXPECT_EQ(u32, 4000000000U);
  EXPECT_EQ(d, -0.1);
  EXPECT_EQ(s, "héllo\n");
  EXPECT_EQ(p2.x, 1.5);
  EXPECT_EQ(p2.y, -2.5);
  EXPECT_EQ(p3, AcGePoint3d(1, 2, 3));
  EXPECT_EQ(v2.x, 0.25);
  EXPECT_EQ(v3.x, -1.0);
  EXPECT_EQ(v3.z, 1.0);
  EXPECT_EQ(sc, AcGeScale3d(2, 3, 4));
  EXPECT_EQ(std::memcmp(bytes, raw, sizeof raw), 0);
  EXPECT_EQ(chunk, std::string(raw, sizeof raw));
  EXPECT_EQ(hp, db.layerZero());
  EXPECT_EQ(sp, db.modelSpaceId());
  EXPECT_TRUE(ho.isNull());
  EXPECT_EQ(so, db.namedObjectsDictionaryId());
}

TEST_F(DbFixture, RecordReadFailuresNameWhereAndWhat) {
  RecordFiler out(&db);
  out.writeInt32(5);       // bytes 0-4
  out.writeDouble(1.0);    // bytes 5-13
  out.writeString("abc");  // bytes 14-21

  struct Case {
    const char* what;
    int skip;  // items read successfully first
    Acad::ErrorStatus status;
    const char* text;
  };
  const Case cases[] = {
      {"wrong type", 1, Acad::eInvalidInput, "expected Int32 at byte 5, found Double"},
      {"unknown tag", 0, Acad::eInvalidInput, "expected Int32 at byte 0, found unknown type 99"},
      {"past the end", 3, Acad::eEndOfFile, "expected Int32 at byte 22, found the end of the record"},
      {"cut short", 2, Acad::eEndOfFile, "String at byte 14 is cut short"},
  };
  for (const Case& c : cases) {
    std::string bytes = out.bytes();
    if (std::string(c.what) == "unknown tag") bytes[0] = 99;
    if (std::string(c.what) == "cut short") bytes.resize(bytes.size() - 1);
    RecordFiler in(&db, bytes);
    Adesk::Int32 i = 0;
    double d = 0;
    std::string s;
    if (c.skip >= 1) {
      ASSERT_EQ(in.readInt32(&i), Acad::eOk) << c.what;
    }
    if (c.skip >= 2) {
      ASSERT_EQ(in.readDouble(&d), Acad::eOk) << c.what;
    }
    if (c.skip >= 3) {
      ASSERT_EQ(in.readString(s), Acad::eOk) << c.what;
    }
    const Acad::ErrorStatus es = c.skip == 2 ? in.readString(s) : in.readInt32(&i);
    EXPECT_EQ(es, c.status) << c.what;
    EXPECT_EQ(in.errorText(), c.text) << c.what;
    // The failure sticks: a read that would fit the bytes still fails.
    in.readDouble(&d);
    EXPECT_EQ(in.filerStatus(), c.status) << c.what;
    EXPECT_EQ(in.errorText(), c.text) << c.what;
  }

  RecordFiler sizes(&db);
  const char three[3] = {1, 2, 3};
  sizes.writeBytes(three, 3);
  RecordFiler readSizes(&db, sizes.bytes());
  char four[4];
  EXPECT_EQ(readSizes.readBytes(four, 4), Acad::eInvalidInput);
  EXPECT_EQ(readSizes.errorText(), "expected 4 Bytes at byte 0, found 3");
}

TEST_F(DbFixture, UnknownHandleReadsAsNullWithoutStoppingTheRecord) {
  AcDbDatabase other;
  RecordFiler out(&other);
  // A handle the reading database does not have, and an id of another one.
  AcDbObjectId dot;
  ASSERT_EQ(other.getAcDbObjectId(dot, true, AcDbHandle(0xABCDE)), Acad::eOk);
  out.writeHardPointerId(dot);
  out.writeHardPointerId(db.layerZero());
  out.writeInt16(9);
  RecordFiler in(&db, out.bytes());
  AcDbHardPointerId a(db.modelSpaceId());
  AcDbHardPointerId b(db.modelSpaceId());
  Adesk::Int16 n = 0;
  EXPECT_EQ(in.readHardPointerId(&a), Acad::eUnknownHandle);
  EXPECT_TRUE(a.isNull());
  EXPECT_EQ(in.filerStatus(), Acad::eOk);
  EXPECT_EQ(in.readHardPointerId(&b), Acad::eOk);
  EXPECT_TRUE(b.isNull());  // written from `other`, it was none there
  EXPECT_EQ(in.readInt16(&n), Acad::eOk);
  EXPECT_EQ(n, 9);

  // Through the map, a handle finds its object in another database.
  RecordFiler mapped(&db, out.bytes(), AcDb::kWblockCloneFiler);
  mapped.idMap[dot.handle()] = db.layerZero();
  EXPECT_EQ(mapped.readHardPointerId(&a), Acad::eOk);
  EXPECT_EQ(a, db.layerZero());
}

// --- group-code items ----------------------------------------------------------------

TEST(DxfReal, ShortestTextThatReadsBack) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {{0.1, "0.1"},       {1e-300, "1e-300"}, {-0.0, "-0.0"},  {1.0, "1.0"},
                        {100.0, "100.0"},   {1e22, "1e+22"},    {-2.5, "-2.5"},  {1.0 / 3.0, "0.3333333333333333"},
                        {123456789.0, "123456789.0"}};
  for (const Case& c : cases) {
    const std::string s = qs::db::formatDxfReal(c.value);
    EXPECT_EQ(s, c.text);
    const double back = std::strtod(s.c_str(), nullptr);
    EXPECT_EQ(back, c.value);
    EXPECT_EQ(std::signbit(back), std::signbit(c.value));
  }
}

TEST_F(DbFixture, ItemFilerRoundTrip) {
  qs::db::DxfItemFiler out(&db);
  out.writeItem(1, "text");
  out.writeItem(40, 0.1);
  out.writeItem(10, AcGePoint3d(1, 2, 3));
  out.writeItem(11, AcGePoint2d(4, 5));
  out.writeItem(70, 70000);  // 16-bit code: written as the reader will see it
  out.writeItem(90, 70000);
  out.writeItem(340, db.layerZero());
  out.writeItem(330, AcDbObjectId());
  const char raw[3] = {'\x00', '\xab', '\x7f'};
  out.writeBinaryChunk(310, raw, 3);
  out.writeBool(290, true);
  const qs::db::DxfItems expected{{1, "text"}, {40, "0.1"},  {10, "1.0"},  {20, "2.0"},
                                  {30, "3.0"}, {11, "4.0"},  {21, "5.0"},  {70, "4464"},
                                  {90, "70000"}, {340, db.layerZero().handle().text()}, {330, "0"},
                                  {310, "00AB7F"}, {290, "1"}};
  ASSERT_EQ(out.items(), expected);

  qs::db::DxfItemFiler in(&db, out.items());
  qs::db::DxfValue v;
  ASSERT_EQ(v.read(&in), Acad::eOk);
  EXPECT_EQ(v.text(), "text");
  ASSERT_EQ(v.read(&in), Acad::eOk);
  EXPECT_EQ(v.real(), 0.1);
  ASSERT_EQ(v.read(&in), Acad::eOk);
  EXPECT_EQ(v.code(), 10);
  EXPECT_EQ(v.point(), AcGePoint3d(1, 2, 3));
  ASSERT_EQ(v.read(&in), Acad::eOk);
  EXPECT_EQ(v.code(), 11);
  EXPECT_EQ(v.point(), AcGePoint3d(4, 5, 0));
  // Pushing back returns the whole point again.
  in.pushBackItem();
  ASSERT_EQ(v.read(&in), Acad::eOk);
  EXPECT_EQ(v.code(), 11);
  ASSERT_EQ(v.read(&in), Acad::eOk);
  EXPECT_EQ(v.integer(), 4464);
  ASSERT_EQ(v.read(&in), Acad::eOk);
  EXPECT_EQ(v.integer(), 70000);
  ASSERT_EQ(v.read(&in), Acad::eOk);
  EXPECT_EQ(v.id(), db.layerZero());
  ads_name name{};
  acdbGetAdsName(name, db.layerZero());
  EXPECT_EQ(v->resval.rlname[0], name[0]);
  ASSERT_EQ(v.read(&in), Acad::eOk);
  EXPECT_TRUE(v.id().isNull());
  ASSERT_EQ(v.read(&in), Acad::eOk);
  EXPECT_EQ(v.binary(), std::string(raw, 3));
  ASSERT_EQ(v.read(&in), Acad::eOk);
  EXPECT_EQ(v.integer(), 1);
  EXPECT_EQ(v.read(&in), Acad::eEndOfObject);
}

TEST_F(DbFixture, ItemFilerSubclassMarkersAndPlaceholders) {
  qs::db::DxfItemFiler in(&db, {{100, "AcDbEntity"}, {8, "0"}, {100, "Mine"}, {340, "7FFF"}, {1, "x"}});
  EXPECT_FALSE(in.atSubclassData("Missing"));
  EXPECT_EQ(in.position(), 0u);
  ASSERT_TRUE(in.atSubclassData("Mine"));
  qs::db::DxfValue v;
  ASSERT_EQ(v.read(&in), Acad::eOk);
  // A handle not read yet becomes an id its object fills later.
  const AcDbObjectId placeholder = v.id();
  ASSERT_FALSE(placeholder.isNull());
  EXPECT_FALSE(placeholder.isValid());
  EXPECT_EQ(placeholder.handle().text(), "7FFF");
  EXPECT_GT(db.handseed().value(), 0x7FFFu);
  AcDbObjectId same;
  ASSERT_EQ(db.getAcDbObjectId(same, false, AcDbHandle(0x7FFF)), Acad::eOk);
  EXPECT_EQ(same, placeholder);
  auto* dot = new TestDot;
  ASSERT_EQ(db.store().fill(placeholder.slot(), dot, AcDbObjectId()), Acad::eOk);
  EXPECT_TRUE(placeholder.isValid());
  dot->close();
  auto* second = new TestDot;
  EXPECT_EQ(db.store().fill(placeholder.slot(), second, AcDbObjectId()), Acad::eHandleInUse);
  delete second;
}

}  // namespace
