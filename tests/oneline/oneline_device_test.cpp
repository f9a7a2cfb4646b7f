// The one-line device base and the block device: terminals found in the
// symbol's block, flipped symbols, the database link, feeders, the clone
// rule and the records of every version.
#include "db/record_filer.h"
#include "oneline_fixture.h"

namespace onelinetest {
namespace {

using qs::db::RecordFiler;
using qs::elec::blockAnchor;
using qs::elec::isFlipped;

class Devices : public OneLineSession {};

TEST_F(Devices, AnchorsFollowTheBlockTransformAndMissingTagsFallBack) {
  AcDbBlockReference ref(pt(10, 20), breaker);
  ref.setRotation(M_PI / 2.0);
  ref.setScaleFactors(AcGeScale3d(3, 3, 3));
  AcGePoint3d p;
  EXPECT_TRUE(blockAnchor(ref, "IN", p));
  EXPECT_TRUE(near(p, pt(10, 17)));
  EXPECT_TRUE(blockAnchor(ref, "OFFSET", p));
  EXPECT_TRUE(near(p, pt(4, 20)));
  // Tags compare exactly: a lower-case tag is another tag.
  EXPECT_FALSE(blockAnchor(ref, "in", p));
  EXPECT_TRUE(near(p, pt(10, 20)));
  EXPECT_FALSE(blockAnchor(ref, "IN2", p));
  EXPECT_TRUE(near(p, pt(10, 20)));
}

TEST_F(Devices, FlippedByScaleOrByNormal) {
  const struct {
    double sx;
    double nz;
    bool flipped;
  } cases[] = {{1, 1, false}, {-1, 1, true}, {1, -1, true}, {-1, -1, false}};
  for (const auto& c : cases) {
    AcDbBlockReference ref(pt(0, 0), breaker);
    ref.setScaleFactors(AcGeScale3d(c.sx, 1, 1));
    ref.setNormal(AcGeVector3d(0, 0, c.nz));
    EXPECT_EQ(isFlipped(ref), c.flipped) << c.sx << " " << c.nz;
  }
  // A mirrored symbol swaps its terminals along its axis.
  AcDbBlockReference ref(pt(0, 0), breaker);
  ref.setScaleFactors(AcGeScale3d(-1, 1, 1));
  AcGePoint3d in;
  blockAnchor(ref, "IN", in);
  EXPECT_TRUE(near(in, pt(1, 0)));
}

TEST_F(Devices, LinkSetsTheDeviceType) {
  const struct {
    const char* table;
    std::int32_t type;
  } cases[] = {{"PanelInstance", 11}, {"EquL", -1}, {"Circuit", -2}, {"Panel", -2}};
  for (const auto& c : cases) {
    oneLineDevice device(c.table, 4);
    EXPECT_EQ(device.deviceType(), c.type) << c.table;  // no project: the panel row is unknown
    EXPECT_EQ(device.rowIndex(), 4);
  }
}

TEST_F(Devices, FeedersAndConnections) {
  oneLineDevice device("Panel", 1);
  const AcDbObjectId a = breaker, b = meter;  // any two distinct ids
  device.addConnection(a);
  device.addConnection(a);
  device.addConnection(b);
  EXPECT_EQ(device.connections().size(), 2u);
  EXPECT_TRUE(device.removeConnection(a));
  EXPECT_FALSE(device.removeConnection(a));
  device.setFeed1(a);
  device.setFeed2(b);
  EXPECT_EQ(device.feedSlot(a), 1);
  EXPECT_EQ(device.feedSlot(b), 2);
  EXPECT_EQ(device.feedSlot(lugs), 0);
  device.clearFeed(b);
  EXPECT_TRUE(device.feed2().isNull());
  EXPECT_EQ(device.feed1(), a);
  EXPECT_EQ(oneLineDevice::normalizeDirection("ABOVE"), "ABOVE");
  EXPECT_EQ(oneLineDevice::normalizeDirection("LEFT"), "SIDE");
}

TEST_F(Devices, BlockTerminalsAndDirections) {
  const AcDbObjectId in1Less = makeBlock("XFMR", {{"IN", pt(0, 2), "ABOVE"}, {"OUT", pt(0, -2), "LEFT"}});
  const AcDbObjectId ats = makeBlock(
      "ATS", {{"IN1", pt(-1, 1), "ABOVE"}, {"IN", pt(0, 5), "BELOW"}, {"IN2", pt(1, 1), "SIDE"}, {"OUT", pt(0, -1), "BELOW"}});
  oneLineBlock xfmr(pt(100, 100), in1Less);
  EXPECT_TRUE(near(xfmr.inPoint(1), pt(100, 102)));
  EXPECT_TRUE(near(xfmr.inPoint(2), pt(100, 100)));  // no IN2: the insertion point
  EXPECT_TRUE(near(xfmr.inPoint(7), pt(100, 100)));
  EXPECT_TRUE(near(xfmr.outPoint(), pt(100, 98)));
  EXPECT_EQ(xfmr.inDirection(1), "ABOVE");
  EXPECT_EQ(xfmr.inDirection(2), "SIDE");
  EXPECT_EQ(xfmr.outDirection(), "SIDE");  // "LEFT" is no direction word

  oneLineBlock sw(pt(0, 0), ats);
  EXPECT_TRUE(near(sw.inPoint(1), pt(-1, 1)));  // IN1 before IN
  EXPECT_TRUE(near(sw.inPoint(2), pt(1, 1)));
  EXPECT_EQ(sw.inDirection(1), "ABOVE");
  EXPECT_EQ(sw.outDirection(), "BELOW");
  oneLineBlock plain(pt(3, 4), bare);
  EXPECT_TRUE(near(plain.outPoint(), pt(3, 4)));
}

TEST_F(Devices, BlockScaleFollowsDimscaleAndTransforms) {
  ASSERT_EQ(db->setDimscale(48.0), Acad::eOk);
  oneLineBlock device(pt(0, 0), breaker);
  EXPECT_DOUBLE_EQ(device.symbol().scaleFactors().sx, 48.0);
  EXPECT_DOUBLE_EQ(device.symbolScale(), 1.0);
  ASSERT_EQ(device.transformBy(AcGeMatrix3d::scaling(2.0, pt(5, 5))), Acad::eOk);
  EXPECT_DOUBLE_EQ(device.symbolScale(), 2.0);
  EXPECT_DOUBLE_EQ(device.symbol().scaleFactors().sx, 96.0);
  EXPECT_TRUE(near(device.symbol().position(), pt(-5, -5)));
  // A mirror keeps the symbol mirrored through a later rescale.
  ASSERT_EQ(device.transformBy(AcGeMatrix3d::mirroring(pt(0, 0), AcGeVector3d::kXAxis)), Acad::eOk);
  EXPECT_TRUE(isFlipped(device.symbol()));
  device.setBlockScale(24.0);
  EXPECT_TRUE(isFlipped(device.symbol()));
  // symbolScale took the mirror's sign along.
  EXPECT_DOUBLE_EQ(device.symbolScale(), -2.0);
  EXPECT_DOUBLE_EQ(device.symbol().scaleFactors().sx, -48.0);
  EXPECT_DOUBLE_EQ(device.symbol().scaleFactors().sy, std::fabs(device.symbol().scaleFactors().sx));
  AcDbEntity* copy = nullptr;
  EXPECT_EQ(device.getTransformedCopy(AcGeMatrix3d::kIdentity, copy), Acad::eNotImplementedYet);
  EXPECT_EQ(copy, nullptr);
}

// A record of a block device written field by field as a given version.
std::string blockRecord(AcDbDatabase* db, Adesk::Int32 deviceVersion, Adesk::Int32 blockVersion,
                        const AcDbBlockReference& symbol, double scale) {
  RecordFiler out(db);
  AcDbEntity plain;
  plain.dwgOutFields(&out);
  out.writeInt32(deviceVersion);
  out.writeString("EquL");
  out.writeInt32(7);
  out.writeBool(false);
  out.writeBool(false);
  out.writeBool(false);
  out.writeBool(false);
  out.writeDouble(2.5);
  if (deviceVersion >= 4) {
    out.writeBool(false);
    out.writeString("ARROW");
    out.writeDouble(1.5);
  }
  out.writeInt32(0);
  out.writeInt32(0);
  out.writeInt32(blockVersion);
  symbol.dwgOutFields(&out);
  if (blockVersion == 2 || blockVersion == 3) out.writeBool(true);
  if (blockVersion >= 3) out.writeDouble(scale);
  return out.bytes();
}

TEST_F(Devices, BlockRecordsOfEveryVersionRead) {
  AcDbBlockReference symbol(pt(5, 6), breaker);
  symbol.setRotation(0.5);
  const struct {
    Adesk::Int32 deviceVersion, blockVersion;
    Acad::ErrorStatus status;
    double symbolScale;
  } cases[] = {{4, 1, Acad::eOk, 1.0}, {4, 2, Acad::eOk, 1.0}, {4, 3, Acad::eOk, 2.5}, {4, 4, Acad::eOk, 2.5},
               {1, 4, Acad::eOk, 2.5}, {4, 5, Acad::eMakeMeProxy, 1.0}, {5, 4, Acad::eMakeMeProxy, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.deviceVersion) + "/" + std::to_string(c.blockVersion));
    const std::string bytes = blockRecord(db, c.deviceVersion, c.blockVersion, symbol, 2.5);
    oneLineBlock back;
    RecordFiler in(db, bytes);
    ASSERT_EQ(back.dwgInFields(&in), c.status) << in.errorText();
    if (c.status != Acad::eOk) continue;
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(back.tableName(), "EquL");
    EXPECT_EQ(back.rowIndex(), 7);
    EXPECT_EQ(back.symbolScale(), c.symbolScale);
    EXPECT_TRUE(near(back.symbol().position(), pt(5, 6)));
    EXPECT_EQ(back.symbol().blockTableRecord(), breaker);
    EXPECT_EQ(back.leaderStyleName(), c.deviceVersion >= 4 ? "ARROW" : "");
  }
}

TEST_F(Devices, CloningFilersNegateTheIndexAndDropTheFeeders) {
  const AcDbObjectId feeder = append(new AcDbLine(pt(0, 0), pt(1, 1)));
  const AcDbObjectId other = append(new AcDbLine(pt(0, 0), pt(2, 1)));
  const struct {
    AcDb::FilerType type;
    std::int32_t index, indexAfter;
    bool feedsKept;
  } cases[] = {{AcDb::kFileFiler, 12, 12, true},     {AcDb::kUndoFiler, 12, 12, true},
               {AcDb::kCopyFiler, 12, -12, false},    {AcDb::kDeepCloneFiler, 12, -12, false},
               {AcDb::kWblockCloneFiler, 1, -1, false}, {AcDb::kCopyFiler, 0, 0, false},
               {AcDb::kCopyFiler, -1, -1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.index));
    oneLineBlock device(pt(0, 0), breaker);
    device.setDatabaseLink("Circuit", c.index);
    device.setFeed1(feeder);
    device.addConnection(other);
    RecordFiler out(db, c.type);
    ASSERT_EQ(device.dwgOutFields(&out), Acad::eOk);
    oneLineBlock back;
    RecordFiler in(db, out.bytes(), c.type);
    ASSERT_EQ(back.dwgInFields(&in), Acad::eOk) << in.errorText();
    EXPECT_EQ(back.rowIndex(), c.indexAfter);
    EXPECT_EQ(back.feed1(), c.feedsKept ? feeder : AcDbObjectId());
    EXPECT_EQ(back.connections().size(), c.feedsKept ? 1u : 0u);
  }
}

TEST_F(Devices, ListingNamesTheRow) {
  const AcDbObjectId id = append(new oneLineBlock(pt(0, 0), breaker));
  {
    Opened<oneLineBlock> device(id, AcDb::kForWrite);
    device->setDatabaseLink("EquL", 9);
  }
  run("(setq e (entlast))");
  takeOutput();
  run("(command \"LIST\" e \"\")");
  const std::string listed = takeOutput();
  EXPECT_NE(listed.find("                   Table = tblEquL\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("                   Index = 9\n"), std::string::npos);
  EXPECT_NE(listed.find("                   Text style = \"\"\n"), std::string::npos);
  // The group codes carry the table name.
  EXPECT_NE(run("(cdr (assoc 1 (entget e)))").find("EquL"), std::string::npos);
}

}  // namespace
}  // namespace onelinetest
