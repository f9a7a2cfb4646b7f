// qs_elec-doPointbyPointCalcs as the companion layer calls it, in a drawing
// connected to its project: the argument forms the host delivers, the
// refusals, the unit options and the obstructions drawn in the drawing.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/doc_state.h"
#include "core/drawing_utils.h"
#include "core/lisp_framework.h"
#include "db/entity_polyline.h"
#include "db/entity_polyline2d.h"
#include "db/project_connection.h"
#include "db_support.h"
#include "host_fixture.h"
#include "photometrics/pbp_lisp.h"

namespace {

using namespace qs::elec;
namespace lisp = qs::lisp;

// The arguments of one call as LISP source, an isotropic 1000 cd luminaire
// 10 feet above the origin unless changed.
struct Request {
  std::string kind = "\"ROOM\"";
  std::string position = "'(0.0 0.0 120.0)";
  std::string rotation = "0.0";
  std::string tilts = "0.0 0.0";
  std::string scaling = "1.0 1.0 0.0 0.0 0.0 0.0";
  std::string useCeilings = "nil";
  std::string addPi = "nil";
  std::string points = "'((0.0 0.0 0.0))";
  std::string type = "1";
  std::string multiplier = "1.0";
  std::string counts = "5 1";
  std::string vertical = "'(0.0 45.0 90.0 135.0 180.0)";
  std::string horizontal = "'(0.0)";
  std::string candela = "'(1000.0 1000.0 1000.0 1000.0 1000.0)";

  std::string text() const {
    return kind + " \"name\" " + position + " " + rotation + " " + tilts + " " + scaling + " \"unused\" " +
           useCeilings + " " + addPi + " " + points + " " + type + " " + multiplier + " " + counts + " " + vertical +
           " " + horizontal + " " + candela;
  }
};

struct Lit {
  std::array<double, 3> point;
  double fc;
};

class PointByPointLispTest : public HostSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    dbtest::createProjectFile((dir / "Job qs_elec.qs").string(),
                              "INSERT INTO tblGlobal (sKey, bNumeric, sText) VALUES"
                              " ('PHOTO_BASEUNIT', 0, 'INCH'), ('PHOTO_BASEUNIT-E', 0, 'FOOT')");
    doc = open("a.dxf");
    createApplication();
    ASSERT_TRUE(connectProject(*application()->currentDocData(), true));
    takeOutput();
  }
  void TearDown() override {
    destroyApplication();
    HostSession::TearDown();
  }

  lisp::Value call(const Request& r, int* status = nullptr) {
    const lisp::Value args = doc->lispNamespace().evalString("(list " + r.text() + ")", "test");
    return host().runAsCall(
        lisp::vectorFromList(args), [] { return guardD(doPointbyPointCalcs); }, status);
  }

  // The (point . foot-candles) pairs of a result.
  std::vector<Lit> lit(const Request& r) {
    std::vector<Lit> out;
    for (const lisp::Value& pair : lisp::vectorFromList(call(r))) {
      const auto& cell = lisp::as<lisp::Cons>(pair);
      const std::vector<lisp::Value> p = lisp::vectorFromList(cell.car);
      EXPECT_EQ(p.size(), 3u);
      out.push_back(
          {{lisp::as<lisp::Real>(p[0]).value, lisp::as<lisp::Real>(p[1]).value, lisp::as<lisp::Real>(p[2]).value},
           lisp::as<lisp::Real>(cell.cdr).value});
    }
    return out;
  }
  double fc(const Request& r) {
    const std::vector<Lit> l = lit(r);
    return l.size() == 1 ? l[0].fc : -1.0;
  }

  void setOption(const std::string& key, const std::string& value) {
    long done = 0;
    ASSERT_EQ(application()->currentDocData()->project()->database()->Execute(
                  "UPDATE tblGlobal SET sText = '" + value + "' WHERE sKey = '" + key + "'", done),
              qs::com::S_OK);
  }

  // An old-style polyline in model space with the extended data (a chain
  // of "QUILLON" pairs, consumed).
  AcDbObjectId addObstruction(const std::vector<std::array<double, 2>>& outline, resbuf* xdata,
                              bool lightweight = false) {
    AcDbEntity* entity = nullptr;
    if (lightweight) {
      auto* p = new AcDbPolyline;
      for (unsigned i = 0; i < outline.size(); ++i) p->addVertexAt(i, AcGePoint2d(outline[i][0], outline[i][1]));
      p->setClosed(true);
      entity = p;
    } else {
      AcGePoint3dArray vertices;
      for (const auto& v : outline) vertices.append(AcGePoint3d(v[0], v[1], 0.0));
      entity = new AcDb2dPolyline(AcDb::k2dSimplePoly, vertices, 0.0, true);
    }
    EXPECT_EQ(entity->setXData(xdata), Acad::eOk);
    acutRelRb(xdata);
    AcDbObjectId id;
    EXPECT_TRUE(appendToModelSpaceAndClose(entity, id));
    return id;
  }
  static void erase(AcDbObjectId id) {
    AcDbEntity* entity = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(entity, id, AcDb::kForWrite), Acad::eOk);
    entity->erase();
    entity->close();
  }

  AcApDocument* doc = nullptr;
};

constexpr double kBelow = 10.0;               // 1000 cd straight down from 10 ft
constexpr double kAt45 = 3.5355339059327373;  // the same 10 ft away

TEST_F(PointByPointLispTest, OnePairPerPointInOrderAndOtherElementsSkipped) {
  Request r;
  r.points = "(list '(0.0 0.0 0.0) \"text\" '(120.0 0.0 0.0) nil '(0 120 0) '((1 2) 3) 5 '(0.0 -120.0))";
  const std::vector<Lit> result = lit(r);
  ASSERT_EQ(result.size(), 4u);
  const std::array<double, 3> points[] = {{0, 0, 0}, {120, 0, 0}, {0, 120, 0}, {0, -120, 0}};
  const double values[] = {kBelow, kAt45, kAt45, kAt45};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(result[i].point, points[i]) << i;
    EXPECT_NEAR(result[i].fc, values[i], 1e-12) << i;
  }
  r.points = "nil";
  EXPECT_EQ(lisp::toPrin1(call(r)), "nil");
  EXPECT_EQ(takeOutput(), "");
}

TEST_F(PointByPointLispTest, CountsOfTwoOrThreeArriveAsOnePoint) {
  // The host turns a list of two or three reals into a point; lists of
  // integers stay lists. Every form reads as the same table.
  const struct {
    const char* counts;
    const char* vertical;
    const char* candela;
  } cases[] = {
      {"2 1", "'(0.0 180.0)", "'(1000.0 1000.0)"},
      {"3 1", "'(0.0 90.0 180.0)", "'(1000.0 1000.0 1000.0)"},
      {"2 1", "'(0 180)", "'(1000 1000)"},
      {"3 1", "(list 0 90.0 180)", "'(1000.0 1000 1000.0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vertical);
    Request r;
    r.counts = c.counts;
    r.vertical = c.vertical;
    r.candela = c.candela;
    r.points = "'((0.0 0.0 0.0) (120.0 0.0 0.0))";
    const std::vector<Lit> result = lit(r);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_NEAR(result[0].fc, kBelow, 1e-12);
    EXPECT_NEAR(result[1].fc, kAt45, 1e-12);
  }
  // Horizontal angles alike: three of them, quadrant symmetric.
  Request r;
  r.counts = "2 3";
  r.vertical = "'(0.0 180.0)";
  r.horizontal = "'(0.0 45.0 90.0)";
  r.candela = "'(1000.0 1000.0 1000.0 1000.0 1000.0 1000.0)";
  EXPECT_NEAR(fc(r), kBelow, 1e-12);
}

TEST_F(PointByPointLispTest, MalformedArgumentsAreRefused) {
  const auto with = [](auto change) {
    Request r;
    change(r);
    return r;
  };
  const std::pair<const char*, Request> cases[] = {
      {"a short candela list", with([](Request& r) { r.candela = "'(1000.0 1000.0 1000.0 1000.0)"; })},
      {"a long candela list", with([](Request& r) { r.candela = "'(1000.0 1000.0 1000.0 1000.0 1000.0 1.0)"; })},
      {"a point for three candela values", with([](Request& r) {
         r.counts = "3 1";
         r.vertical = "'(0.0 90.0 180.0)";
         r.candela = "'(1000.0 1000.0)";
       })},
      {"a count of 2 for three angles", with([](Request& r) {
         r.counts = "2 1";
         r.vertical = "'(0.0 90.0 180.0)";
         r.candela = "'(1000.0 1000.0)";
       })},
      {"a count of 6 for five angles", with([](Request& r) { r.counts = "6 1"; })},
      {"a count of 0", with([](Request& r) {
         r.counts = "0 1";
         r.vertical = "nil";
         r.candela = "nil";
       })},
      {"a negative count", with([](Request& r) { r.counts = "5 -1"; })},
      {"a huge count and a short list", with([](Request& r) { r.counts = "2000000000 2000000000"; })},
      {"a candela value that is text", with([](Request& r) { r.candela = "'(1000.0 1000.0 \"x\" 1000.0 1000.0)"; })},
      {"an angle that is a list", with([](Request& r) { r.vertical = "'(0.0 45.0 (90.0) 135.0 180.0)"; })},
      {"one point instead of a list of points", with([](Request& r) { r.points = "'(1.0 2.0 3.0)"; })},
      {"text instead of a list of points", with([](Request& r) { r.points = "\"points\""; })},
      {"a list as the first argument", with([](Request& r) { r.kind = "'(1 2)"; })},
      {"a rotation that is text", with([](Request& r) { r.rotation = "\"north\""; })},
      {"a position that is not a point", with([](Request& r) { r.position = "\"here\""; })},
      {"the tables left out", with([](Request& r) {
         r.vertical = "";
         r.horizontal = "";
         r.candela = "";
       })},
  };
  for (const auto& [name, r] : cases) {
    SCOPED_TRACE(name);
    int status = 0;
    EXPECT_EQ(lisp::toPrin1(call(r, &status)), "nil");
    EXPECT_EQ(status, RSERR);
    EXPECT_EQ(takeOutput(), "\nWrong type of arguments passed.\n");
  }
}

TEST_F(PointByPointLispTest, UnitOptionFollowsTheKindOfCalculation) {
  // Photometric calculations (a string or T) use PHOTO_BASEUNIT, egress
  // ones (nil) PHOTO_BASEUNIT-E; either way the point is 10 ft away.
  setOption("PHOTO_BASEUNIT", "MILLIMETER");
  const struct {
    const char* kind;
    const char* point;
  } cases[] = {{"\"ROOM\"", "'((3048.0 0.0 0.0))"}, {"T", "'((3048.0 0.0 0.0))"}, {"nil", "'((10.0 0.0 0.0))"}};
  for (const auto& c : cases) {
    Request r;
    r.kind = c.kind;
    r.points = c.point;
    EXPECT_NEAR(fc(r), kAt45, 1e-12) << c.kind;
  }
  // A luminaire position in millimetres too: 3048 mm over from the point.
  Request r;
  r.position = "'(6096.0 0.0 120.0)";
  r.points = "'((3048.0 0.0 0.0))";
  EXPECT_NEAR(fc(r), kAt45, 1e-12);
}

TEST_F(PointByPointLispTest, HalfTurnFlagAddsPi) {
  Request turned;
  turned.counts = "2 3";
  turned.vertical = "'(0.0 90.0)";
  turned.horizontal = "'(0.0 180.0 360.0)";
  turned.candela = "'(1000.0 1000.0 200.0 200.0 1000.0 1000.0)";
  turned.points = "'((100.0 0.0 0.0))";
  turned.rotation = "0.5";
  turned.addPi = "T";
  Request direct = turned;
  direct.rotation = "(+ 0.5 3.14159265)";
  direct.addPi = "nil";
  Request unturned = turned;
  unturned.addPi = "nil";
  EXPECT_DOUBLE_EQ(fc(turned), fc(direct));
  EXPECT_GT(fc(unturned), 2.0 * fc(turned));
}

// One value of extended data: text, or a number under its group code.
struct XValue {
  int code;
  std::string text;
  double number;
};
XValue text(const char* t) { return {1000, t, 0.0}; }
XValue number(int code, double n) { return {code, "", n}; }

// "QUILLON" extended data of key/value pairs.
resbuf* quillon(const std::vector<std::pair<const char*, XValue>>& pairs) {
  resbuf* head = acutBuildList(1001, "QUILLON", 0);
  resbuf* tail = head;
  const auto add = [&tail](resbuf* rb) { tail = tail->rbnext = rb; };
  for (const auto& [key, value] : pairs) {
    add(acutBuildList(1000, key, 0));
    switch (value.code) {
      case 1000: add(acutBuildList(1000, value.text.c_str(), 0)); break;
      case 1040: add(acutBuildList(1040, value.number, 0)); break;
      case 1070: add(acutBuildList(1070, static_cast<int>(value.number), 0)); break;
      default: add(acutBuildList(1071, static_cast<std::int32_t>(value.number), 0)); break;
    }
  }
  return head;
}

TEST_F(PointByPointLispTest, TaggedPolylinesObstructUnlessToldOtherwise) {
  doc->lispNamespace().evalString("(regapp \"QUILLON\")", "test");
  setOption("PHOTO_BASEUNIT-E", "INCH");
  // Behind a box at x 40..50 the line from the luminaire to (90, 0, 0)
  // passes at 53 to 67 inches; the point on the other side, (-90, 0, 0), is
  // always lit. The ceiling covers x > 0 only.
  const std::vector<std::array<double, 2>> box = {{40, -5}, {50, -5}, {50, 5}, {40, 5}};
  const std::vector<std::array<double, 2>> wall = {{45, -50}, {45, 50}};
  const std::vector<std::array<double, 2>> ceiling = {{0, -200}, {200, -200}, {200, 200}, {0, 200}};
  const std::pair<const char*, XValue> solid = {"LOO SOLID", text("YES")};
  const std::pair<const char*, XValue> floor = {"Z1", number(1070, 0)};
  const std::pair<const char*, XValue> top = {"Z2", number(1070, 70)};
  const struct {
    const char* name;
    std::vector<std::array<double, 2>> outline;
    std::vector<std::pair<const char*, XValue>> xdata;
    bool lightweight;
    const char* kind;
    const char* useCeilings;
    bool dark;
  } cases[] = {
      {"a solid", box, {solid, floor, top}, false, "\"ROOM\"", "nil", true},
      {"a solid, NO SOLIDS", box, {solid, floor, top}, false, "\"NO SOLIDS\"", "nil", false},
      {"a solid, photometric by T", box, {solid, floor, top}, false, "T", "nil", true},
      {"a solid, egress", box, {solid, floor, top}, false, "nil", "nil", true},
      {"a box, elevations as long and real", box,
       {{"LOO BOX", text("YES")}, {"Z1", number(1071, 0)}, {"Z2", number(1040, 70)}}, false, "T", "nil", true},
      {"elevations as text, in any order", box, {{"Z2", text("70")}, solid}, false, "T", "nil", true},
      {"a solid too low", box, {solid, floor, {"Z2", number(1070, 50)}}, false, "\"ROOM\"", "nil", false},
      {"a wall", wall, {{"LOO LINE", text("YES")}, floor, {"Z2", number(1070, 96)}}, false, "\"ROOM\"", "nil", true},
      {"not tagged YES", box, {{"LOO SOLID", text("NO")}, floor, top}, false, "\"ROOM\"", "nil", false},
      {"boundary obstruction none", box, {solid, {"boundaryObstructions", text("none")}, floor, top}, false,
       "\"ROOM\"", "nil", false},
      {"a lightweight polyline", box, {solid, floor, top}, true, "\"ROOM\"", "nil", false},
      {"a ceiling between the luminaire and the point", ceiling,
       {solid, {"boundaryObstructions", text("ceiling")}, {"Z1", number(1070, 96)}, {"Z2", number(1070, 100)}},
       false, "\"ROOM\"", "T", true},
      {"ceilings left out", ceiling,
       {solid, {"boundaryObstructions", text("ceiling")}, {"Z1", number(1070, 96)}, {"Z2", number(1070, 100)}},
       false, "\"ROOM\"", "nil", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AcDbObjectId id = addObstruction(c.outline, quillon(c.xdata), c.lightweight);
    Request r;
    r.kind = c.kind;
    r.useCeilings = c.useCeilings;
    r.points = "'((90.0 0.0 0.0) (-90.0 0.0 0.0))";
    const std::vector<Lit> result = lit(r);
    erase(id);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].fc == 0.0, c.dark);
    EXPECT_GT(result[1].fc, 0.0);
    if (!c.dark) {
      EXPECT_DOUBLE_EQ(result[0].fc, result[1].fc);
    }
  }
}

}  // namespace
