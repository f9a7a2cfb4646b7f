// The LISP side of input: the get... functions with queued answers, and
// trans between world, UCS, extrusion and entity systems.
#include "db/entities.h"
#include "input_fixture.h"

namespace {

struct LispCase {
  std::vector<std::string> answers;
  const char* source;
  const char* result;   // prin1 of the value, or "error: ..."
  const char* printed;  // must appear in the output ("" for nothing to check)
};

TEST_F(InputSession, GetFunctionsReadQueuedAnswers) {
  const LispCase cases[] = {
      {{"1,2"}, "(getpoint \"\\nPick: \")", "(1.0 2.0 0.0)", "\nPick: 1,2"},
      {{"@1,1"}, "(getpoint '(5 5) \"\\nNext: \")", "(6.0 6.0 0.0)", "\nNext: @1,1"},
      {{""}, "(getpoint)", "nil", ""},
      {{"ESC"}, "(getpoint)", "error: Function cancelled", "*Cancel*"},
      {{"r"}, "(progn (initget \"Left Right\") (getpoint))", "\"Right\"", ""},
      {{"", "maybe", "N"}, "(progn (initget 1 \"Yes No\") (getkword \"\\nOK? \"))", "\"No\"",
       "\nOK? maybe\nInvalid option keyword."},
      {{"Y"}, "(progn (initget 1 \"Yes No\") (getkword))", "\"Yes\"", ""},
      {{""}, "(getkword)", "nil", ""},
      {{"x", "12"}, "(getint \"\\nCount: \")", "12", "\nRequires an integer value."},
      {{"-1", "0", "3"}, "(progn (initget 6) (getreal))", "3.0", "\nValue must be positive and nonzero."},
      {{"3,4"}, "(getdist '(0 0))", "5.0", ""},
      {{"0,0", "0,2"}, "(getdist)", "2.0", "\nSpecify second point: 0,2"},
      {{"0,1"}, "(equal (getangle '(0 0)) (/ pi 2) 1e-12)", "T", ""},
      {{"180"}, "(equal (getorient) pi 1e-12)", "T", ""},
      {{"7,8"}, "(getcorner '(0 0) \"\\nOther corner: \")", "(7.0 8.0 0.0)", "\nOther corner: 7,8"},
      {{"hello world"}, "(getstring T \"\\nName: \")", "\"hello world\"", "\nName: hello world"},
      {{"hello world"}, "(getstring \"\\nName: \")", "\"hello\"", ""},
      {{""}, "(getstring)", "\"\"", ""},
      {{}, "(list (input-push '(\"a\" \"b\" \"\")) (input-pending) (input-clear) (input-pending))",
       "(3 3 nil 0)", ""},
      {{}, "(input-push \"1,1\")", "1", ""},
      {{}, "(input-push '(1 2))", "error: bad argument type: stringp 1", ""},
      {{}, "(alert \"Careful\")", "nil", "Careful"},
  };
  for (const LispCase& c : cases) {
    qs::ed::inputSource().clear();
    takeOutput();
    EXPECT_EQ(evalWith(c.answers, c.source), c.result) << c.source;
    const std::string out = takeOutput();
    EXPECT_NE(out.find(c.printed), std::string::npos) << c.source << " printed:\n" << out;
  }
}

// A drawing with a circle whose extrusion points down and a line, for the
// entity coordinate systems.
TEST_F(InputSession, TransConvertsBetweenSystems) {
  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(acdbOpenObject(ms, doc->database()->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  auto* circle = new AcDbCircle(AcGePoint3d(1, 2, 3), AcGeVector3d(0, 0, -1), 1.0);
  auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
  AcDbObjectId circleId;
  AcDbObjectId lineId;
  ASSERT_EQ(ms->appendAcDbEntity(circleId, circle), Acad::eOk);
  ASSERT_EQ(ms->appendAcDbEntity(lineId, line), Acad::eOk);
  circle->close();
  line->close();
  ms->close();
  for (const auto& [name, id] : {std::pair{"circle", circleId}, std::pair{"line", lineId}}) {
    ads_name n{};
    ASSERT_EQ(acdbGetAdsName(n, id), Acad::eOk);
    doc->lispNamespace().set(name, qs::lisp::makeEname(n[0], n[1]));
  }

  struct TransCase {
    const char* setup;  // evaluated first (UCS changes)
    const char* form;
    const char* expected;
  };
  // The arbitrary-axis rule gives normal (0,0,-1) the axes (-1,0,0) and (0,1,0).
  const TransCase cases[] = {
      {"(ucs-world)", "(trans '(1 2 3) 0 1)", "(1 2 3)"},
      {"(ucs-world)", "(trans '(1 2) 1 0)", "(1 2 0)"},
      {"(ucs-world)", "(trans '(1 2 3) '(0 0 -1) 0)", "(-1 2 -3)"},
      {"(ucs-world)", "(trans '(-1 2 -3) 0 '(0 0 -1))", "(1 2 3)"},
      {"(ucs-world)", "(trans '(-1 2 -3) 0 circle)", "(1 2 3)"},
      {"(ucs-world)", "(trans '(4 5 6) line 0)", "(4 5 6)"},
      {"(ucs-set '(10 0 0) '(0 1 0) '(-1 0 0))", "(trans '(10 1 0) 0 1)", "(1 0 0)"},
      {"(ucs-set '(10 0 0) '(0 1 0) '(-1 0 0))", "(trans '(1 0 0) 1 0)", "(10 1 0)"},
      {"(ucs-set '(10 0 0) '(0 1 0) '(-1 0 0))", "(trans '(1 0 0) 1 0 T)", "(0 1 0)"},
      {"(ucs-set '(10 0 0) '(0 1 0) '(-1 0 0))", "(trans '(1 0 0) 2 0)", "(10 1 0)"},
      {"(ucs-set '(10 0 0) '(0 1 0) '(-1 0 0))", "(trans '(1 2 3) 1 '(0 0 -1))", "(-8 1 -3)"},
      // ydir only picks the plane: it is squared up to the x axis.
      {"(ucs-set '(0 0 0) '(1 0 0) '(1 1 0))", "(cadr (ucs-get))", "(1 0 0)"},
      {"(ucs-set '(0 0 0) '(1 0 0) '(1 1 0))", "(caddr (ucs-get))", "(0 1 0)"},
  };
  for (const TransCase& c : cases) {
    ASSERT_EQ(eval(doc, c.setup), "T") << c.setup;
    const std::string form = std::string("(equal ") + c.form + " '" + c.expected + " 1e-9)";
    EXPECT_EQ(eval(doc, form), "T") << c.setup << " " << c.form << " gave " << eval(doc, c.form);
  }
  const struct {
    const char* form;
    const char* error;
  } errors[] = {
      {"(trans '(1 2) 3 0)", "error: bad argument value: 3"},
      {"(trans '(1 2) '(0 0 0) 0)", "error: zero extrusion direction"},
      {"(ucs-set '(0 0 0) '(1 0 0) '(2 0 0))", "error: invalid UCS: the axes are zero or parallel"},
      {"(trans \"p\" 0 1)", "error: bad argument type: point \"p\""},
  };
  for (const auto& e : errors) EXPECT_EQ(eval(doc, e.form), e.error) << e.form;

  // The plug-in call agrees with (trans).
  eval(doc, "(ucs-set '(10 0 0) '(0 1 0) '(-1 0 0))");
  const ads_point world = {10, 1, 0};
  ads_point ucs;
  resbuf from{};
  from.restype = RTSHORT;
  from.resval.rint = 0;
  resbuf to{};
  to.restype = RTSHORT;
  to.resval.rint = 1;
  ASSERT_EQ(acedTrans(world, &from, &to, 0, ucs), RTNORM);
  EXPECT_NEAR(ucs[0], 1.0, 1e-12);
  EXPECT_NEAR(ucs[1], 0.0, 1e-12);
  to.restype = RT3DPOINT;
  to.resval.rpoint[0] = to.resval.rpoint[1] = to.resval.rpoint[2] = 0.0;
  EXPECT_EQ(acedTrans(world, &from, &to, 0, ucs), RTERROR);
}

}  // namespace
