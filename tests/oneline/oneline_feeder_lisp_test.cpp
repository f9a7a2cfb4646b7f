// The feeder LISP functions: their answers to wrong arguments and to
// entities that cannot be opened, connecting devices, editing and reading a
// feeder, and drawing one with the jig.
#include "core/lisp_framework.h"
#include "lisp/value.h"
#include "oneline/oneline_feeder_lisp.h"
#include "oneline/oneline_lisp.h"
#include "oneline_fixture.h"

namespace onelinetest {
namespace {

using namespace qs::elec;
namespace lisp = qs::lisp;

class FeederLisp : public OneLineSession {
 protected:
  void SetUp() override {
    OneLineSession::SetUp();
    makeBlock("XFMR", {{"IN", pt(0, 2), "ABOVE"}, {"OUT", pt(0, -2), "BELOW"}});
    makeBlock("WB", {{"LEFT", pt(-1, 0), ""}, {"RIGHT", pt(1, 0), ""}});
    addLayer("E-FDR");
    addLayer("E-TXT");
    addLayer("E-OCP");
    call(oneLineInsertBlock, "\"Panel\" 12 '(0.0 0.0) \"XFMR\" 1.0");
    keep("up");
    call(oneLineInsertBlock, "\"EquL\" 4 '(20.0 -30.0) \"XFMR\" 1.0");
    keep("down");
    run("(entmake '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 1.0 1.0 0.0)))");
    run("(setq gone (entlast))");
    run("(entdel gone)");
    takeOutput();
  }

  std::string call(int (*impl)(), const std::string& arguments) {
    const lisp::Value args = doc->lispNamespace().evalString("(list " + arguments + ")", "test");
    last = host().runAsCall(lisp::vectorFromList(args), [impl] { return guardN(impl); });
    return lisp::toPrin1(last);
  }
  void keep(const char* variable) { doc->lispNamespace().set(variable, last); }
  bool approx(const char* expected) {
    doc->lispNamespace().set("result", last);
    return run(std::string("(equal result '") + expected + " 1e-9)") == "T";
  }
  AcDbObjectId idOf(const char* variable) {
    const lisp::Value v = doc->lispNamespace().evalString(variable, "test");
    EXPECT_TRUE(lisp::is(v, lisp::Kind::Ename)) << variable;
    AcDbObjectId id;
    if (!lisp::is(v, lisp::Kind::Ename)) return id;
    const auto* e = static_cast<const lisp::Ename*>(v.get());
    const ads_name name = {e->words[0], e->words[1]};
    EXPECT_EQ(acdbGetObjectId(id, name), Acad::eOk);
    return id;
  }
  void connect() {
    ASSERT_NE(call(feederConnect,
                   "7 up nil down 1 '((\"WB\" \"E-FDR\" \"OCP\" 1.0 \"CB\" 2.0)) \"\" 2.5 nil nil")
                  .find("<Entity name"),
              std::string::npos)
        << output;
    keep("f");
  }

  static std::string nameOf(AcDbObjectId id) {
    std::string name;
    AcDbSymbolTableRecord* rec = nullptr;
    if (!id.isNull() && acdbOpenObject(rec, id, AcDb::kForRead) == Acad::eOk) {
      name = rec->getName();
      rec->close();
    }
    return name;
  }

  lisp::Value last;
};

TEST_F(FeederLisp, StatusTwoForWrongArgumentsAndThreeForEntitiesThatCannotBeOpened) {
  connect();
  const struct {
    const char* name;
    int (*impl)();
    const char* mistyped;
    const char* unopened;
  } rows[] = {
      {"connect", feederConnect, "7 \"up\"", "7 gone nil down 1 nil \"\" 1.0 nil nil"},
      {"setIxCircuit", feederSetIxCircuit, "f \"x\"", "gone 3"},
      {"setWireLayers", feederSetWireLayers, "f 5", "gone \"E-TXT\" T \"E-TXT\" nil"},
      {"getFeederBlockInfo", feederGetBlockInfo, "f 5", "gone \"OCP\""},
      {"removeWirePoint", feederRemoveWirePoint, "f \"x\"", "gone '(0.0 0.0)"},
      {"setConnectionStartPoint", feederSetStartPoint, "f \"x\"", "gone '(0.0 0.0)"},
      {"setConnectionEndPoint", feederSetEndPoint, "f \"x\"", "gone '(0.0 0.0)"},
      {"setFeederPoints", feederSetPoints, "f 5", "gone '((0.0 0.0) (1.0 1.0))"},
      {"getFeederPoints", feederGetPoints, "\"x\"", "gone"},
      {"getFeederPoints-withBreaks", feederGetPointsWithBreaks, "\"x\"", "gone"},
      {"moveFeederSegment", feederMoveSegment, "f \"x\" '(0.0 0.0)", "gone 0 '(0.0 0.0)"},
      {"highlightFeeder", feederHighlight, "f \"x\"", "gone 0"},
      {"setUpConn", feederSetUpConn, "\"x\"", "gone"},
      {"setDownConn", feederSetDownConn, "f \"x\"", "gone 1"},
      {"resetConn", feederResetConn, "\"x\"", "gone"},
      {"doubleFeederWidth", feederDoubleWidth, "\"x\"", "gone"},
      {"getUpstreamFeeders", deviceUpstreamFeeders, "\"x\"", "gone"},
      {"getDownstreamFeeders", deviceDownstreamFeeders, "\"x\"", "gone"},
      {"feeder-setTextInLine", feederSetTextInLine, "f", "gone T"},
      {"getIndexes", oneLineGetIndexes, "\"x\"", "gone"},
      {"insertFeederBlock", feederInsertBlock, "f \"OCP\" nil 5", "gone \"OCP\" nil \"WB\" 1.0"},
      {"removeFeederBlock", feederRemoveBlock, "f 5", "gone \"OCP\""},
      {"feeder-flipBlock", feederFlipBlock, "f 5", "gone \"OCP\""},
      {"feeder-setBlockLocation", feederSetBlockLocation, "f \"OCP\" \"x\" T", "gone \"OCP\" '(0.0 0.0) T"},
      {"feeder-setStartBlock", feederSetStartBlock, "f 5", "gone \"WB\""},
      {"feeder-setEndBlock", feederSetEndBlock, "f 5", "gone \"WB\""},
      {"feeder-removeAutoBreaks", feederRemoveAutoBreaks, "\"x\"", "gone"},
      {"feeder-insertAutoBreaks", feederInsertAutoBreaks, "f 0 '(0.0 0.0) 1.0 5", "gone 0 '(0.0 0.0) 1.0 \"WB\""},
      {"explode", oneLineExplode, "\"x\"", "gone"},
      {"panel-getMeterInfo", oneLineGetMeterInfo, "\"x\"", "gone"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    takeOutput();
    EXPECT_EQ(call(row.impl, ""), "nil");
    EXPECT_EQ(takeOutput(), "\nWrong type of arguments passed.\n");
    EXPECT_EQ(call(row.impl, row.mistyped), "nil");
    EXPECT_EQ(takeOutput(), "\nWrong type of arguments passed.\n");
    EXPECT_EQ(call(row.impl, row.unopened), "nil");
    EXPECT_EQ(takeOutput(), "\nBad data passed .\n");
  }
  // An entity of the wrong kind cannot be opened as what the function needs.
  for (int (*impl)() : {feederGetPoints, feederResetConn, oneLineGetIndexes}) {
    run("(entdel gone)");  // back: a line, not a feeder
    takeOutput();
    EXPECT_EQ(call(impl, "gone"), "nil");
    run("(entdel gone)");
    EXPECT_EQ(takeOutput(), "\nBad data passed .\n");
  }
  EXPECT_EQ(call(deviceUpstreamFeeders, "f"), "nil");
  EXPECT_EQ(takeOutput(), "\nBad data passed .\n");
  EXPECT_EQ(call(feederHighlight, "f 3"), "nil");  // a segment it does not have
  EXPECT_EQ(takeOutput(), "\nBad data passed .\n");
}

TEST_F(FeederLisp, ConnectLinksBothEndsAndRoutesByDefault) {
  connect();
  EXPECT_EQ(call(feederGetPoints, "f"), "((0.0 -2.0 0.0) (10.0 -2.0 0.0) (10.0 -28.0 0.0) (20.0 -28.0 0.0))");
  EXPECT_EQ(call(oneLineGetIndexes, "f"), "((90 . 12) (91 . 4) (93 . 7))");
  EXPECT_EQ(call(oneLineGetIndexes, "up"), "((90 . 12))");
  EXPECT_EQ(call(deviceDownstreamFeeders, "up"), lisp::toPrin1(doc->lispNamespace().evalString("(list f)", "t")));
  EXPECT_EQ(call(deviceUpstreamFeeders, "down"), lisp::toPrin1(doc->lispNamespace().evalString("(list f)", "t")));
  EXPECT_EQ(call(deviceUpstreamFeeders, "up"), "nil");
  const std::string info = call(feederGetBlockInfo, "f \"OCP\"");
  for (const char* part : {"(\"sBlock\" . \"WB\")", "(\"sLayer\" . \"E-FDR\")", "(\"iSegment\" . 0)",
                           "(\"sText\" . \"CB\")", "(\"dValue\" . 2.0)", "(\"bFlip\")"}) {
    EXPECT_NE(info.find(part), std::string::npos) << part << " in " << info;
  }
  EXPECT_EQ(call(feederGetBlockInfo, "f \"Meter\""), "nil");
  // The argument between the devices is passed over, whatever it is; the
  // vertices given are the route; the second circuit's feeder is feed2.
  ASSERT_NE(call(feederConnect, "8 up up down 2 nil \"\" 1.0 T '((0 -2) (20 -30))").find("<Entity"),
            std::string::npos);
  keep("g");
  EXPECT_EQ(call(feederGetPoints, "g"), "((0.0 -2.0 0.0) (20.0 -30.0 0.0))");
  {
    Opened<oneLineBlock> d(idOf("down"));
    EXPECT_EQ(d->feed1(), idOf("f"));
    EXPECT_EQ(d->feed2(), idOf("g"));
    Opened<oneLineConnection> g(idOf("g"));
    EXPECT_TRUE(g->textInLine());
  }
  // Without a downstream device: a stub out of the upstream one.
  ASSERT_NE(call(feederConnect, "9 up nil nil 1 nil \"\" 1.0 nil nil").find("<Entity"), std::string::npos);
  EXPECT_EQ(call(feederGetPoints, "(entlast)"), "((0.0 -2.0 0.0) (0.25 -2.0 0.0))");
  EXPECT_EQ(call(oneLineGetIndexes, "(entlast)"), "((90 . 12) (91 . 0) (93 . 9))");
  // Re-routing after the devices moved by other means.
  EXPECT_EQ(call(feederSetPoints, "g '((0.0 0.0) (5.0 5.0) (9.0 9.0))"), "T");
  EXPECT_EQ(call(feederResetConn, "g"), "T");
  EXPECT_EQ(call(feederGetPoints, "g"), "((0.0 -2.0 0.0) (10.0 -2.0 0.0) (10.0 -30.0 0.0) (20.0 -30.0 0.0))");
  EXPECT_EQ(call(feederSetIxCircuit, "g 31"), "T");
  EXPECT_EQ(call(oneLineGetIndexes, "g"), "((90 . 12) (91 . 4) (93 . 31))");
  // setDownConn moves the feeder to the other feed of its device.
  EXPECT_EQ(call(feederSetDownConn, "g 1"), "T");
  {
    Opened<oneLineBlock> d(idOf("down"));
    EXPECT_EQ(d->feed1(), idOf("g"));
    EXPECT_TRUE(d->feed2().isNull());
  }
  EXPECT_EQ(call(feederSetUpConn, "g"), "T");
}

TEST_F(FeederLisp, GeometryEdits) {
  connect();
  EXPECT_EQ(call(feederSetEndPoint, "f '(25.0 -35.0)"), "T");
  EXPECT_EQ(call(feederGetPoints, "f"), "((0.0 -2.0 0.0) (10.0 -2.0 0.0) (10.0 -35.0 0.0) (25.0 -35.0 0.0))");
  EXPECT_EQ(call(feederSetStartPoint, "f '(0.0 4.0)"), "T");
  EXPECT_EQ(call(feederGetPoints, "f"), "((0.0 4.0 0.0) (10.0 4.0 0.0) (10.0 -35.0 0.0) (25.0 -35.0 0.0))");
  EXPECT_EQ(call(feederMoveSegment, "f 1 '(12.0 0.0)"), "T");
  EXPECT_EQ(call(feederGetPoints, "f"), "((0.0 4.0 0.0) (12.0 4.0 0.0) (12.0 -35.0 0.0) (25.0 -35.0 0.0))");
  EXPECT_EQ(call(feederMoveSegment, "f 3 '(12.0 0.0)"), "nil");
  takeOutput();
  EXPECT_EQ(call(feederRemoveWirePoint, "f '(12.0 5.0)"), "0");
  EXPECT_EQ(call(feederRemoveWirePoint, "f '(0.0 4.0)"), "0");
  EXPECT_EQ(call(feederRemoveWirePoint, "f '(0.0 4.0)"), "-1");
  EXPECT_EQ(call(feederGetPoints, "f"), "((12.0 -35.0 0.0) (25.0 -35.0 0.0))");
  // Interactive vertices: a pick on the feeder, then one near its end.
  run("(input-push '(\"20,-35\"))");
  EXPECT_EQ(call(feederAddWirePoint, ""), "T");
  EXPECT_NE(output.find("\nSelect point on feeder to insert segment at:"), std::string::npos);
  EXPECT_EQ(call(feederGetPoints, "f"), "((12.0 -35.0 0.0) (20.0 -35.0 0.0) (25.0 -35.0 0.0))");
  run("(input-push '(\"24,-35\"))");
  EXPECT_EQ(call(feederAddWirePointAtEnd, ""), "T");
  EXPECT_EQ(call(feederGetPoints, "f"), "((12.0 -35.0 0.0) (20.0 -35.0 0.0) (25.0 -35.0 0.0) (25.0 -35.0 0.0))");
  run("(input-push '(\"ESC\"))");
  EXPECT_EQ(call(feederAddWirePoint, ""), "nil");
  // Nothing there: no feeder.
  run("(input-push '(\"500,500\"))");
  EXPECT_EQ(call(feederAddWirePointAtEnd, ""), "nil");
  EXPECT_EQ(call(feederHighlight, "f 0"), "T");
  {
    Opened<oneLineConnection> feeder(idOf("f"));
    EXPECT_TRUE(feeder->isHighlighted());
    EXPECT_EQ(feeder->highlightedSegment(), 0);
  }
}

TEST_F(FeederLisp, FeederBlocksBreaksAndEndSymbols) {
  connect();
  // Without a point the meter goes on the longest segment.
  EXPECT_EQ(call(feederInsertBlock, "f \"Meter\" T \"WB\" 1.0"), "T");
  const std::string meter = call(oneLineGetMeterInfo, "f");
  EXPECT_NE(meter.find("(\"sMeterBlock\" . \"WB\")"), std::string::npos) << meter;
  EXPECT_NE(meter.find("(\"pBlock\" 10.0 -15.0 0.0)"), std::string::npos) << meter;
  EXPECT_NE(meter.find("(\"bFlipMeter\" . T)"), std::string::npos) << meter;
  EXPECT_EQ(call(feederSetBlockLocation, "f \"Meter\" '(15.0 -27.0) nil"), "T");
  EXPECT_NE(call(feederGetBlockInfo, "f \"Meter\"").find("(\"pBlock\" 15.0 -28.0 0.0)"), std::string::npos);
  EXPECT_EQ(call(feederFlipBlock, "f \"Meter\""), "T");
  EXPECT_NE(call(feederGetBlockInfo, "f \"Meter\"").find("(\"bFlip\" . T)"), std::string::npos);
  EXPECT_EQ(call(feederFlipBlock, "f \"ID\""), "nil");
  // Placed by the user: a point, or Enter for the default place.
  run("(input-push '(\"3,-10\"))");
  EXPECT_EQ(call(feederInsertBlock, "f \"DISCONNECT\" nil \"WB\" 1.0 T"), "T");
  EXPECT_NE(output.find("\nSpecify feeder block insertion location or [<Default location>]: "), std::string::npos);
  EXPECT_NE(call(feederGetBlockInfo, "f \"DISCONNECT\"").find("(\"iSegment\" . 1)"), std::string::npos);
  run("(input-push '(\"\"))");
  EXPECT_EQ(call(feederInsertBlock, "f \"DISCONNECT\" nil \"WB\" 1.0 T"), "T");
  EXPECT_NE(call(feederGetBlockInfo, "f \"DISCONNECT\"").find("(\"pBlock\" 18.5 -28.0 0.0)"), std::string::npos);
  EXPECT_EQ(call(feederRemoveBlock, "f \"DISCONNECT\""), "T");
  EXPECT_EQ(call(feederRemoveBlock, "f \"DISCONNECT\""), "nil");
  EXPECT_EQ(call(feederInsertBlock, "f \"ID\" nil \"NO-SUCH-BLOCK\" 1.0 nil"), "nil");

  EXPECT_EQ(call(feederInsertAutoBreaks, "f 1 '(10.0 -20.0) 1.0 \"WB\""), "T");
  // Each symbol adds its two cut points.
  EXPECT_EQ(call(feederGetPointsWithBreaks, "f").find("(10.0 -19.0 0.0) (10.0 -21.0 0.0)") != std::string::npos,
            true)
      << lisp::toPrin1(last);
  EXPECT_EQ(call(feederRemoveAutoBreaks, "f"), "T");
  run("(input-push '(\"10,-20\"))");
  EXPECT_EQ(call(feederRemoveWireBreak, ""), "nil");  // none to remove
  EXPECT_NE(output.find("\nSelect feeder near break to remove:"), std::string::npos);

  EXPECT_EQ(call(feederSetStartBlock, "f \"WB\""), "T");
  EXPECT_EQ(call(feederSetEndBlock, "f \"WB\""), "T");
  {
    Opened<oneLineConnection> feeder(idOf("f"));
    EXPECT_NE(feeder->startBlock(), nullptr);
    EXPECT_NE(feeder->endBlock(), nullptr);
  }
  EXPECT_EQ(call(feederSetEndBlock, "f nil"), "T");
  {
    Opened<oneLineConnection> feeder(idOf("f"));
    EXPECT_EQ(feeder->endBlock(), nullptr);
  }
  // Layers by feeder-block type, the text layer and the leader settings.
  EXPECT_EQ(call(feederSetWireLayers, "f \"E-TXT\" T \"E-TXT\" nil '(\"OCP\" \"E-OCP\" T) \"DOT\" 1.5"), "T");
  {
    Opened<oneLineConnection> feeder(idOf("f"));
    EXPECT_EQ(nameOf(feeder->textLayer()), "E-TXT");
    EXPECT_TRUE(feeder->leaderLayer().isNull());  // its flag was nil
    EXPECT_EQ(feeder->leaderStyleName(), "DOT");
    EXPECT_EQ(nameOf(feeder->feederItem("OCP")->layer), "E-OCP");
    EXPECT_EQ(nameOf(feeder->feederItem("Meter")->layer), "");
  }
  EXPECT_EQ(call(feederSetTextInLine, "f T"), "T");
  EXPECT_EQ(call(feederDoubleWidth, "f"), "T");
  // Explode hands back the pieces, added beside the feeder.
  call(oneLineExplode, "f");
  keep("pieces");
  // Three segments, two of them cut by a symbol: 5 lines; 2 symbols; the start block.
  EXPECT_EQ(run("(length pieces)"), "8");
  EXPECT_EQ(run("(cdr (assoc 0 (entget (car pieces))))"), "\"LINE\"");
  EXPECT_EQ(call(feederGetPoints, "f").substr(0, 2), "((");
}

TEST_F(FeederLisp, DrawingAFeederWithTheJig) {
  run("(setvar \"OSMODE\" 35)");
  run("(input-push '(\"0,0\" \"0,-10\" \"U\" \"0,-20\" \"20,-20\" \"\"))");
  EXPECT_EQ(call(feederInsertLineWithoutPanel, ""), "((0.0 0.0 0.0) (0.0 -20.0 0.0) (20.0 -20.0 0.0))");
  const std::string prompts = takeOutput();
  for (const char* prompt :
       {"\nSpecify start point at upstream distribution equipment or [Reverse direction / Offset from other "
        "feeder ]: ",
        "\nSpecify next point or [Undo/ Offset from other feeder]: ",
        "\nSpecify next point or [Undo / Finish/ Offset from other feeder]: "}) {
    EXPECT_NE(prompts.find(prompt), std::string::npos) << prompt << " in " << prompts;
  }
  EXPECT_EQ(run("(getvar \"OSMODE\")"), "35");
  // Drawn from the downstream end: handed back upstream first.
  run("(input-push '(\"R\" \"0,-20\" \"0,0\" \"F\"))");
  EXPECT_EQ(call(feederInsertLine, ""), "((0.0 0.0 0.0) (0.0 -20.0 0.0))");
  EXPECT_NE(takeOutput().find("\nSpecify start point at downstream distribution equipment or [Reverse direction / "
                              "<use Default starting point>]: "),
            std::string::npos);
  // Beside another feeder at its offset distance, on the side picked.
  connect();
  run("(input-push '(\"O\" \"5,-2\" \"5,5\" \"40,0\" \"40,-30\" \"N\" \"50,-30\" \"\"))");
  call(feederInsertLineWithoutPanel, "");
  EXPECT_TRUE(approx("((10.0 -1.7 0.0) (20.0 -27.7 0.0) (50.0 -30.0 0.0))")) << lisp::toPrin1(last);
  const std::string offsetPrompts = takeOutput();
  for (const char* prompt : {"\nSelect feeder to offset from:", "\nSelect point on side to offset:",
                             "\nSpecify next point or [Undo/ Not offset from other feeder]: ",
                             "\nSpecify next point or [Undo / Finish/ Not offset from other feeder]: "}) {
    EXPECT_NE(offsetPrompts.find(prompt), std::string::npos) << prompt;
  }
  // Esc draws nothing and gives the snap mode back.
  run("(input-push '(\"0,0\" \"ESC\"))");
  EXPECT_EQ(call(feederInsertLine, ""), "nil");
  EXPECT_EQ(run("(getvar \"OSMODE\")"), "35");
}

}  // namespace
}  // namespace onelinetest
