// The LISP functions that create one-line panels and block devices and read
// their geometry back.
#include "core/lisp_framework.h"
#include "lisp/value.h"
#include "oneline/oneline_lisp.h"
#include "oneline_fixture.h"

namespace onelinetest {
namespace {

using namespace qs::elec;
namespace lisp = qs::lisp;

class OneLineLisp : public OneLineSession {
 protected:
  // Calls a module function through its guard with the arguments the LISP
  // expression (a list) evaluates to; the printed result.
  std::string call(int (*impl)(), const std::string& arguments) {
    const lisp::Value args = doc->lispNamespace().evalString("(list " + arguments + ")", "test");
    last = host().runAsCall(lisp::vectorFromList(args), [impl] { return guardN(impl); });
    return lisp::toPrin1(last);
  }
  void keep(const char* variable) { doc->lispNamespace().set(variable, last); }
  lisp::Value last;
};

TEST_F(OneLineLisp, PanelFromCornersWithBlocksAndMeter) {
  ASSERT_EQ(db->setDimscale(2.0), Acad::eOk);
  const AcDbObjectId style = [&] {
    auto* rec = new AcDbTextStyleTableRecord;
    rec->setName("ONELINE");
    AcDbTextStyleTable* table = nullptr;
    EXPECT_EQ(db->getTextStyleTable(table, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    EXPECT_EQ(table->add(id, rec), Acad::eOk);
    table->close();
    rec->close();
    return id;
  }();
  const AcDbObjectId text = addLayer("E-TEXT");
  const std::string made = call(oneLineInsertPanel,
                                "\"Panel\" 4 '(0.0 100.0) '(40.0 0.0) \"LUGS\" T \"\" nil \"BRK\" T nil "
                                "\"ONELINE\" \"E-TEXT\" \"E-TEXT\" \"DOT\" 10.0 2.5 1.0 T T");
  ASSERT_NE(made.find("<Entity name"), std::string::npos) << made << output;
  keep("p");
  const std::vector<AcDbObjectId> panels = modelSpaceIds(db, oneLinePanel::desc());
  ASSERT_EQ(panels.size(), 1u);
  {
    Opened<oneLinePanel> p(panels[0]);
    EXPECT_EQ(p->rowIndex(), 4);
    EXPECT_EQ(p->textStyle(), style);
    EXPECT_EQ(p->textLayer(), text);
    EXPECT_EQ(p->leaderStyleName(), "DOT");
    EXPECT_EQ(p->textScale(), 2.5);
    EXPECT_TRUE(p->block(oneLinePanel::kTop) != nullptr);
    EXPECT_EQ(p->block(oneLinePanel::kBottom), nullptr);  // its flag was nil
  }
  EXPECT_EQ(call(oneLineGetPanelPoints, "p"), "((0.0 100.0 0.0) (40.0 0.0 0.0))");
  EXPECT_EQ(call(oneLineGetDefaultInPoint, "p 1"), "(20.0 91.0 0.0)");  // the lugs' OUT
  EXPECT_EQ(call(oneLineGetDefaultOutPoint, "p"), "(20.0 10.0 0.0)");
  EXPECT_EQ(call(oneLinePanelInsertMeter, "p \"MTR\""), "T");
  EXPECT_EQ(call(oneLinePanelGetMeterBlock, "p"), "\"MTR\"");
  const std::string bus = call(oneLineGetBusPoints, "p");
  EXPECT_NE(bus.find("(\"pTop\" 20.0 90.0 0.0)"), std::string::npos) << bus;
  EXPECT_NE(bus.find("(\"bVerticalMainBreaker\")"), std::string::npos) << bus;
  EXPECT_EQ(bus.find("pHorizontalStart"), std::string::npos) << bus;
  EXPECT_EQ(call(oneLineSetPanelBumpPoints, "p '(10.0 0.0) '(30.0 -6.0) 1"), "T");
  EXPECT_EQ(call(oneLineGetPanelBumpPoints, "p"), "((10.0 0.0 0.0) (30.0 -6.0 0.0) 1)");
  EXPECT_EQ(call(oneLineDrawBus, "p nil"), "T");
  EXPECT_EQ(call(oneLineIncludeBus, "p"), "nil");
  EXPECT_EQ(call(oneLineGetBusPoints, "p"), "nil");
  EXPECT_EQ(call(oneLineGetDefaultInPoint, "p 1"), "(20.0 100.0 0.0)");
  EXPECT_EQ(call(oneLinePanelRemoveMeter, "p"), "T");
  EXPECT_EQ(call(oneLinePanelGetMeterBlock, "p"), "\"\"");
}

TEST_F(OneLineLisp, BlockDeviceAndItsTerminals) {
  const AcDbObjectId xfmr = makeBlock("XFMR", {{"IN", pt(0, 2), "ABOVE"}, {"OUT", pt(0, -2), "BELOW"}});
  (void)xfmr;
  ASSERT_NE(call(oneLineInsertBlock, "\"Panel\" 2 '(50.0 50.0) \"XFMR\" 1.5").find("<Entity name"),
            std::string::npos)
      << output;
  keep("dev");
  EXPECT_EQ(call(oneLineGetBlockName, "dev"), "\"XFMR\"");
  EXPECT_EQ(call(oneLineGetDefaultInPoint, "dev 1"), "(50.0 52.0 0.0)");
  EXPECT_EQ(call(oneLineGetDefaultInDirection, "dev 1"), "\"ABOVE\"");
  EXPECT_EQ(call(oneLineGetDefaultOutDirection, "dev"), "\"BELOW\"");
  EXPECT_EQ(call(oneLineSetBlockScale, "dev 3.0"), "T");
  EXPECT_EQ(call(oneLineGetDefaultOutPoint, "dev"), "(50.0 44.0 0.0)");
  EXPECT_EQ(call(oneLineSetReference, "dev \"EquL\" 8"), "T");
  EXPECT_EQ(call(oneLineHighlightDevice, "dev T"), "T");
  {
    Opened<oneLineBlock> device(modelSpaceIds(db, oneLineBlock::desc()).front());
    EXPECT_TRUE(device->isHighlighted());
    EXPECT_EQ(device->rowIndex(), 8);
  }
  EXPECT_EQ(call(oneLineHighlightDevice, "dev nil"), "T");
  const std::string extents = call(oneLineExtents, "dev");
  EXPECT_EQ(extents, "((47.0 47.0 0.0) (53.0 53.0 0.0))");
  // A block the drawing does not have and the library cannot find makes nothing.
  EXPECT_EQ(call(oneLineInsertBlock, "\"Panel\" 3 '(0.0 0.0) \"NO-SUCH-SYMBOL\" 1.0"), "nil");
  EXPECT_EQ(modelSpaceIds(db, oneLineBlock::desc()).size(), 1u);
  // Wrong arguments are refused.
  EXPECT_EQ(call(oneLineGetPanelPoints, "dev"), "nil");
  EXPECT_EQ(call(oneLineInsertBlock, "\"Panel\" \"x\""), "nil");
}

}  // namespace
}  // namespace onelinetest
