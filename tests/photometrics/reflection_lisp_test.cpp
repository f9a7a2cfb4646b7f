// qs_elec-doReflectionCalcs and the room lighting summary as the companion
// layer meets them, in a drawing connected to its project: the argument
// forms and refusals, the reported points, the progress calls, and the
// lumen-method figures of rooms (labels and qs_elec-getRoomInfo).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/doc_state.h"
#include "core/lisp_framework.h"
#include "db/project_connection.h"
#include "db_support.h"
#include "host_fixture.h"
#include "photometrics/reflection_lisp.h"
#include "photometrics/room_lighting.h"
#include "rooms/room_lisp.h"

namespace {

using namespace qs::elec;
namespace lisp = qs::lisp;

// Rooms of two types; the fixture types: 1 with two lamp sets, 2 whose
// second lamp count is 0, 3 with all three sets; type 9 has no row.
const char* const kProject =
    "INSERT INTO tblGlobal (sKey, bNumeric, sText) VALUES ('PHOTO_BASEUNIT', 0, 'FOOT'),"
    " ('PHOTO_BASEUNIT-E', 0, 'INCH');"
    "INSERT INTO tblFloor (ixFloor, sDescription, dElevation, dCeilingHeight, dFloorToFloorHeight)"
    " VALUES (1, 'Level 1', 0, 120, 144);"
    "INSERT INTO tblRoomS (ixRoomS, sDescription, dFootCandles, dCeilingReflection, dWallReflection,"
    " dFloorReflection, dDirtDepreciation, dWorkspaceHeight, dLightingPowerDensity, sIlluminanceCategory)"
    " VALUES (4, 'Office', 50, 0.8, 0.5, 0.2, 0.9, 30, 1.1, 'E');"
    "INSERT INTO tblRoomL (ixRoomL, ixRoomS, ixFloor, sNumber, sDescription, dPerimeter, dArea, dWorkspaceHeight,"
    " dFootCandles, dWallReflection, dDirtDepreciation) VALUES"
    " (1, 4, 1, '101', 'Lab', 960, 400, 30, NULL, 0.3, NULL),"
    " (2, 4, 1, '102', NULL, 480, 100, 30, 70, NULL, 0.8),"
    " (3, 99, 1, '103', 'Closet', 240, 25, 30, NULL, NULL, NULL);"
    "INSERT INTO tblLtgS (ixLtgS, dScaleFactor, IES_FILE, KVA1, LUM_LAMP1, LMP_DEPR1, NO_LAMP1,"
    " KVA2, LUM_LAMP2, LMP_DEPR2, NO_LAMP2, KVA3, LUM_LAMP3, LMP_DEPR3, NO_LAMP3) VALUES"
    " (1, 1.0, 'a.ies', 0.06, 3000, 0.9, 2, 0.02, 1000, 0.8, 1, NULL, NULL, NULL, NULL),"
    " (2, 0.95, 'b.ies', 0.04, 2000, 0.85, 2, 0.5, 50000, 1.0, 0, NULL, NULL, NULL, NULL),"
    " (3, 1.0, 'c.ies', 0.01, 100, 1.0, 1, 0.01, 100, 1.0, 1, 0.01, 100, 1.0, 1);"
    "INSERT INTO tblLtgL (ixLtgL, ixLtgS, ixRoomL, bDeleted) VALUES"
    " (1, 1, 1, 0), (2, 1, 1, 0), (3, 2, 1, 0), (4, 2, 1, 1), (5, 3, 3, 0), (6, 1, 2, 0), (7, 9, 1, 0);";

class ReflectionLispTest : public HostSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    dbtest::createProjectFile((dir / "Job qs_elec.qs").string(), kProject);
    doc = open("a.dxf");
    createApplication();
    ASSERT_TRUE(connectProject(*application()->currentDocData(), true));
    takeOutput();
  }
  void TearDown() override {
    destroyApplication();
    HostSession::TearDown();
  }

  std::string evalText(const std::string& source) { return eval(doc, source); }

  lisp::Value call(const std::string& args, int (*impl)(), int* status = nullptr) {
    const lisp::Value list = doc->lispNamespace().evalString("(list " + args + ")", "test");
    return host().runAsCall(
        lisp::vectorFromList(list), [impl] { return guardD(impl); }, status);
  }
  std::string reflections(const std::string& args, int* status = nullptr) {
    return lisp::toPrin1(call(args, doReflectionCalcs, status));
  }

  // Records the progress calls in *calls*.
  void recordProgress() {
    evalText("(setq *calls* nil)");
    evalText("(defun qs_dwm-count-init (m show n) (setq *calls* (cons (list 'init m show n) *calls*)))");
    evalText("(defun qs_dwm-count (p) (setq *calls* (cons p *calls*)))");
  }

  AcApDocument* doc = nullptr;
};

TEST_F(ReflectionLispTest, PointsAboveTheCutInInputOrder) {
  // Units are feet here; the patch's front faces points with y < 0. 9 ft
  // above and 3 ft aside, I cos^3 / h^2 = 81 (108 / sqrt(108^2 + 36^2))^3 / 81.
  const std::string patch = "(list '(0.0 0.0 120.0) 81.0 0.0 '(1.0 0.0))";
  EXPECT_EQ(reflections("T '((0.0 -3.0 12.0) (0.0 3.0 12.0) (0.0 0.0 120.0) (0.0 -1.0 12.0)) (list " + patch + ")"),
            "(((0.0 -3.0 12.0) . 0.853815) ((0.0 -1.0 12.0) . 0.981763))");
  // 1 ft aside: the back gives 0.00088 fc, left out; the front 0.00108,
  // reported.
  EXPECT_EQ(reflections("T '((0.0 1.0 12.0) (0.0 -1.0 12.0)) (list (list '(0.0 0.0 120.0) 0.0729 0.0891 '(-1.0 0.0)))"),
            "(((0.0 -1.0 12.0) . 0.00107994))");
  // Egress reads its own unit option (inches): 3 units aside is 3 inches.
  EXPECT_EQ(reflections("nil '((0.0 -3.0 12.0)) (list " + patch + ")"), "(((0.0 -3.0 12.0) . 0.998844))");
  EXPECT_EQ(reflections("T nil nil"), "nil");
  EXPECT_EQ(reflections("T '((0 0 0)) nil"), "nil");
}

TEST_F(ReflectionLispTest, MalformedArgumentsAreRefused) {
  const char* const cases[] = {
      "\"ROOM\" '((0.0 0.0 0.0)) nil",
      "'(1) '((0.0 0.0 0.0)) nil",
      "T '((0.0 0.0 0.0) \"x\") nil",
      "T '(0.0 0.0 0.0) nil",
      "T '((0.0 0.0 0.0)) (list (list '(0.0 0.0 9.0) 1.0 1.0))",
      "T '((0.0 0.0 0.0)) (list (list '(0.0 0.0 9.0) \"1\" 1.0 '(1.0 0.0)))",
      "T '((0.0 0.0 0.0)) (list (list '(0.0 0.0 9.0) 1.0 1.0 '(1.0 0.0) 5))",
      "T '((0.0 0.0 0.0)) '(1.0)",
      "T '((0.0 0.0 0.0))",
  };
  for (const char* args : cases) {
    SCOPED_TRACE(args);
    int status = -1;
    EXPECT_EQ(reflections(args, &status), "nil");
    EXPECT_EQ(status, RSERR);
  }
  // Integers are numbers like any other.
  int status = -1;
  EXPECT_EQ(reflections("T '((0 0 12)) (list (list '(0 0 120) 81 81 '(1 0)))", &status), "(((0.0 0.0 12.0) . 1.0))");
  EXPECT_EQ(status, RSRSLT);
}

TEST_F(ReflectionLispTest, ProgressThroughTheCompanionsCounter) {
  recordProgress();
  // 7 patches: percentages j * 100 / 7 + 1 for j = 0 .. 6, then the count.
  std::string patches = "(list";
  for (int i = 0; i < 7; ++i) patches += " (list '(0.0 0.0 120.0) 1.0 1.0 '(1.0 0.0))";
  patches += ")";
  reflections("T '((0.0 0.0 12.0)) " + patches);
  EXPECT_EQ(evalText("(reverse *calls*)"),
            "((INIT \"Calculating reflections (To improve calculation speed, set reflection to \\\"No "
            "Reflection\\\")\" T 7) 1 15 29 43 58 72 86 7)");
  // 250 patches: each percentage once.
  evalText("(setq *calls* nil)");
  reflections("T '((0.0 0.0 12.0)) (progn (setq l nil) (repeat 250 (setq l (cons (list '(0.0 0.0 120.0) 0.0 0.0 "
              "'(1.0 0.0)) l))) l)");
  EXPECT_EQ(evalText("(length *calls*)"), "102");
  EXPECT_EQ(evalText("(cadr *calls*)"), "100");
  EXPECT_EQ(evalText("(car *calls*)"), "250");
  // No patches: the counter is set up and ended.
  evalText("(setq *calls* nil)");
  reflections("T '((0.0 0.0 12.0)) nil");
  EXPECT_EQ(evalText("(length *calls*)"), "2");
}

// --- the room lighting summary -----------------------------------------------------

class RoomLightingTest : public ReflectionLispTest {
 protected:
  void SetUp() override {
    ReflectionLispTest::SetUp();
    evalText("(setq *asked* nil)");
  }
  // The companion answers the coefficient with ANSWER (a LISP form over
  // the arguments), keeping what it was asked in *asked*.
  void companionCU(const std::string& answer) {
    evalText("(defun room-elec-calculateCU (file rcr wall ceiling floor lumens) (setq *asked* (cons (list file rcr "
             "wall ceiling floor lumens) *asked*)) " +
             answer + ")");
  }
  RoomLightingSummary summary(std::int32_t room, bool* loaded = nullptr) {
    RoomLightingSummary s;
    const bool ok = s.load(*currentElecProject(), room);
    if (loaded != nullptr) *loaded = ok;
    return s;
  }
};

TEST_F(RoomLightingTest, SumsTheLampSetsOfEachFixtureType) {
  companionCU("(if (= file \"a.ies\") 0.6 0.5)");
  bool loaded = false;
  const RoomLightingSummary s = summary(1, &loaded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(s.number, "101");
  EXPECT_EQ(s.type, "Lab");
  EXPECT_EQ(s.footCandlesDesired, 50.0);  // the type's
  EXPECT_NEAR(s.roomCavityRatio, 2.5 * (120 - 30) * 960 / (400 * 144.0), 1e-12);
  EXPECT_EQ(s.area, 400.0);
  EXPECT_EQ(s.lpdAllowed, 1.1);
  EXPECT_EQ(s.illuminanceCategory, "E");
  // Type 1, two fixtures: 2 x 3000 and 1 x 1000 lumens each; type 2, one
  // fixture (the deleted one does not count), its second set has no lamps.
  const double lamp1 = 2 * (2 * 3000.0 + 1000.0);
  const double lamp2 = 2 * 2000.0;
  EXPECT_DOUBLE_EQ(s.lampLumens, lamp1 + lamp2);
  const double dirt = 0.9;  // the type's
  EXPECT_DOUBLE_EQ(s.deliveredLumens,
                   2 * 6000.0 * 0.6 * 0.9 * dirt + 2 * 1000.0 * 0.6 * 0.8 * dirt + lamp2 * 0.5 * 0.85 * 0.95 * dirt);
  EXPECT_DOUBLE_EQ(s.watts, 2 * 60.0 + 2 * 20.0 + 40.0);
  EXPECT_DOUBLE_EQ(s.footCandlesActual(), s.deliveredLumens / 400.0);
  EXPECT_DOUBLE_EQ(s.coefficientOfUtilization(), s.deliveredLumens / s.lampLumens);
  EXPECT_DOUBLE_EQ(s.lpdActual(), s.watts / 400.0);
  // The companion was asked once per type, with the room's wall reflectance
  // and the type's ceiling and floor.
  EXPECT_EQ(evalText("(vl-sort (mapcar 'car *asked*) '<)"), "(\"a.ies\" \"b.ies\")");
  EXPECT_EQ(evalText("(cddr (assoc \"a.ies\" *asked*))"), "(0.3 0.8 0.2 3000.0)");
}

TEST_F(RoomLightingTest, CoefficientFallsBackToSevenTenths) {
  const char* const answers[] = {"nil", "\"0.6\"", "(/ 1 0)", "'(0.6)"};
  for (const char* answer : answers) {
    SCOPED_TRACE(answer);
    companionCU(answer);
    const RoomLightingSummary s = summary(2);
    EXPECT_DOUBLE_EQ(s.deliveredLumens, (6000.0 * 0.9 + 1000.0 * 0.8) * 0.7 * 0.8);
  }
  evalText("(setq room-elec-calculateCU nil)");
  EXPECT_DOUBLE_EQ(summary(2).coefficientOfUtilization(), 0.7 * (6000.0 * 0.9 + 1000.0 * 0.8) * 0.8 / 7000.0);
}

TEST_F(RoomLightingTest, RoomsWithoutFixturesOrTypeAndMissingRooms) {
  companionCU("0.5");
  // Room 103's type row is missing: no allowed density, no category; its
  // one fixture sums all three sets.
  RoomLightingSummary s = summary(3);
  EXPECT_EQ(s.lpdAllowed, 0.0);
  EXPECT_EQ(s.illuminanceCategory, "");
  EXPECT_EQ(s.footCandlesDesired, 0.0);
  EXPECT_DOUBLE_EQ(s.lampLumens, 300.0);
  EXPECT_DOUBLE_EQ(s.watts, 30.0);
  // Without fixtures: zeros everywhere, and the summary holds.
  long done = 0;
  ASSERT_EQ(currentElecProject()->database()->Execute("UPDATE tblLtgL SET bDeleted = 1", done), qs::com::S_OK);
  bool loaded = false;
  s = summary(1, &loaded);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(s.watts, 0.0);
  EXPECT_EQ(s.lampLumens, 0.0);
  EXPECT_EQ(s.coefficientOfUtilization(), 0.0);
  EXPECT_EQ(s.footCandlesActual(), 0.0);
  EXPECT_EQ(evalText("*asked*"), "((\"c.ies\" 15.0 0.0 0.0 0.0 100.0))");
  summary(77, &loaded);
  EXPECT_FALSE(loaded);
}

TEST_F(RoomLightingTest, GetRoomInfoAnswersTheSummary) {
  companionCU("0.6");
  const std::string info = lisp::toPrin1(call("2", getRoomInfo));
  EXPECT_EQ(info,
            "((\"ROOM NUMBER\" . \"102\") (\"ROOM NAME\" . \"Office\") (\"AREA\" . 100.0) (\"FC DESIRED\" . 70.0) "
            "(\"FC ACTUAL\" . 29.76) (\"RCR\" . 7.5) (\"WATTS\" . 80.0) (\"WATTS/SF\" . 0.8) (\"CU\" . 0.425143))");
  EXPECT_EQ(lisp::toPrin1(call("77", getRoomInfo)), "nil");
}

}  // namespace
