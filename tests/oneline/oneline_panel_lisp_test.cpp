// The LISP functions that lay out a panel's bus, blocks, layers, meter and
// bumps, and the three jigs behind them driven by typed answers.
#include "core/lisp_framework.h"
#include "ed/input.h"
#include "lisp/value.h"
#include "oneline/oneline_feeder_lisp.h"
#include "oneline/oneline_lisp.h"
#include "oneline/oneline_panel_jigs.h"
#include "oneline/oneline_panel_lisp.h"
#include "oneline_fixture.h"

namespace onelinetest {
namespace {

using namespace qs::elec;
namespace lisp = qs::lisp;

class PanelLisp : public OneLineSession {
 protected:
  void SetUp() override {
    OneLineSession::SetUp();
    qs::ed::inputSource().clear();
    // A tall panel 40 x 100 with lugs on top and a breaker on its bus, and
    // a line that is no device at all.
    ASSERT_NE(call(oneLineInsertPanel,
                   "\"Panel\" 4 '(0.0 100.0) '(40.0 0.0) \"LUGS\" T \"\" nil \"BRK\" T nil "
                   "\"\" \"\" \"\" \"\" 10.0 1.0 1.0 T T")
                  .find("<Entity name"),
              std::string::npos)
        << output;
    keep("p");
    panel = modelSpaceIds(db, oneLinePanel::desc()).front();
    append(new AcDbLine(pt(0, 0), pt(1, 1)));
    run("(setq line (entlast))");
    takeOutput();
  }
  void TearDown() override {
    qs::ed::inputSource().clear();
    OneLineSession::TearDown();
  }

  std::string call(int (*impl)(), const std::string& arguments, int* status = nullptr) {
    const lisp::Value args = doc->lispNamespace().evalString("(list " + arguments + ")", "test");
    last = host().runAsCall(lisp::vectorFromList(args), [impl] { return guardN(impl); }, status);
    return lisp::toPrin1(last);
  }
  void keep(const char* variable) { doc->lispNamespace().set(variable, last); }
  void answers(const std::vector<std::string>& lines) {
    for (const std::string& a : lines) qs::ed::inputSource().push(a);
  }

  lisp::Value last;
  AcDbObjectId panel;
};

// Every function answers nil with status 2 for missing or mistyped
// arguments and status 3 for an entity that is not what it works on.
TEST_F(PanelLisp, StatusTable) {
  const char* const wrong = "\nWrong type of arguments passed.\n";
  const char* const bad = "\nBad data passed .\n";
  const struct {
    const char* name;
    int (*impl)();
    const char* mistyped;  // arguments of the wrong kind
    const char* onLine;    // otherwise good arguments naming the line; null: no entity argument
  } cases[] = {
      {"drawVerticalMainBreaker", oneLineDrawVerticalMainBreaker, "p", "line T"},
      {"setBusBlocks", oneLineSetBusBlocks, "p \"LUGS\"", "line 1.0 \"LUGS\" T \"\" nil \"\" nil"},
      {"setDeviceTextLayers", oneLineSetDeviceTextLayers, "p 5 T", "line \"0\" T \"0\" nil"},
      {"setPanelLayers", oneLineSetPanelLayers, "p 5 T", "line \"0\" T"},
      {"getTopLugsInsertionPoint", oneLineGetTopLugsInsertionPoint, "\"p\"", "line"},
      {"getVerticalBusLine", oneLineGetVerticalBusLine, "'(1 2)", "line T"},
      {"getHorizontalBusLine", oneLineGetHorizontalBusLine, "1.0 T", "line nil"},
      {"setBusPoints", oneLineSetBusPoints, "p '(0.0 0.0) nil",
       "line '(0.0 0.0) nil '(0.0 9.0) nil nil nil nil nil nil"},
      {"createBus", oneLineCreateBus, "\"LUGS\" T", "\"\" nil \"\" nil \"\" nil \"\" \"\" nil 1.0 line nil"},
      {"getMeterInfo", oneLineGetMeterInfo, "7", "line"},
      {"setMeterLayer", oneLinePanelSetMeterLayer, "p 3", "line \"0\""},
      {"setPoints", oneLinePanelSetPoints, "p '(0.0 1.0)", "line '(0.0 1.0) '(1.0 0.0)"},
      {"setBusEnd", oneLinePanelSetBusEnd, "p \"here\"", "line '(1.0 1.0)"},
      {"setBusStart", oneLinePanelSetBusStart, "p", "line '(1.0 1.0)"},
      {"setVerticalBusTop", oneLinePanelSetVerticalBusTop, "p nil", "line '(1.0 1.0)"},
      {"setMainBreakerPoint", oneLinePanelSetMainBreakerPoint, "p", "line '(1.0 1.0)"},
      {"AddPanelBump", addPanelBump, "p", "line '(1.0 1.0)"},
      {"DoPanelBumpJig", doPanelBumpJig, "p \"TOP\"", "line '(1.0 1.0) \"TOP\""},
      {"RemovePanelBump", removePanelBump, "\"p\"", "line"},
      {"DoVerticalBusJig", doVerticalBusJig, "p", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int status = 0;
    EXPECT_EQ(call(c.impl, "", &status), "nil");
    EXPECT_EQ(takeOutput(), wrong);
    EXPECT_EQ(call(c.impl, c.mistyped, &status), "nil");
    EXPECT_EQ(takeOutput(), wrong);
    EXPECT_EQ(status, RSERR);
    if (c.onLine == nullptr) continue;
    EXPECT_EQ(call(c.impl, c.onLine, &status), "nil");
    EXPECT_EQ(takeOutput(), bad);
    EXPECT_EQ(status, RSERR);
  }
}

TEST_F(PanelLisp, LayersChangeOnlyWhereFlagged) {
  const AcDbObjectId text = addLayer("E-TEXT"), bus = addLayer("E-BUS"), blocks = addLayer("E-BLOCKS");
  {
    Opened<oneLinePanel> p(panel, AcDb::kForWrite);
    p->setBusLayer(bus);
    p->setMainBreakerLayer(bus);
  }
  // Text layer set; leader, bus, main breaker and bottom block flagged nil;
  // the top block's as a listed pair.
  EXPECT_EQ(call(oneLineSetPanelLayers,
                 "p \"E-TEXT\" T \"E-TEXT\" nil \"0\" nil \"E-BLOCKS\" nil '(\"E-BLOCKS\" T) \"E-BLOCKS\" nil "
                 "\"ARROW\" 2.5"),
            "T")
      << output;
  {
    Opened<oneLinePanel> p(panel);
    EXPECT_EQ(p->textLayer(), text);
    EXPECT_TRUE(p->leaderLayer().isNull());
    EXPECT_EQ(p->busLayer(), bus);
    EXPECT_EQ(p->blockLayer(oneLinePanel::kMainBreaker), bus);
    EXPECT_EQ(p->blockLayer(oneLinePanel::kTop), blocks);
    EXPECT_TRUE(p->blockLayer(oneLinePanel::kBottom).isNull());
    EXPECT_EQ(p->leaderStyleName(), "ARROW");
    EXPECT_EQ(p->leaderSize(), 2.5);
  }
  // An empty name with its flag set puts the part back on the panel's own
  // layer; pairs left out at the end change nothing; a layer the drawing
  // lacks is refused and changes nothing.
  EXPECT_EQ(call(oneLineSetDeviceTextLayers, "p \"\" T \"E-BUS\" T"), "T");
  EXPECT_EQ(call(oneLineSetPanelLayers, "p \"E-BUS\" nil"), "T");
  EXPECT_EQ(call(oneLineSetPanelLayers, "p \"NO-SUCH\" T \"E-TEXT\" T"), "nil");
  EXPECT_EQ(takeOutput(), "\nBad data passed .\n");
  Opened<oneLinePanel> p(panel);
  EXPECT_TRUE(p->textLayer().isNull());
  EXPECT_EQ(p->leaderLayer(), bus);
  EXPECT_EQ(p->leaderStyleName(), "ARROW");  // no leader settings given: kept
}

TEST_F(PanelLisp, BusGeometryQueriesAndEdits) {
  // Top lugs at the bus start (20, 90), their IN half a unit up the bus.
  EXPECT_EQ(call(oneLineGetTopLugsInsertionPoint, "p"), "(20.0 90.0 0.0)");
  EXPECT_EQ(call(oneLineGetVerticalBusLine, "p nil"), "((20.0 89.5 0.0) (20.0 10.0 0.0))");
  // No horizontal bus: the edge the flag names.
  EXPECT_EQ(call(oneLineGetHorizontalBusLine, "p T"), "((0.0 100.0 0.0) (40.0 100.0 0.0))");
  EXPECT_EQ(call(oneLineGetHorizontalBusLine, "p nil"), "((0.0 0.0 0.0) (40.0 0.0 0.0))");

  EXPECT_EQ(call(oneLinePanelSetBusStart, "p '(20.0 80.0)"), "T");
  EXPECT_EQ(call(oneLinePanelSetBusEnd, "p '(20.0 20.0)"), "T");
  EXPECT_EQ(call(oneLineGetTopLugsInsertionPoint, "p"), "(20.0 80.0 0.0)");
  // The breaker is put back onto the bus wherever it is asked to go.
  EXPECT_EQ(call(oneLinePanelSetMainBreakerPoint, "p '(30.0 50.0) T"), "T");
  const std::string bus = call(oneLineGetBusPoints, "p");
  EXPECT_NE(bus.find("(\"pMainBreaker\" 20.0 50.0 0.0)"), std::string::npos) << bus;
  EXPECT_NE(bus.find("(\"bFlipMainBreaker\" . T)"), std::string::npos) << bus;

  // A vertical main breaker: the vertical bus follows its top point.
  EXPECT_EQ(call(oneLineDrawVerticalMainBreaker, "p T"), "T");
  EXPECT_EQ(call(oneLinePanelSetVerticalBusTop, "p '(12.0 70.0)"), "T");
  {
    Opened<oneLinePanel> p(panel);
    EXPECT_TRUE(p->verticalMainBreaker());
    EXPECT_TRUE(near(p->busStart(), pt(12, 70)));
    EXPECT_EQ(p->busEnd().x, 12.0);
  }
  EXPECT_EQ(call(oneLineGetHorizontalBusLine, "p T"), "((20.0 80.0 0.0) (20.0 20.0 0.0))");

  // Blocks replaced and removed; the outline moved on its own.
  EXPECT_EQ(call(oneLineSetBusBlocks, "p 4.0 \"BARE\" T \"LUGS\" T \"\" nil"), "T");
  {
    Opened<oneLinePanel> p(panel);
    EXPECT_NE(p->block(oneLinePanel::kBottom), nullptr);
    EXPECT_EQ(p->block(oneLinePanel::kMainBreaker), nullptr);
    EXPECT_EQ(p->block(oneLinePanel::kTop)->blockTableRecord(), bare);
  }
  EXPECT_EQ(call(oneLinePanelSetPoints, "p '(-10.0 120.0) '(50.0 -5.0)"), "T");
  EXPECT_EQ(call(oneLineGetPanelPoints, "p"), "((-10.0 120.0 0.0) (50.0 -5.0 0.0))");
  // Without a bus there is no top lugs point and the bus line is an edge.
  EXPECT_EQ(call(oneLineDrawBus, "p nil"), "T");
  EXPECT_EQ(call(oneLineGetTopLugsInsertionPoint, "p"), "nil");
  EXPECT_EQ(call(oneLineGetVerticalBusLine, "p nil"), "((-10.0 -5.0 0.0) (50.0 -5.0 0.0))");
  EXPECT_EQ(call(oneLineGetBusPoints, "p"), "nil");
}

// What getBusPoints answers, setBusPoints applies: a second panel takes the
// first one's bus, flips and all.
TEST_F(PanelLisp, BusPointsCarryOverToAnotherPanel) {
  EXPECT_EQ(call(oneLinePanelInsertMeter, "p \"MTR\" '(20.0 60.0) T"), "T");
  EXPECT_EQ(call(oneLineDrawVerticalMainBreaker, "p T"), "T");
  EXPECT_EQ(call(oneLinePanelSetBusStart, "p '(5.0 30.0)"), "T");
  EXPECT_EQ(call(oneLinePanelSetBusEnd, "p '(35.0 30.0)"), "T");
  const std::string wanted = call(oneLineGetBusPoints, "p");
  keep("bus");
  ASSERT_NE(wanted.find("pHorizontalStart"), std::string::npos) << wanted;
  ASSERT_NE(call(oneLineInsertPanel,
                 "\"Panel\" 5 '(0.0 100.0) '(40.0 0.0) \"LUGS\" T \"\" nil \"BRK\" T nil "
                 "\"\" \"\" \"\" \"\" 10.0 1.0 1.0 T T")
                .find("<Entity name"),
            std::string::npos);
  keep("q");
  EXPECT_EQ(call(oneLinePanelInsertMeter, "q \"MTR\""), "T");
  EXPECT_EQ(call(oneLineSetBusPoints,
                 "q (cdr (assoc \"pTop\" bus)) (cdr (assoc \"bFlipTop\" bus)) (cdr (assoc \"pBottom\" bus)) "
                 "(cdr (assoc \"bFlipBottom\" bus)) (cdr (assoc \"pMainBreaker\" bus)) "
                 "(cdr (assoc \"bFlipMainBreaker\" bus)) (cdr (assoc \"pHorizontalStart\" bus)) "
                 "(cdr (assoc \"pHorizontalEnd\" bus)) (cdr (assoc \"bVerticalMainBreaker\" bus)) 10.0 "
                 "(cdr (assoc \"pMeter\" bus)) (cdr (assoc \"bFlipMeter\" bus))"),
            "T")
      << output;
  EXPECT_EQ(call(oneLineGetBusPoints, "q"), wanted);
  // A vertical main breaker needs its horizontal bus.
  EXPECT_EQ(call(oneLineSetBusPoints, "q '(0.0 0.0) nil '(0.0 9.0) nil nil nil nil nil T"), "nil");
  EXPECT_EQ(takeOutput(), "\nBad data passed .\n");
}

TEST_F(PanelLisp, MeterInfoAndLayer) {
  EXPECT_EQ(call(oneLineGetMeterInfo, "p"), "nil");
  addLayer("E-METER");
  EXPECT_EQ(call(oneLinePanelInsertMeter, "p \"MTR\" '(20.0 60.0) T"), "T");
  EXPECT_EQ(call(oneLinePanelSetMeterLayer, "p \"E-METER\""), "T");
  EXPECT_EQ(call(oneLineGetMeterInfo, "p"),
            "((\"sMeterBlock\" . \"MTR\") (\"sMeterLayer\" . \"E-METER\") (\"pBlock\" 20.0 60.0 0.0) "
            "(\"bFlipMeter\" . T))");
  EXPECT_EQ(call(oneLinePanelSetMeterLayer, "p \"NO-SUCH\""), "nil");
  EXPECT_EQ(call(oneLinePanelSetMeterLayer, "p \"\""), "T");
  EXPECT_NE(call(oneLineGetMeterInfo, "p").find("(\"sMeterLayer\" . \"\")"), std::string::npos);
}

TEST_F(PanelLisp, BumpAddedAtThePickAndRemoved) {
  // Default size: a quarter of the 40 wide panel across, half that high.
  EXPECT_EQ(call(addPanelBump, "p '(20.0 -3.0)"), "T");
  EXPECT_EQ(call(oneLineGetPanelBumpPoints, "p"), "((15.0 0.0 0.0) (25.0 -5.0 0.0) 1)");
  // Near a corner the bump stays whole on the top edge.
  EXPECT_EQ(call(addPanelBump, "p '(39.0 98.0)"), "T");
  EXPECT_EQ(call(oneLineGetPanelBumpPoints, "p"), "((30.0 105.0 0.0) (40.0 100.0 0.0) 0)");
  EXPECT_EQ(call(removePanelBump, "p"), "T");
  EXPECT_EQ(call(oneLineGetPanelBumpPoints, "p"), "nil");
  // A panel too narrow for a bump of at least one square unit gets none.
  ASSERT_NE(call(oneLineInsertPanel, "\"Panel\" 6 '(0.0 2.0) '(2.0 0.0) \"\" nil \"\" nil \"\" nil nil")
                .find("<Entity name"),
            std::string::npos);
  keep("small");
  EXPECT_EQ(call(addPanelBump, "small '(1.0 2.0)"), "nil");
  EXPECT_EQ(call(oneLineGetPanelBumpPoints, "small"), "nil");
}

// --- jigs --------------------------------------------------------------------------------------------

TEST_F(PanelLisp, BusJigTakesDefaultsOnEnterAndLeavesThePanel) {
  const std::string before = call(oneLineGetBusPoints, "p");
  // Enter at the start (default 20,90), a picked end, Enter for the breaker.
  answers({"", "20,30", ""});
  const std::string bus = call(oneLineCreateBus, "\"LUGS\" T \"\" nil \"BRK\" T \"\" \"\" nil 10.0 p nil");
  const std::string prompts = takeOutput();
  EXPECT_NE(prompts.find("\nSpecify start point of bus or [<Insert in default location>]: "), std::string::npos);
  EXPECT_NE(prompts.find("\nSpecify end point of bus: "), std::string::npos);
  EXPECT_NE(prompts.find("\nSpecify insertion location of main breaker or [<Insert in default location>]:"),
            std::string::npos);
  EXPECT_EQ(prompts.find("vertical point"), std::string::npos);
  EXPECT_NE(bus.find("(\"pTop\" 20.0 90.0 0.0)"), std::string::npos) << bus;
  EXPECT_NE(bus.find("(\"pBottom\" 20.0 30.0 0.0)"), std::string::npos) << bus;
  // The breaker's default follows the new bus: its IN one unit behind its
  // insertion, half the inset below the lugs' IN at 89.5.
  EXPECT_NE(bus.find("(\"pMainBreaker\" 20.0 83.5 0.0)"), std::string::npos) << bus;
  EXPECT_EQ(call(oneLineGetBusPoints, "p"), before);

  // Picks everywhere, a vertical main breaker on a wide panel.
  ASSERT_NE(call(oneLineInsertPanel,
                 "\"Panel\" 7 '(0.0 40.0) '(100.0 0.0) \"LUGS\" T \"\" nil \"BRK\" T T \"\" \"\" \"\" \"\" 10.0 1.0 "
                 "1.0 T T")
                .find("<Entity name"),
            std::string::npos);
  keep("w");
  answers({"5,10", "95,10", "30,35", "30,20"});
  const std::string wide = call(oneLineCreateBus, "\"LUGS\" T \"\" nil \"BRK\" T \"\" \"\" nil 10.0 w T");
  EXPECT_NE(takeOutput().find("\nSpecify vertical point of bus: "), std::string::npos);
  EXPECT_NE(wide.find("(\"bVerticalMainBreaker\" . T)"), std::string::npos) << wide;
  EXPECT_NE(wide.find("(\"pHorizontalStart\" 5.0 10.0 0.0)"), std::string::npos) << wide;
  EXPECT_NE(wide.find("(\"pHorizontalEnd\" 95.0 10.0 0.0)"), std::string::npos) << wide;
  EXPECT_NE(wide.find("(\"pTop\" 30.0 35.0 0.0)"), std::string::npos) << wide;
  EXPECT_NE(wide.find("(\"pMainBreaker\" 30.0 20.0 0.0)"), std::string::npos) << wide;

  // Esc at any prompt answers nil.
  answers({"20,80", "ESC"});
  EXPECT_EQ(call(oneLineCreateBus, "\"LUGS\" T \"\" nil \"\" nil \"\" \"\" nil 10.0 p nil"), "nil");
}

TEST_F(PanelLisp, BusJigPreviewDrawsThePanelWithItsBus) {
  Opened<oneLinePanel> p(panel);
  oneLinePanelJig::Blocks blocks;
  blocks.top = lugs;
  blocks.mainBreaker = breaker;
  blocks.busLayer = addLayer("E-BUS");
  blocks.busInset = 10.0;
  oneLinePanelJig jig(*p.p, blocks);
  const Recorder r = drawn(*jig.entity());
  // Four outline edges and the bus in two pieces around the breaker, as
  // lines; the lugs and the breaker as block references.
  size_t lines = 0, onBus = 0, references = 0;
  for (const auto& e : r.entities) {
    if (AcDbLine::cast(e.entity) != nullptr) {
      ++lines;
      onBus += e.layer == blocks.busLayer ? 1 : 0;
    }
    references += AcDbBlockReference::cast(e.entity) != nullptr ? 1 : 0;
  }
  EXPECT_EQ(lines, 6u);
  EXPECT_EQ(onBus, 2u);
  EXPECT_EQ(references, 2u);
}

TEST_F(PanelLisp, BumpJigDragsPositionThenSize) {
  // Side by word; the sizer sets half the width across and the height out.
  answers({"20,-1", "26,-4"});
  EXPECT_EQ(call(doPanelBumpJig, "p '(10.0 0.0) \"bottom\""), "((14.0 0.0 0.0) (26.0 -4.0 0.0))");
  const std::string prompts = takeOutput();
  EXPECT_NE(prompts.find("\nSpecify bump position: "), std::string::npos);
  EXPECT_NE(prompts.find("\nSpecify bump sizer: "), std::string::npos);
  // No word: the edge nearer the start point; the bump is cut at the corner.
  answers({"38,100", "46,106"});
  EXPECT_EQ(call(doPanelBumpJig, "p '(10.0 99.0) nil"), "((30.0 106.0 0.0) (40.0 100.0 0.0))");
  // Too small to keep, or cancelled: nil. The panel never changes.
  answers({"20,0", "20.2,0.5"});
  EXPECT_EQ(call(doPanelBumpJig, "p '(10.0 0.0) \"BOTTOM\""), "nil");
  answers({"ESC"});
  EXPECT_EQ(call(doPanelBumpJig, "p '(10.0 0.0) \"BOTTOM\""), "nil");
  EXPECT_EQ(call(oneLineGetPanelBumpPoints, "p"), "nil");
}

TEST_F(PanelLisp, VerticalBusJigAnswersThePick) {
  answers({"30,70"});
  EXPECT_EQ(call(doVerticalBusJig, "'(10.0 40.0) \"BRK\""), "(30.0 70.0 0.0)");
  EXPECT_NE(takeOutput().find("\nSpecify vertical bus position: "), std::string::npos);
  oneLinePanelVerticalBusJig jig(pt(10, 40), breaker);
  answers({"30,70"});
  AcGePoint3d chosen;
  ASSERT_TRUE(jig.run(chosen));
  // The bus from the base's level up to the pick, the block at the pick.
  const Recorder r = drawn(*jig.entity());
  ASSERT_EQ(r.entities.size(), 2u);
  const auto* line = AcDbLine::cast(r.entities[0].entity);
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(near(line->startPoint(), pt(30, 40)));
  EXPECT_TRUE(near(line->endPoint(), pt(30, 70)));
  answers({"ESC"});
  EXPECT_EQ(call(doVerticalBusJig, "'(10.0 40.0) nil"), "nil");
}

}  // namespace
}  // namespace onelinetest
