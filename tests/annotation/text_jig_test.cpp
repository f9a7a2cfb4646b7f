// The text jig driven by typed answers: the raised cursor, snapping to a
// path with the attachment flipped toward the line, upright text, the Snap
// keyword and cancelling.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "annotation/leader.h"
#include "annotation/text_jig.h"
#include "annotation_fixture.h"
#include "gi/render.h"

namespace {

constexpr double kHeight = 2.0;

class TextJigTest : public AnnotationSession {
 protected:
  // What the jig adds to the cursor's Y: the text's ascent over its height.
  double raise() {
    AcDbMText probe;
    probe.setContents("Label");
    probe.setTextHeight(kHeight);
    return probe.ascent() - probe.textHeight();
  }

  // Queues the cursor position that puts the raised point at p.
  void cursorFor(const AcGePoint3d& p) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.17g,%.17g", p.x, p.y - raise());
    answers({buf});
  }

  bool place(TextJig& jig, int attachment, AcEdJig::DragStatus& status, const std::string& prompt = "") {
    return jig.placeText(prompt, "", "Label", AcDbObjectId::kNull, kHeight, AcDbObjectId::kNull, attachment, status);
  }
};

TEST_F(TextJigTest, WithoutPathTheTextFollowsTheRaisedCursor) {
  TextJig jig;
  answers({"30,40"});
  AcEdJig::DragStatus status = AcEdJig::kCancel;
  ASSERT_TRUE(place(jig, AcDbMText::kMiddleRight, status));
  EXPECT_EQ(status, AcEdJig::kNormal);
  ASSERT_NE(jig.text(), nullptr);
  EXPECT_TRUE(jig.text()->location().isEqualTo({30, 40 + raise(), 0}));
  EXPECT_EQ(jig.text()->attachment(), AcDbMText::kMiddleRight);
  EXPECT_FALSE(jig.snapped());
  EXPECT_GT(jig.actualWidth(), 0.0);
  EXPECT_NE(takeOutput().find("\nSpecify text insertion point: "), std::string::npos);
}

TEST_F(TextJigTest, SnapsBesideTheNearestSegmentFacingIt) {
  const std::vector<AcGePoint3d> rightward{{0, 0, 0}, {100, 0, 0}};
  const std::vector<AcGePoint3d> leftward{{100, 0, 0}, {0, 0, 0}};
  const std::vector<AcGePoint3d> corner{{0, 0, 0}, {100, 0, 0}, {100, 50, 0}};
  const struct {
    const char* what;
    const std::vector<AcGePoint3d>* path;
    bool centre;
    int attachment;
    AcGePoint3d p;  // the raised cursor
    bool snapped;
    AcGePoint3d location;
    int attachmentAfter;
    double rotation;
  } cases[] = {
      {"above the line", &rightward, false, 1, {50, 3, 0}, true, {50, 1, 0}, 7, 0.0},
      {"below the line", &rightward, false, 1, {50, -3, 0}, true, {50, -1, 0}, 1, 0.0},
      {"bottom attachment below", &rightward, false, 9, {50, -3, 0}, true, {50, -1, 0}, 3, 0.0},
      {"centred on the line", &rightward, true, 1, {50, 3, 0}, true, {50, 0, 0}, 4, 0.0},
      {"out of reach", &rightward, false, 1, {50, 4, 0}, false, {50, 4, 0}, 1, 0.0},
      {"reversed segment reads upright", &leftward, false, 1, {50, 3, 0}, true, {50, 1, 0}, 7, 2 * M_PI},
      {"on one segment near another", &corner, false, 1, {98, 0, 0}, true, {98, 0, 0}, 1, 0.0},
      {"nearer the upright segment", &corner, false, 1, {102, 30, 0}, true, {101, 30, 0}, 1, M_PI / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TextJig jig;
    jig.setSnapPath(c.path, c.centre, "\nLabel point [Snap] (on): ", "\nLabel point [Snap] (off): ");
    cursorFor(c.p);
    AcEdJig::DragStatus status = AcEdJig::kCancel;
    ASSERT_TRUE(place(jig, c.attachment, status));
    ASSERT_EQ(status, AcEdJig::kNormal);
    const AcDbMText* text = jig.text();
    EXPECT_EQ(jig.snapped(), c.snapped);
    EXPECT_TRUE(text->location().isEqualTo(c.location)) << text->location().x << "," << text->location().y;
    EXPECT_EQ(text->attachment(), c.attachmentAfter);
    EXPECT_NEAR(std::cos(text->rotation()), std::cos(c.rotation), 1e-9);
    EXPECT_NEAR(std::sin(text->rotation()), std::sin(c.rotation), 1e-9);
  }
}

TEST_F(TextJigTest, SnapKeywordTogglesSnappingAndItsPrompt) {
  const std::vector<AcGePoint3d> path{{0, 0, 0}, {100, 0, 0}};
  const char* on = "\nLabel point [Snap] (on): ";
  const char* off = "\nLabel point [Snap] (off): ";
  const struct {
    std::vector<std::string> keywords;
    bool snapped;
    std::vector<const char*> prompts;
  } cases[] = {
      {{}, true, {on}},
      {{"Snap"}, false, {on, off}},
      {{"S", "snap"}, true, {on, off, on}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keywords.size());
    TextJig jig;
    jig.setSnapPath(&path, false, on, off);
    answers(c.keywords);
    cursorFor({50, 3, 0});
    takeOutput();
    AcEdJig::DragStatus status = AcEdJig::kCancel;
    ASSERT_TRUE(jig.placeText("\nIgnored: ", "Other", "Label", AcDbObjectId::kNull, kHeight, AcDbObjectId::kNull, 1,
                              status));
    EXPECT_EQ(status, AcEdJig::kNormal);
    EXPECT_EQ(jig.snapped(), c.snapped);
    EXPECT_EQ(jig.snappingOn(), c.snapped);
    const std::string out = takeOutput();
    EXPECT_EQ(out.find("Ignored"), std::string::npos);
    size_t at = 0;
    for (const char* prompt : c.prompts) {
      at = out.find(prompt, at);
      ASSERT_NE(at, std::string::npos) << out;
      ++at;
    }
    EXPECT_TRUE(out.find(on, at) == std::string::npos && out.find(off, at) == std::string::npos) << out;
  }
}

TEST_F(TextJigTest, CallersKeywordsAndEnterEndTheDrag) {
  TextJig jig;
  answers({"Other"});
  AcEdJig::DragStatus status = AcEdJig::kCancel;
  ASSERT_TRUE(jig.placeText("\nPoint: ", "Other", "Label", AcDbObjectId::kNull, kHeight, AcDbObjectId::kNull, 1,
                            status));
  EXPECT_EQ(status, AcEdJig::kKW1);
  answers({""});
  ASSERT_TRUE(jig.placeText("\nPoint: ", "Other", "Label", AcDbObjectId::kNull, kHeight, AcDbObjectId::kNull, 1,
                            status));
  EXPECT_EQ(status, AcEdJig::kNull);
}

TEST_F(TextJigTest, CancelDeletesTheText) {
  TextJig jig;
  answers({"ESC"});
  AcEdJig::DragStatus status = AcEdJig::kNormal;
  EXPECT_FALSE(place(jig, 1, status));
  EXPECT_EQ(status, AcEdJig::kCancel);
  EXPECT_EQ(jig.text(), nullptr);
}

TEST_F(TextJigTest, BaseModesPlaceAndTurnTheText) {
  TextJig from;
  answers({"20,5"});
  AcEdJig::DragStatus status = AcEdJig::kCancel;
  ASSERT_TRUE(from.placeTextFromBase("\nNext: ", "", "Label", AcDbObjectId::kNull, kHeight, AcDbObjectId::kNull, 3,
                                     {0, 0, 0}, M_PI / 6, 40.0, status));
  EXPECT_TRUE(from.text()->location().isEqualTo({20, 5 + raise(), 0}));
  EXPECT_NEAR(from.text()->rotation(), M_PI / 6, 1e-12);
  EXPECT_DOUBLE_EQ(from.text()->width(), 40.0);
  EXPECT_EQ(from.text()->attachment(), 3);

  TextJig turn;
  answers({"30"});
  ASSERT_TRUE(turn.rotateTextAboutBase("\nAngle: ", "", "Label", AcDbObjectId::kNull, kHeight, AcDbObjectId::kNull, 5,
                                       {7, 8, 0}, -1.0, status));
  EXPECT_EQ(status, AcEdJig::kNormal);
  EXPECT_TRUE(turn.text()->location().isEqualTo({7, 8, 0}));
  ASSERT_EQ(turn.entity(), turn.text());
  EXPECT_NEAR(turn.text()->rotation(), M_PI / 6, 1e-12);
  EXPECT_EQ(turn.text()->attachment(), 5);
}

// Leaders with each arrowhead and texts snapped along a feeder, drawn to
// /tmp/leaders.png to look at.
TEST_F(TextJigTest, RendersLeadersAndSnappedTexts) {
  const char* arrows[] = {"_CLOSEDFILLED", "_CLOSED", "_OPEN", "_DOT", "_OBLIQUE", "_ARCHTICK"};
  for (int i = 0; i < 6; ++i) {
    QSLeader leader;
    ASSERT_TRUE(leader.setArrowBlock(arrows[i])) << arrows[i];
    leader.setArrowSize(3.0);
    const double x = 30.0 * i;
    leader.setPoints({x, 60, 0}, {x + 10, 45, 0}, {x + 22, 45 - 3.0 * i, 0});
    AcDbObjectIdArray ids;
    ASSERT_EQ(leader.explodeToEntities(ids), Acad::eOk);

    TextJig label;
    answers({std::to_string(x) + ",62"});
    AcEdJig::DragStatus status = AcEdJig::kCancel;
    ASSERT_TRUE(label.placeText("", "", arrows[i], AcDbObjectId::kNull, kHeight, AcDbObjectId::kNull, 7, status));
    ASSERT_FALSE(label.append().isNull());
  }
  const std::vector<AcGePoint3d> feeder{{0, 0, 0}, {80, 0, 0}, {80, -40, 0}, {0, -40, 0}};
  AcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(acdbOpenObject(space, db()->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  for (size_t i = 1; i < feeder.size(); ++i) {
    auto* seg = new AcDbLine(feeder[i - 1], feeder[i]);
    seg->setDatabaseDefaults(db());
    ASSERT_EQ(space->appendAcDbEntity(seg), Acad::eOk);
    seg->close();
  }
  space->close();
  const AcGePoint3d cursors[] = {{40, 3, 0}, {40, -3, 0}, {83, -20, 0}, {40, -43, 0}, {40, -37, 0}};
  for (const AcGePoint3d& c : cursors) {
    TextJig label;
    label.setSnapPath(&feeder, false, "\nLabel: ", "\nLabel (no snap): ");
    cursorFor(c);
    AcEdJig::DragStatus status = AcEdJig::kCancel;
    ASSERT_TRUE(label.placeText("", "", "FEEDER A", AcDbObjectId::kNull, kHeight, AcDbObjectId::kNull, 2, status));
    ASSERT_TRUE(label.snapped());
    ASSERT_FALSE(label.append().isNull());
  }
  const std::string png = "/tmp/leaders.png";
  EXPECT_EQ(qs::gi::renderModelSpace(*db(), png), "");
  EXPECT_GT(std::filesystem::file_size(png), 0u);
}

}  // namespace
