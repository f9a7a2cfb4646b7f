// Jigs: the test plug-in's polyline jig driven by answers (Enter ends it,
// Esc leaves nothing behind, keywords reach the sampler), and the acquire
// calls of a jig written here.
#include <cstdio>

#include "db/entities.h"
#include "ed/jig.h"
#include "input_fixture.h"

namespace {

class JigSession : public InputSession {
 protected:
  void SetUp() override {
    InputSession::SetUp();
    std::string error;
    ASSERT_TRUE(host().loadModule(pluginPath("qs_test_jig.arx"), error)) << error;
  }

  size_t modelSpaceCount() {
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, doc->database()->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return 0;
    const size_t n = ms->entityIds().size();
    ms->close();
    return n;
  }

  // The vertices of a polyline as "x,y x,y ...", with "closed" when closed.
  std::string vertices(const qs::lisp::Value& ename) {
    if (!qs::lisp::is(ename, qs::lisp::Kind::Ename)) return "no entity";
    AcDbObjectId id;
    if (acdbGetObjectId(id, qs::lisp::as<qs::lisp::Ename>(ename).words) != Acad::eOk) return "bad name";
    AcDbPolyline* pl = nullptr;
    if (acdbOpenObject(pl, id, AcDb::kForRead) != Acad::eOk) return "not a polyline";
    std::string out;
    for (unsigned i = 0; i < pl->numVerts(); ++i) {
      AcGePoint2d p;
      pl->getPointAt(i, p);
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s%g,%g", out.empty() ? "" : " ", p.x, p.y);
      out += buf;
    }
    if (pl->isClosed()) out += " closed";
    pl->close();
    return out;
  }
};

TEST_F(JigSession, PolylineJigFollowsTheAnswers) {
  const struct {
    const char* name;
    std::vector<std::string> answers;
    bool ortho;
    const char* outcome;
    const char* statuses;
    const char* vertices;  // "" when nothing is appended
    const char* printed;
  } cases[] = {
      {"enter ends", {"0,0", "10,0", "10,10", ""}, false, "done", "(0 0 0 -1)", "0,0 10,0 10,10",
       "\nFirst vertex: 0,0\nNext vertex [Close/Undo]: 10,0"},
      {"escape cancels", {"0,0", "10,0", "ESC"}, false, "cancelled", "(0 0 -4)", "", "*Cancel*"},
      {"no answers left cancels", {"0,0"}, false, "cancelled", "(0 -4)", "", "no input left"},
      {"keywords reach the sampler", {"0,0", "10,0", "u", "5,5", "c"}, false, "closed", "(0 0 2 0 1)",
       "0,0 5,5 closed", ""},
      {"the same point again", {"0,0", "0,0", "5,0", ""}, false, "done", "(0 -6 0 -1)", "0,0 5,0", ""},
      {"refused answers are asked again", {"0,0", "abc", "5,0", ""}, false, "done", "(0 0 -1)", "0,0 5,0",
       "\nNext vertex [Close/Undo]: abc\nPoint or option keyword required.\nNext vertex [Close/Undo]: 5,0"},
      {"relative points", {"1,1", "@4,0", "@0,3", ""}, false, "done", "(0 0 0 -1)", "1,1 5,1 5,4", ""},
      {"ortho mode squares picks", {"0,0", "10,1", "9,20", ""}, true, "done", "(0 0 0 -1)", "0,0 10,0 10,20", ""},
      {"too few vertices", {"0,0", ""}, false, "too-few", "(0 -1)", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host().sysvars().set("ORTHOMODE", qs::lisp::makeInt(c.ortho ? 1 : 0));
    const size_t before = modelSpaceCount();
    answers(c.answers);
    takeOutput();
    const qs::lisp::Value r = doc->lispNamespace().evalString("(jig-pline)");
    const std::string out = takeOutput();
    const std::vector<qs::lisp::Value> parts = qs::lisp::vectorFromList(r);
    ASSERT_EQ(parts.size(), 3u) << qs::lisp::toPrin1(r);
    EXPECT_EQ(qs::lisp::toPrinc(parts[0]), c.outcome);
    EXPECT_EQ(qs::lisp::toPrin1(parts[2]), c.statuses);
    if (*c.vertices == '\0') {
      EXPECT_TRUE(qs::lisp::isNil(parts[1]));
      EXPECT_EQ(modelSpaceCount(), before) << "model space unchanged";
    } else {
      EXPECT_EQ(vertices(parts[1]), c.vertices);
      EXPECT_EQ(modelSpaceCount(), before + 1);
    }
    EXPECT_NE(out.find(c.printed), std::string::npos) << out;
    EXPECT_EQ(qs::ed::inputSource().pending(), 0u);
  }
}

// A jig that asks for whatever the test wants, with a circle as its entity.
class AskingJig : public AcEdJig {
 public:
  enum class Ask { Point, PointFromBase, Angle, AngleFromBase, Dist, DistFromBase };
  explicit AskingJig(Ask a) : ask_(a), circle_(new AcDbCircle({0, 0, 0}, AcGeVector3d::kZAxis, 1.0)) {}
  ~AskingJig() override {
    if (circle_->objectId().isNull()) delete circle_;
  }
  DragStatus sampler() override {
    const AcGePoint3d base(1, 1, 0);
    switch (ask_) {
      case Ask::Point: return acquirePoint(point);
      case Ask::PointFromBase: return acquirePoint(point, base);
      case Ask::Angle: return acquireAngle(value);
      case Ask::AngleFromBase: return acquireAngle(value, base);
      case Ask::Dist: return acquireDist(value);
      case Ask::DistFromBase: return acquireDist(value, base);
    }
    return kCancel;
  }
  bool update() override {
    ++updates;
    if (ask_ == Ask::Dist || ask_ == Ask::DistFromBase) circle_->setRadius(value);
    return true;
  }
  AcDbEntity* entity() const override { return circle_; }

  AcGePoint3d point;
  double value = 0.0;
  int updates = 0;

 private:
  Ask ask_;
  AcDbCircle* circle_;
};

TEST_F(JigSession, AcquireCallsAndControls) {
  using Ask = AskingJig::Ask;
  const struct {
    const char* name;
    Ask ask;
    int controls;
    const char* keywords;
    std::vector<std::string> answers;
    int status;
    double value;  // the value, or the point's x then y below
    double y;
    const char* other;  // what acedGetInput gives after kKW/kOther
  } cases[] = {
      {"point", Ask::Point, 0, "", {"2,3"}, AcEdJig::kNormal, 2, 3, ""},
      {"enter asked again", Ask::Point, 0, "", {"", "2,3"}, AcEdJig::kNormal, 2, 3, ""},
      {"enter accepted", Ask::Point, AcEdJig::kNullResponseAccepted, "", {""}, AcEdJig::kNull, 0, 0, ""},
      {"third keyword", Ask::Point, 0, "Arc Line Width", {"w"}, AcEdJig::kKW3, 0, 0, "Width"},
      {"other text", Ask::Point, AcEdJig::kAcceptOtherInputString, "", {"hello"}, AcEdJig::kOther, 0, 0, "hello"},
      {"ortho ignored without the control", Ask::PointFromBase, 0, "", {"5,2"}, AcEdJig::kNormal, 5, 2, ""},
      {"ortho", Ask::PointFromBase, AcEdJig::kGovernedByOrthoMode, "", {"5,2"}, AcEdJig::kNormal, 5, 1, ""},
      {"no ortho wins", Ask::PointFromBase, AcEdJig::kGovernedByOrthoMode | AcEdJig::kNoOrthoMode, "", {"5,2"},
       AcEdJig::kNormal, 5, 2, ""},
      {"angle typed", Ask::Angle, 0, "", {"90"}, AcEdJig::kNormal, 1.5707963267948966, 0, ""},
      {"angle from base", Ask::AngleFromBase, 0, "", {"1,0"}, AcEdJig::kNormal, 4.71238898038469, 0, ""},
      {"distance from base", Ask::DistFromBase, 0, "", {"4,5"}, AcEdJig::kNormal, 5, 0, ""},
      {"distance no zero", Ask::Dist, AcEdJig::kNoZeroResponseAccepted, "", {"0", "2"}, AcEdJig::kNormal, 2, 0, ""},
      {"distance no negative", Ask::Dist, AcEdJig::kNoNegativeResponseAccepted, "", {"-2", "x", "3"},
       AcEdJig::kNormal, 3, 0, ""},
      {"escape", Ask::Dist, 0, "", {"Esc"}, AcEdJig::kCancel, 0, 0, ""},
  };
  host().sysvars().set("ORTHOMODE", qs::lisp::makeInt(1));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AskingJig jig(c.ask);
    jig.setDispPrompt("\nDrag: ");
    jig.setKeywordList(c.keywords);
    jig.setUserInputControls(static_cast<AcEdJig::UserInputControls>(c.controls));
    answers(c.answers);
    const AcEdJig::DragStatus st = jig.drag();
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(jig.updates, st == AcEdJig::kNormal ? 1 : 0) << "update() follows kNormal only";
    if (st == AcEdJig::kNormal && (c.ask == Ask::Point || c.ask == Ask::PointFromBase)) {
      EXPECT_DOUBLE_EQ(jig.point.x, c.value);
      EXPECT_DOUBLE_EQ(jig.point.y, c.y);
    } else if (st == AcEdJig::kNormal) {
      EXPECT_NEAR(jig.value, c.value, 1e-12);
    }
    if (*c.other != '\0') {
      char text[32];
      acedGetInput(text, sizeof text);
      EXPECT_STREQ(text, c.other);
    }
    EXPECT_EQ(qs::ed::inputSource().pending(), 0u);
  }
}

TEST_F(JigSession, AppendPutsTheEntityInModelSpaceAndPointsAreWorldPoints) {
  ASSERT_EQ(eval(doc, "(ucs-set '(100 0 0) '(1 0 0) '(0 1 0))"), "T");
  AskingJig jig(AskingJig::Ask::Dist);
  answers({"2,3"});
  AskingJig pointJig(AskingJig::Ask::Point);
  ASSERT_EQ(pointJig.drag(), AcEdJig::kNormal);
  EXPECT_DOUBLE_EQ(pointJig.point.x, 102.0) << "typed in the UCS, given in world terms";
  answers({"4"});
  ASSERT_EQ(jig.drag(), AcEdJig::kNormal);
  const size_t before = modelSpaceCount();
  const AcDbObjectId id = jig.append();
  ASSERT_FALSE(id.isNull());
  EXPECT_EQ(modelSpaceCount(), before + 1);
  AcDbCircle* circle = nullptr;
  ASSERT_EQ(acdbOpenObject(circle, id, AcDb::kForRead), Acad::eOk);
  EXPECT_DOUBLE_EQ(circle->radius(), 4.0);
  circle->close();
  EXPECT_EQ(jig.append(), id) << "appending twice gives the same entity";
}

}  // namespace
