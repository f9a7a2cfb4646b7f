// The standard entities through the listener: block references draw their
// block's lines and circles under their transform, ByBlock properties take
// the reference's, and a block that contains itself does not hang drawing.
#include <gtest/gtest.h>
#include <cairo.h>

#include <cstring>
#include <filesystem>
#include <numbers>

#include <unistd.h>

#include "db/entity_blockref.h"
#include "db/entity_circle.h"
#include "db/entity_line.h"
#include "gi/draw_queries.h"
#include "gi/render.h"
#include "probe.h"

namespace qs::gi::test {
namespace {

namespace fs = std::filesystem;
const AcGeTol kTight(1e-9, 1e-9);

class BlockTest : public ::testing::Test {
 protected:
  // A new block definition holding the entities (which it takes).
  AcDbObjectId defineBlock(const char* name, std::vector<AcDbEntity*> entities) {
    AcDbBlockTable* table = nullptr;
    EXPECT_EQ(db_.getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    auto* block = new AcDbBlockTableRecord;
    block->setName(name);
    AcDbObjectId id;
    EXPECT_EQ(table->add(id, block), Acad::eOk);
    table->close();
    for (AcDbEntity* e : entities) {
      EXPECT_EQ(block->appendAcDbEntity(e), Acad::eOk);
      e->close();
    }
    block->close();
    return id;
  }

  // Adds entities to an existing block (for one that contains itself).
  void appendTo(AcDbObjectId blockId, AcDbEntity* e) {
    AcDbBlockTableRecord* block = nullptr;
    ASSERT_EQ(acdbOpenObject(block, blockId, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(block->appendAcDbEntity(e), Acad::eOk);
    e->close();
    block->close();
  }

  static AcDbEntity* withColor(AcDbEntity* e, int color) {
    e->setColorIndex(static_cast<Adesk::UInt16>(color));
    return e;
  }

  static AcDbBlockReference* reference(AcDbObjectId block, AcGePoint3d at, double scale, double rotation,
                                       int color) {
    auto* ref = new AcDbBlockReference(at, block);
    ref->setScaleFactors(AcGeScale3d(scale));
    ref->setRotation(rotation);
    ref->setColorIndex(static_cast<Adesk::UInt16>(color));
    return ref;
  }

  // Block B: a ByBlock line from (0,0) to (10,0) and a green circle of
  // radius 1 at (5,5). Block N: B placed at (10,0), ByBlock.
  void buildBlocks() {
    b_ = defineBlock("B", {withColor(new AcDbLine({0, 0, 0}, {10, 0, 0}), 0),
                           withColor(new AcDbCircle({5, 5, 0}, AcGeVector3d::kZAxis, 1.0), 3)});
    n_ = defineBlock("N", {reference(b_, {10, 0, 0}, 1.0, 0.0, 0)});
  }

  AcDbDatabase db_;
  AcDbObjectId b_;
  AcDbObjectId n_;
};

TEST_F(BlockTest, ReferencesDrawTheirBlockTransformedWithByBlockColours) {
  buildBlocks();
  const AcDbObjectId direct = addToModelSpace(db_, reference(b_, {100, 0, 0}, 2.0, 0.0, 1));
  const AcDbObjectId nested = addToModelSpace(db_, reference(n_, {0, 100, 0}, 1.0, std::numbers::pi / 2, 5));

  RecordingDraw draw(&db_);
  drawId(draw, direct);
  ASSERT_EQ(draw.prims.size(), 2u);
  EXPECT_EQ(draw.prims[0].style.colorIndex, 1);
  ASSERT_EQ(draw.prims[0].points.size(), 2u);
  EXPECT_TRUE(draw.prims[0].points[0].isEqualTo({100, 0, 0}, kTight));
  EXPECT_TRUE(draw.prims[0].points[1].isEqualTo({120, 0, 0}, kTight));
  EXPECT_EQ(draw.prims[1].style.colorIndex, 3);
  EXPECT_TRUE(draw.prims[1].arc.center.isEqualTo({110, 10, 0}, kTight));
  EXPECT_NEAR(draw.prims[1].arc.radius, 2.0, 1e-12);

  // Through two references: B's line sits at (10,0) in N, N is turned a
  // quarter turn and moved to (0,100); its colour comes from the outer one.
  RecordingDraw twice(&db_);
  drawId(twice, nested);
  ASSERT_EQ(twice.prims.size(), 2u);
  EXPECT_EQ(twice.prims[0].style.colorIndex, 5);
  EXPECT_TRUE(twice.prims[0].points[0].isEqualTo({0, 110, 0}, kTight));
  EXPECT_TRUE(twice.prims[0].points[1].isEqualTo({0, 120, 0}, kTight));
  EXPECT_TRUE(twice.prims[1].arc.center.isEqualTo({-5, 115, 0}, kTight));

  AcDbEntity* ref = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(ref, nested, AcDb::kForRead), Acad::eOk);
  AcDbExtents ext;
  EXPECT_TRUE(drawnExtents(*ref, ext));
  ref->close();
  EXPECT_TRUE(ext.minPoint().isEqualTo({-6, 110, 0}, kTight));
  EXPECT_TRUE(ext.maxPoint().isEqualTo({0, 120, 0}, kTight));
}

TEST_F(BlockTest, BlockContainingItselfStillDraws) {
  const AcDbObjectId loop = defineBlock("LOOP", {new AcDbLine({0, 0, 0}, {1, 0, 0})});
  appendTo(loop, reference(loop, {0, 2, 0}, 1.0, 0.0, 256));
  const AcDbObjectId ref = addToModelSpace(db_, reference(loop, {0, 0, 0}, 1.0, 0.0, 256));
  RecordingDraw draw(&db_);
  drawId(draw, ref);
  EXPECT_GE(draw.prims.size(), 1u);
  EXPECT_LE(draw.prims.size(), 3u);

  const fs::path png = fs::temp_directory_path() / ("qs_render_loop_" + std::to_string(::getpid()) + ".png");
  EXPECT_EQ(renderModelSpace(db_, png.string()), "");
  fs::remove(png);
}

TEST_F(BlockTest, RendererColoursByBlockContentsLikeTheReference) {
  buildBlocks();
  const AcDbObjectId layer = addLayer(db_, {.name = "WIDE", .color = 7, .lineWeight = AcDb::kLnWt100});
  AcDbBlockReference* ref = reference(b_, {0, 0, 0}, 1.0, 0.0, 1);
  ref->setLayer(layer);
  ref->setLineWeight(AcDb::kLnWtByLayer);
  addToModelSpace(db_, ref);
  // Make the line's weight follow the reference too, so its pixels are solid.
  AcDbBlockTableRecord* block = nullptr;
  ASSERT_EQ(acdbOpenObject(block, b_, AcDb::kForRead), Acad::eOk);
  const AcDbObjectId lineId = block->entityIds().at(0);
  block->close();
  AcDbEntity* line = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(line, lineId, AcDb::kForWrite), Acad::eOk);
  line->setLineWeight(AcDb::kLnWtByBlock);
  line->close();

  const fs::path png = fs::temp_directory_path() / ("qs_render_block_" + std::to_string(::getpid()) + ".png");
  RenderOptions options;
  options.pixelWidth = 400;
  options.pixelHeight = 300;
  ASSERT_EQ(renderModelSpace(db_, png.string(), options), "");
  // The drawing spans (0,0)..(10,6): the line along its bottom edge.
  const Canvas fit = Canvas::create(png.string() + ".unused", Format::Png, Box{0, 0, 10, 6}, 400, 300, options.margin);
  const Pt at = fit.toDevice({3, 0});
  cairo_surface_t* img = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS);
  const unsigned char* row = cairo_image_surface_get_data(img) + static_cast<int>(at.y) * cairo_image_surface_get_stride(img);
  std::uint32_t px = 0;
  std::memcpy(&px, row + 4 * static_cast<int>(at.x), 4);
  cairo_surface_destroy(img);
  fs::remove(png);
  EXPECT_EQ((Rgb{static_cast<std::uint8_t>(px >> 16), static_cast<std::uint8_t>(px >> 8), static_cast<std::uint8_t>(px)}),
            indexColor(1));
}

}  // namespace
}  // namespace qs::gi::test
