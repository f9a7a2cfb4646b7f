// Selection by each entity's own drawn geometry, filters, the interactive
// "Select objects:" prompt, entity picks and the selection-set calls. The
// drawing mixes standard entities with the test plug-in's ring, which is
// drawn as a circle: a fence or crossing window through its extents box but
// not through its circle must not select it.
#include <algorithm>
#include <map>

#include "db/db_proxy.h"
#include "db/entities.h"
#include "ed/selection.h"
#include "input_fixture.h"

namespace {

class SelectionSession : public InputSession {
 protected:
  void SetUp() override {
    InputSession::SetUp();
    std::string error;
    ASSERT_TRUE(host().loadModule(pluginPath("qs_test_jig.arx"), error)) << error;
    AcDbDatabase* db = doc->database();
    addLayer(db, "WALLS", false);
    addLayer(db, "HIDDEN", true);
    add("L1", new AcDbLine({0, 0, 0}, {10, 0, 0}));
    add("L2", new AcDbLine({0, 5, 0}, {10, 5, 0}));
    add("C1", new AcDbCircle({20, 0, 0}, AcGeVector3d::kZAxis, 2.0));
    ring("R1", "(ring-make '(30.0 0.0) 3)");
    ring("R2", "(ring-make '(50.0 0.0) 10)");
    auto* pl = new AcDbPolyline;
    pl->addVertexAt(0, {0, 20});
    pl->addVertexAt(1, {10, 20});
    pl->addVertexAt(2, {10, 25});
    add("PL", pl);
    auto* wall = new AcDbLine({0, -10, 0}, {10, -10, 0});
    wall->setLayer("WALLS");
    add("W1", wall);
    auto* hidden = new AcDbLine({0, -5, 0}, {10, -5, 0});
    hidden->setLayer("HIDDEN");
    add("H1", hidden);
    takeOutput();
  }

  void addLayer(AcDbDatabase* db, const char* name, bool off) {
    AcDbLayerTable* table = nullptr;
    ASSERT_EQ(db->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbLayerTableRecord;
    rec->setName(name);
    rec->setIsOff(off);
    ASSERT_EQ(table->add(rec), Acad::eOk);
    rec->close();
    table->close();
  }

  void add(const char* label, AcDbEntity* e) {
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, doc->database()->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    ASSERT_EQ(ms->appendAcDbEntity(id, e), Acad::eOk);
    e->close();
    ms->close();
    ads_name n{};
    acdbGetAdsName(n, id);
    labels[n[0]] = label;
  }

  void ring(const char* label, const char* source) {
    qs::lisp::Value v = doc->lispNamespace().evalString(source);
    ASSERT_TRUE(qs::lisp::is(v, qs::lisp::Kind::Ename)) << qs::lisp::toPrin1(v);
    labels[qs::lisp::as<qs::lisp::Ename>(v).words[0]] = label;
  }

  // The labels of a set's members, sorted, space-separated.
  std::string members(const ads_name ss) {
    std::int32_t n = 0;
    if (acedSSLength(ss, &n) != RTNORM) return "<not a set>";
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < n; ++i) {
      ads_name e{};
      if (acedSSName(ss, i, e) != RTNORM) return "<bad member>";
      out.push_back(labels.count(e[0]) ? labels[e[0]] : "?");
    }
    std::sort(out.begin(), out.end());
    std::string joined;
    for (const std::string& s : out) joined += (joined.empty() ? "" : " ") + s;
    return joined;
  }

  // The members of the set a LISP form returns ("nil" for none).
  std::string selected(const std::string& form) {
    qs::lisp::Value v;
    try {
      v = doc->lispNamespace().evalString(form);
    } catch (const qs::lisp::LispError& e) {
      return std::string("error: ") + e.what();
    }
    if (qs::lisp::isNil(v)) return "nil";
    if (!qs::lisp::is(v, qs::lisp::Kind::PickSet)) return "not a set: " + qs::lisp::toPrin1(v);
    const ads_name ss{qs::lisp::as<qs::lisp::PickSet>(v).id, 0};
    return members(ss);
  }

  std::map<std::int64_t, std::string> labels;
};

TEST_F(SelectionSession, SsgetModesSelectByDrawnGeometryAndFilters) {
  const struct {
    const char* form;
    const char* expected;
  } cases[] = {
      {"(ssget \"_F\" '((5 -1) (5 6)))", "L1 L2"},
      {"(ssget \"_F\" '((58 8) (62 12)))", "nil"},  // R2's extents corner, outside its circle
      {"(ssget \"_F\" '((55 -20) (55 20)))", "R2"},
      {"(ssget \"_C\" '(48 -2) '(52 2))", "nil"},  // inside R2's circle, touching nothing
      {"(ssget \"_C\" '(32 -1) '(34 1))", "R1"},
      {"(ssget \"_C\" '(11 1) '(9 -1))", "L1"},
      {"(ssget \"_C\" '(0 -6) '(1 -4))", "nil"},  // H1's layer is off
      {"(ssget \"_W\" '(-1 -4) '(34 6))", "C1 L1 L2 R1"},
      {"(ssget \"_W\" '(-1 -1) '(5 6))", "nil"},
      {"(ssget \"_WP\" '((-1 -1) (11 -1) (11 6) (-1 6)))", "L1 L2"},
      {"(ssget \"_CP\" '((26 -1) (28 -1) (27 1)))", "R1"},
      {"(ssget '(30 3))", "R1"},
      {"(ssget '(30 0))", "nil"},  // the middle of a ring is empty
      {"(ssget \"_X\" '((0 . \"LINE\")))", "H1 L1 L2 W1"},
      {"(ssget \"X\" '((0 . \"QS_RING\")))", "R1 R2"},
      {"(ssget \"_X\" '((0 . \"circle,qs_ring\")))", "C1 R1 R2"},
      {"(ssget \"_X\" '((0 . \"*LINE\")))", "H1 L1 L2 PL W1"},
      {"(ssget \"_X\" '((8 . \"WALLS\")))", "W1"},
      {"(ssget \"_X\" '((-4 . \"<OR\") (0 . \"CIRCLE\") (8 . \"WALLS\") (-4 . \"OR>\")))", "C1 W1"},
      {"(ssget \"_X\" '((-4 . \"<NOT\") (0 . \"*LINE\") (-4 . \"NOT>\")))", "C1 R1 R2"},
      {"(ssget \"_X\" '((0 . \"QS_RING\") (40 . 3.0)))", "R1"},
      {"(ssget \"_X\" '((-4 . \">\") (40 . 2.5)))", "R1 R2"},
      {"(ssget \"_C\" '(-100 -100) '(100 100) '((0 . \"LINE\")))", "L1 L2 W1"},
      {"(ssget \"_L\")", "H1"},
      {"(ssget \"_Z\")", "error: bad ssget mode string: \"_Z\""},
      {"(ssget \"_X\" '((-4 . \"<OR\") (0 . \"LINE\")))",
       "error: bad ssget list: ((-4 . \"<OR\") (0 . \"LINE\"))"},
  };
  for (const auto& c : cases) EXPECT_EQ(selected(c.form), c.expected) << c.form;
}

// Rays and construction lines from other programs' drawings are picked
// anywhere along them, cross windows far from their base point, and are
// never inside a window.
TEST_F(SelectionSession, RaysAndConstructionLinesAreSelectedAlongTheirLength) {
  const auto kept = [](const char* type, const char* subclass, double x, double y, double dx, double dy) {
    auto* e = new AcDbProxyEntity;
    e->proxyData().dxfName = type;
    e->proxyData().items = {{100, subclass}, {10, std::to_string(x)}, {20, std::to_string(y)}, {30, "0"},
                            {11, std::to_string(dx)}, {21, std::to_string(dy)}, {31, "0"}};
    return e;
  };
  add("RAY", kept("RAY", "AcDbRay", 0, 100, 1, 0));         // y = 100, x >= 0
  add("XL", kept("XLINE", "AcDbXline", 200, 0, 0, 1));      // x = 200
  const struct {
    const char* form;
    const char* expected;
  } cases[] = {
      {"(ssget '(5000 100.2))", "RAY"},
      {"(ssget '(-5000 100))", "nil"},  // behind the ray's base
      {"(ssget '(200 -9000))", "XL"},
      {"(ssget \"_C\" '(1e6 99) '(1.1e6 101))", "RAY"},
      {"(ssget \"_C\" '(150 -1e5) '(250 -0.9e5))", "XL"},
      {"(ssget \"_C\" '(190 90) '(210 110))", "RAY XL"},
      {"(ssget \"_W\" '(-10 90) '(10 110))", "nil"},
      {"(ssget \"_F\" '((300 -1e7) (300 1e7)))", "RAY"},
  };
  for (const auto& c : cases) EXPECT_EQ(selected(c.form), c.expected) << c.form;
}

TEST_F(SelectionSession, PointsAreTakenInTheUcs) {
  ASSERT_EQ(eval(doc, "(ucs-set '(30 0 0) '(0 1 0) '(-1 0 0))"), "T");
  // UCS (3,0) is world (30,3), the top of R1; a window in the turned UCS.
  EXPECT_EQ(selected("(ssget '(3 0))"), "R1");
  EXPECT_EQ(selected("(ssget \"_W\" '(-4 -4) '(4 4))"), "R1");
  // World x = 5 from y = -1 to 6, as UCS points.
  EXPECT_EQ(selected("(ssget \"_F\" '((-1 25) (6 25)))"), "L1 L2");
}

TEST_F(SelectionSession, SelectObjectsPromptTakesAnswersUntilEnter) {
  answers({"WINDOW -1,-4 34,6", "R", "PICK 20,2", "A", "CROSSING 32,-1 34,1", "bogus", "60,0", ""});
  ads_name ss{};
  ASSERT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTNORM);
  EXPECT_EQ(members(ss), "L1 L2 R1 R2");
  const std::string out = takeOutput();
  for (const char* text : {"\nSelect objects: WINDOW -1,-4 34,6\n4 found", "\nRemove objects: PICK 20,2",
                           "1 removed, 3 total", "1 found (1 duplicate), 3 total", "*Invalid selection*",
                           "1 found, 4 total"}) {
    EXPECT_NE(out.find(text), std::string::npos) << text << " in\n" << out;
  }
  // The previous selection and the filter on the prompt.
  answers({"PREVIOUS", ""});
  resbuf filter{};
  filter.restype = 0;
  char type[] = "QS_RING";
  filter.resval.rstring = type;
  ads_name again{};
  ASSERT_EQ(acedSSGet(nullptr, nullptr, nullptr, &filter, again), RTNORM);
  EXPECT_EQ(members(again), "R1 R2");
  answers({"ALL", "ESC"});
  ads_name cancelled{};
  EXPECT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, cancelled), RTCAN);
  answers({""});
  EXPECT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, cancelled), RTERROR) << "nothing selected";
}

// A window, crossing, fence or polygon named alone asks for its points one
// by one, as (command "ERASE" "W" p1 p2 "") answers them.
TEST_F(SelectionSession, SelectionKeywordsAloneAskForTheirPoints) {
  const struct {
    std::vector<std::string> answers;
    const char* expected;  // members, or "cancelled"
  } cases[] = {
      {{"W", "-1,-4", "34,6", ""}, "C1 L1 L2 R1"},
      {{"_C", "32,-1", "34,1", ""}, "R1"},
      {{"F", "5,-1", "5,6", "", ""}, "L1 L2"},
      {{"CP", "4,-1", "6,-1", "6,6", "", ""}, "L1 L2"},
      {{"WP", "-1,-1", "11,-1", "11,6", "-1,6", "", ""}, "L1 L2"},
      // Undo takes back the last point: the fence meets L1 only.
      {{"FENCE", "5,-1", "5,9", "U", "5,1", "", ""}, "L1"},
      // Enter before the second corner: back at Select objects.
      {{"W", "-1,-4", "", "PICK 20,2", ""}, "C1"},
      {{"F", "5,-1", "", "PICK 20,2", ""}, "C1"},
      {{"C", "32,-1", "ESC"}, "cancelled"},
  };
  for (const auto& c : cases) {
    answers(c.answers);
    ads_name ss{};
    const int st = acedSSGet(nullptr, nullptr, nullptr, nullptr, ss);
    const std::string got = st == RTCAN ? "cancelled" : st == RTNORM ? members(ss) : "status " + std::to_string(st);
    EXPECT_EQ(got, c.expected) << c.answers[0] << " " << c.answers[1];
  }
  const std::string out = takeOutput();
  for (const char* text : {"\nSpecify first corner: ", "\nSpecify opposite corner: ", "\nFirst fence point: ",
                           "\nFirst polygon point: ", "\nSpecify endpoint of line or [Undo]: ",
                           "A fence needs two points"}) {
    EXPECT_NE(out.find(text), std::string::npos) << text;
  }
  // Through (command), as a script erases by window.
  ASSERT_EQ(eval(doc, "(command \"ERASE\" \"W\" '(-1 -1) '(11 6) \"\")"), "nil");
  EXPECT_EQ(eval(doc, "(sslength (ssget \"_X\" '((0 . \"LINE\"))))"), "2") << "L1 and L2 erased";
}

TEST_F(SelectionSession, PluginCallsSelectAndEditSets) {
  resbuf* fence = acutBuildList(RTPOINT, std::array<double, 3>{5, -1, 0}.data(), RT3DPOINT,
                                std::array<double, 3>{5, 6, 0}.data(), 0);
  ads_name ss{};
  ASSERT_EQ(acedSSGet("_F", fence, nullptr, nullptr, ss), RTNORM);
  acutRelRb(fence);
  EXPECT_EQ(members(ss), "L1 L2");
  const ads_point c1 = {48, -2, 0};
  const ads_point c2 = {52, 2, 0};
  ads_name none{};
  EXPECT_EQ(acedSSGet("_C", c1, c2, nullptr, none), RTERROR);

  ads_name r1{};
  ads_point pick{};
  answers({"PICK 30,3"});
  ASSERT_EQ(acedEntSel("\nSelect: ", r1, pick), RTNORM);
  EXPECT_EQ(labels[r1[0]], "R1");
  EXPECT_DOUBLE_EQ(pick[1], 3.0);
  answers({"30,0"});
  EXPECT_EQ(acedEntSel(nullptr, r1, pick), RTERROR) << "nothing drawn there";
  answers({"PICK 30,-3"});
  ASSERT_EQ(acedEntSel(nullptr, r1, pick), RTNORM);

  ads_name out{};
  ASSERT_EQ(acedSSAdd(r1, ss, out), RTNORM);
  EXPECT_EQ(out[0], ss[0]);
  EXPECT_EQ(members(ss), "L1 L2 R1");
  ASSERT_EQ(acedSSAdd(r1, ss, out), RTNORM);
  EXPECT_EQ(members(ss), "L1 L2 R1") << "no repeats";
  ASSERT_EQ(acedSSDel(r1, ss), RTNORM);
  EXPECT_EQ(acedSSDel(r1, ss), RTERROR);
  ads_name fresh{};
  ASSERT_EQ(acedSSAdd(nullptr, nullptr, fresh), RTNORM);
  EXPECT_EQ(members(fresh), "");
  ASSERT_EQ(acedSSFree(ss), RTNORM);
  std::int32_t n = 0;
  EXPECT_EQ(acedSSLength(ss, &n), RTERROR) << "a freed set is gone";
  EXPECT_EQ(acedSSFree(ss), RTERROR);
  ads_name e{};
  EXPECT_EQ(acedSSName(fresh, 0, e), RTERROR);
}

TEST_F(SelectionSession, LispSetFunctions) {
  answers({"PICK 30,3"});
  ASSERT_EQ(eval(doc, "(progn (setq r1 (car (entsel))) (setq ss (ssget \"_X\" '((0 . \"LINE\")))) (sslength ss))"),
            "4");
  const struct {
    const char* form;
    const char* expected;
  } cases[] = {
      {"(eq (ssadd r1 ss) ss)", "T"},
      {"(sslength ss)", "5"},
      {"(eq (ssmemb r1 ss) r1)", "T"},
      {"(eq (ssname ss 4) r1)", "T"},
      {"(ssname ss 5)", "nil"},
      {"(eq (ssdel r1 ss) ss)", "T"},
      {"(ssdel r1 ss)", "nil"},
      {"(ssmemb r1 ss)", "nil"},
      {"(sslength (ssadd))", "0"},
      {"(sslength (ssadd r1))", "1"},
      {"(equal (cadr (entsel)) '(30.0 3.0 0.0))", "T"},
      {"(sslength 5)", "error: bad argument type: lselsetp 5"},
      {"(ssname ss \"a\")", "error: bad argument type: numberp: \"a\""},
  };
  for (const auto& c : cases) {
    answers({"PICK 30,3"});
    EXPECT_EQ(eval(doc, c.form), c.expected) << c.form;
    qs::ed::inputSource().clear();
  }
}

}  // namespace
