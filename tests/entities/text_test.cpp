// Single-line and multi-line text: placement, drawing, metrics from the
// stroke font, attachment, transforms and explode.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "db/db_database.h"
#include "db/dxf_items.h"
#include "entity_test_support.h"

using enttest::near;
using enttest::sameSet;
using std::numbers::pi;

namespace {

std::vector<AcGePoint3d> boxOf(const AcDbText& t) {
  const AcDbText::Placement p = t.placement();
  return {p.box[0], p.box[1], p.box[2], p.box[3]};
}

std::vector<AcGePoint3d> boxOf(const AcDbMText& t) {
  AcGePoint3dArray pts;
  t.getBoundingPoints(pts);
  return pts.vector();
}

std::vector<std::pair<const char*, AcGeMatrix3d>> transforms() {
  return {
      {"move", AcGeMatrix3d::translation(AcGeVector3d(3, -2, 0))},
      {"rotate", AcGeMatrix3d::rotation(pi / 5, AcGeVector3d::kZAxis, AcGePoint3d(1, 1, 0))},
      {"scale", AcGeMatrix3d::scaling(3.0, AcGePoint3d(-1, 2, 0))},
      {"mirror across the reading direction", AcGeMatrix3d::mirroring(AcGePoint3d(4, 0, 0), AcGeVector3d::kXAxis)},
      {"mirror across the up direction", AcGeMatrix3d::mirroring(AcGePoint3d(0, -1, 0), AcGeVector3d::kYAxis)},
  };
}

}  // namespace

TEST(Text, TransformsCarryTheBoxAndKeepTextReadable) {
  struct Kind {
    const char* name;
    AcDb::TextHorzMode h;
    AcDb::TextVertMode v;
  };
  for (const Kind& k : {Kind{"left", AcDb::kTextLeft, AcDb::kTextBase}, Kind{"center top", AcDb::kTextCenter, AcDb::kTextTop},
                        Kind{"right bottom", AcDb::kTextRight, AcDb::kTextBottom},
                        Kind{"middle", AcDb::kTextMid, AcDb::kTextBase}}) {
    for (const auto& [tname, m] : transforms()) {
      SCOPED_TRACE(std::string(k.name) + " / " + tname);
      AcDbText text(AcGePoint3d(1, 2, 0), "PANEL 12", AcDbObjectId(), 0.5, pi / 7);
      text.setHorizontalMode(k.h);
      text.setVerticalMode(k.v);
      text.setAlignmentPoint(AcGePoint3d(1, 2, 0));
      text.adjustAlignment();
      std::vector<AcGePoint3d> expected = boxOf(text);
      for (AcGePoint3d& p : expected) p.transformBy(m);
      ASSERT_EQ(text.transformBy(m), Acad::eOk);
      EXPECT_TRUE(sameSet(boxOf(text), expected, 1e-9));
      // Readable: the glyphs' up direction is the normal turned from the
      // reading direction, never the other way.
      const AcDbText::Placement p = text.placement();
      const AcGeVector3d up = p.box[0] - p.box[3];
      EXPECT_GT(text.normal().crossProduct(p.direction).dotProduct(up), 0.0);
    }
  }
}

TEST(Text, DrawsOneTextCallAtTheAlignedBaseline) {
  AcDbText text(AcGePoint3d::kOrigin, "AB%%d", AcDbObjectId(), 2.0);
  text.setHorizontalMode(AcDb::kTextRight);
  text.setAlignmentPoint(AcGePoint3d(10, 5, 0));
  enttest::Recorder rec;
  text.worldDraw(&rec);
  ASSERT_EQ(rec.drawn.size(), 1u);
  const enttest::Drawn& d = rec.drawn[0];
  EXPECT_EQ(d.text, "AB\xC2\xB0");
  const double w = qs::gi::measureLine(d.text, 2.0);
  EXPECT_TRUE(near(d.points[0], AcGePoint3d(10 - w, 5, 0)));
  EXPECT_NEAR(d.height, 2.0, 1e-12);
  AcDbExtents ext;
  ASSERT_EQ(text.getGeomExtents(ext), Acad::eOk);
  EXPECT_TRUE(near(ext.minPoint(), AcGePoint3d(10 - w, 5, 0)));
  EXPECT_TRUE(near(ext.maxPoint(), AcGePoint3d(10, 7, 0)));
}

TEST(Text, FitTextStretchesBetweenItsPoints) {
  AcDbText text(AcGePoint3d(0, 0, 0), "ABC", AcDbObjectId(), 1.0);
  text.setHorizontalMode(AcDb::kTextFit);
  text.setAlignmentPoint(AcGePoint3d(0, 8, 0));
  text.adjustAlignment();
  EXPECT_NEAR(text.rotation(), pi / 2, 1e-12);
  const AcDbText::Placement p = text.placement();
  EXPECT_NEAR(p.width, 8.0, 1e-12);
  EXPECT_NEAR(p.height, 1.0, 1e-12);
  EXPECT_TRUE(near(p.box[2], AcGePoint3d(0, 8, 0)));
}

TEST(MText, FrameFromMetricsEnclosesTheDrawnStrokes) {
  for (int attachment = 1; attachment <= 9; ++attachment) {
    SCOPED_TRACE(attachment);
    AcDbMText mt;
    mt.setContents("MAIN PANEL\\PFEEDER 12 - 400A\\P{\\LCIRCUIT} 7");
    mt.setTextHeight(2.5);
    mt.setLocation(AcGePoint3d(10, 20, 0));
    mt.setAttachment(static_cast<AcDbMText::AttachmentPoint>(attachment));
    enttest::Recorder rec;
    mt.worldDraw(&rec);
    // Two lines of one style each, the third in two styles, and the
    // underline of its first word.
    const auto texts = std::count_if(rec.drawn.begin(), rec.drawn.end(),
                                     [](const enttest::Drawn& d) { return d.kind == enttest::Drawn::kText; });
    EXPECT_EQ(texts, 4);
    EXPECT_EQ(rec.drawn.size(), 5u);
    // The frame a caller computes from location, attachment and metrics.
    const double w = mt.actualWidth(), h = mt.actualHeight();
    const int col = (attachment - 1) % 3, row = (attachment - 1) / 3;
    const double left = 10 - 0.5 * col * w, top = 20 + 0.5 * row * h;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const qs::gi::Pt& p : rec.textStrokePoints()) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
    EXPECT_GE(minX, left - 1e-9);
    EXPECT_LE(maxX, left + w + 1e-9);
    EXPECT_GE(minY, top - h - 1e-9);
    EXPECT_LE(maxY, top + 1e-9);
    // Capitals reach the top of the frame and the last baseline its bottom.
    EXPECT_NEAR(maxY, top, 0.01 * 2.5);
    EXPECT_NEAR(minY, top - h, 0.01 * 2.5);
    EXPECT_GT(maxX - minX, 0.9 * w);
    const std::vector<AcGePoint3d> box = boxOf(mt);
    EXPECT_TRUE(sameSet(box, {{left, top, 0}, {left + w, top, 0}, {left, top - h, 0}, {left + w, top - h, 0}}));
  }
}

TEST(MText, WrappingWidthAndUnboundedWidths) {
  const char* contents = "ONE TWO THREE FOUR FIVE SIX SEVEN";
  for (double unbounded : {0.0, 10000.0}) {
    AcDbMText mt;
    mt.setContents(contents);
    mt.setTextHeight(1.0);
    mt.setWidth(unbounded);
    EXPECT_EQ(mt.lines().size(), 1u);
    EXPECT_NEAR(mt.actualWidth(), qs::gi::measureLine(contents, 1.0), 1e-12);
    EXPECT_NEAR(mt.actualHeight(), 1.0, 1e-12);
  }
  AcDbMText wrapped;
  wrapped.setContents(contents);
  wrapped.setTextHeight(1.0);
  wrapped.setWidth(8.0);
  const auto lines = wrapped.lines();
  ASSERT_GT(lines.size(), 2u);
  for (const auto& l : lines) EXPECT_LE(l.width, 8.0);
  EXPECT_NEAR(wrapped.actualHeight(), (lines.size() - 1) * qs::gi::lineSpacing(1.0) + 1.0, 1e-12);
  EXPECT_EQ(wrapped.text(), contents);
  EXPECT_DOUBLE_EQ(wrapped.ascent(), 1.0);
  EXPECT_DOUBLE_EQ(wrapped.descent(), 1.0 / 3.0);
}

TEST(MText, TransformsCarryTheBoxAndExplodeGivesOneTextPerLine) {
  for (const auto& [tname, m] : transforms()) {
    SCOPED_TRACE(tname);
    AcDbMText mt;
    mt.setContents("LIGHTING\\PGROUP 4");
    mt.setTextHeight(1.5);
    mt.setLocation(AcGePoint3d(2, 3, 0));
    mt.setRotation(pi / 9);
    mt.setAttachment(AcDbMText::kMiddleLeft);
    std::vector<AcGePoint3d> expected = boxOf(mt);
    for (AcGePoint3d& p : expected) p.transformBy(m);
    ASSERT_EQ(mt.transformBy(m), Acad::eOk);
    EXPECT_TRUE(sameSet(boxOf(mt), expected, 1e-9));
  }
  AcDbMText mt;
  mt.setContents("A\\PBB");
  mt.setTextHeight(2.0);
  mt.setLocation(AcGePoint3d(0, 10, 0));
  AcDbVoidPtrArray parts;
  ASSERT_EQ(mt.explode(parts), Acad::eOk);
  ASSERT_EQ(parts.length(), 2);
  auto* second = AcDbText::cast(static_cast<AcDbEntity*>(parts[1]));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->textString(), "BB");
  EXPECT_TRUE(near(second->position(), AcGePoint3d(0, 10 - 2.0 - qs::gi::lineSpacing(2.0), 0)));
  EXPECT_NEAR(second->height(), 2.0, 1e-12);
  enttest::freeAll(parts);
}

// A text made in code and the same text read from a drawing file agree on
// the fields a file leaves out: the alignment point of left/baseline text
// and the standard style.
TEST(Text, FieldsAFileLeavesOutMatchTextMadeInCode) {
  AcDbDatabase db;
  AcDbObjectId standard;
  {
    AcDbTextStyleTable* styles = nullptr;
    ASSERT_EQ(db.getTextStyleTable(styles, AcDb::kForRead), Acad::eOk);
    styles->getAt("Standard", standard);
    styles->close();
  }
  AcDbText made;
  made.setPosition(AcGePoint3d(4, 5, 0));
  EXPECT_TRUE(near(made.alignmentPoint(), AcGePoint3d(4, 5, 0)));

  const struct {
    AcDbEntity* entity;
    qs::db::DxfItems items;
  } cases[] = {
      {new AcDbText, {{100, "AcDbEntity"}, {8, "0"}, {100, "AcDbText"}, {10, "4"}, {20, "5"}, {30, "0"},
                      {40, "1"}, {1, "x"}, {100, "AcDbText"}}},
      {new AcDbMText, {{100, "AcDbEntity"}, {8, "0"}, {100, "AcDbMText"}, {10, "4"}, {20, "5"}, {30, "0"},
                       {40, "1"}, {1, "x"}}},
  };
  for (const auto& c : cases) {
    std::unique_ptr<AcDbEntity> owned(c.entity);
    qs::db::DxfItemFiler in(&db, c.items);
    ASSERT_EQ(owned->dxfInFields(&in), Acad::eOk);
    if (auto* t = AcDbText::cast(owned.get())) {
      EXPECT_TRUE(near(t->alignmentPoint(), AcGePoint3d(4, 5, 0)));
      EXPECT_EQ(t->textStyle(), standard);
    } else {
      EXPECT_EQ(AcDbMText::cast(owned.get())->textStyle(), standard);
    }
  }
}
