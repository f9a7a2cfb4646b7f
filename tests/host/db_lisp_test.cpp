// The drawing-database builtins of LISP: entity lists and symbol tables.
#include "db/db_repairs.h"
#include "db/db_symbol_tables.h"
#include "db/entities.h"
#include "dxf/dxf_reader.h"
#include "dxf/dxf_writer.h"
#include "host_fixture.h"

namespace {

std::vector<AcDbObjectId> modelSpaceOf(AcDbDatabase& db) {
  AcDbBlockTableRecord* ms = nullptr;
  if (acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead) != Acad::eOk) return {};
  std::vector<AcDbObjectId> ids = ms->entityIds();
  ms->close();
  return ids;
}

class DbLisp : public HostSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    AcDbLine::desc();  // entmake finds classes by their DXF names
    doc = open("a.dxf");
  }
  std::string run(const std::string& source) { return eval(doc, source); }
  AcApDocument* doc = nullptr;
};

TEST_F(DbLisp, EntityListsRoundTrip) {
  EXPECT_EQ(run("(car (entmake '((0 . \"LINE\") (8 . \"Walls\") (10 0.0 0.0 0.0) (11 1.0 2.0 0.0))))"),
            "(0 . \"LINE\")");
  EXPECT_EQ(run("(setq e (entlast)) (mapcar 'car (entget e))"),
            "(-1 0 330 5 100 67 410 8 100 10 11)");
  EXPECT_EQ(run("(list (cdr (assoc 0 (entget e))) (cdr (assoc 8 (entget e))) (assoc 11 (entget e)))"),
            "(\"LINE\" \"Walls\" (11 1.0 2.0 0.0))");
  EXPECT_EQ(run("(cdr (assoc 2 (tblsearch \"LAYER\" \"walls\")))"), "\"Walls\"");
  EXPECT_EQ(run("(eq (cdr (assoc 330 (entget e))) (tblobjname \"BLOCK\" \"*Model_Space\"))"), "T");

  EXPECT_EQ(run("(setq l (entget e)) (entmod (subst '(10 5.0 6.0 0.0) (assoc 10 l) l)) (assoc 10 (entget e))"),
            "(10 5.0 6.0 0.0)");
  EXPECT_EQ(run("(entmod (subst '(8 . \"0\") (assoc 8 l) (entget e))) (cdr (assoc 8 (entget e)))"), "\"0\"");
  EXPECT_EQ(run("(eq (handent (cdr (assoc 5 (entget e)))) e)"), "T");

  EXPECT_EQ(run("(regapp \"MYAPP\")"), "\"MYAPP\"");
  EXPECT_EQ(run("(regapp \"myapp\")"), "nil");
  EXPECT_EQ(run("(entmod (append (entget e) '((-3 (\"NOAPP\" (1000 . \"x\"))))))"), "nil");
  EXPECT_EQ(run("(entmod (append (entget e) '((-3 (\"MYAPP\" (1000 . \"hi\") (1070 . 5) (1010 1.0 2.0 3.0))))))"
                "(assoc -3 (entget e '(\"MY*\")))"),
            "(-3 (\"MYAPP\" (1000 . \"hi\") (1070 . 5) (1010 1.0 2.0 3.0)))");
  EXPECT_EQ(run("(assoc -3 (entget e))"), "nil");

  EXPECT_EQ(run("(eq (entdel e) e)"), "T");
  EXPECT_EQ(run("(list (entget e) (entlast) (entnext))"), "(nil nil nil)");
  EXPECT_EQ(run("(entdel e) (eq (entnext) e)"), "T");
}

// Angles travel in radians in LISP and in degrees in the drawing file.
TEST_F(DbLisp, AnglesAreRadiansInListsAndDegreesInFiles) {
  AcDbArc::desc();
  run("(entmake '((0 . \"ARC\") (10 0.0 0.0 0.0) (40 . 2.0) (50 . 0.0) (51 . 1.5707963267948966)))");
  EXPECT_EQ(run("(rtos (cdr (assoc 51 (entget (entlast)))) 2 6)"), "\"1.570796\"");
  AcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(acdbOpenObject(space, doc->database()->modelSpaceId(), AcDb::kForRead), Acad::eOk);
  const AcDbObjectId id = space->entityIds().back();
  space->close();
  AcDbArc* arc = nullptr;
  ASSERT_EQ(acdbOpenObject(arc, id, AcDb::kForRead), Acad::eOk);
  EXPECT_NEAR(arc->endAngle(), 1.5707963267948966, 1e-12);
  arc->close();
  EXPECT_EQ(run("(setq l (entget (entlast))) (entmod (subst '(50 . 3.0) (assoc 50 l) l))"
                "(rtos (cdr (assoc 50 (entget (entlast)))) 2 6)"),
            "\"3.000000\"");
}

// An old-style polyline is made in steps: header, vertices, SEQEND. Until
// the SEQEND nothing is in the drawing; a vertex without a header fails.
TEST_F(DbLisp, PolylineMadeFromHeaderVerticesAndEnd) {
  AcDb2dPolyline::desc();
  EXPECT_EQ(run("(entmake '((0 . \"VERTEX\") (10 0.0 0.0 0.0)))"), "nil");
  EXPECT_EQ(run("(car (entmake '((0 . \"POLYLINE\") (66 . 1) (70 . 1) (10 0.0 0.0 0.0))))"), "(0 . \"POLYLINE\")");
  EXPECT_EQ(run("(entlast)"), "nil");
  run("(foreach p '((0.0 0.0 0.0) (10.0 0.0 0.0) (10.0 5.0 0.0))"
      "  (entmake (list '(0 . \"VERTEX\") (cons 10 p))))");
  EXPECT_EQ(run("(car (entmake '((0 . \"SEQEND\"))))"), "(0 . \"SEQEND\")");
  EXPECT_EQ(run("(cdr (assoc 0 (entget (entlast))))"), "\"POLYLINE\"");
  AcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(acdbOpenObject(space, doc->database()->modelSpaceId(), AcDb::kForRead), Acad::eOk);
  const AcDbObjectId id = space->entityIds().back();
  space->close();
  AcDb2dPolyline* polyline = nullptr;
  ASSERT_EQ(acdbOpenObject(polyline, id, AcDb::kForRead), Acad::eOk);
  int vertices = 0;
  AcDbObjectIterator* it = polyline->vertexIterator();
  for (; !it->done(); it->step()) ++vertices;
  delete it;
  EXPECT_TRUE(polyline->isClosed());
  polyline->close();
  EXPECT_EQ(vertices, 3);
  EXPECT_EQ(run("(entmake '((0 . \"SEQEND\")))"), "nil");
}

// entmake reads the list through the same DXF fields as a file: a vertex
// count of 2^31-1 must not be trusted for an allocation there either.
TEST_F(DbLisp, AHugeVertexCountFromEntmakeIsNotTrusted) {
  AcDbPolyline::desc();
  EXPECT_EQ(run("(car (entmake '((0 . \"LWPOLYLINE\") (100 . \"AcDbEntity\") (100 . \"AcDbPolyline\")"
                "  (90 . 2147483647) (10 0.0 0.0) (10 3.0 0.0) (10 3.0 4.0))))"),
            "(0 . \"LWPOLYLINE\")");
  EXPECT_EQ(run("(length (vl-remove-if-not '(lambda (g) (= (car g) 10)) (entget (entlast))))"), "3");
  EXPECT_EQ(run("(cdr (assoc 90 (entget (entlast))))"), "3");
}

// What LISP puts into a drawing saves as a file that reads back as it was,
// without repairs: a reference names a block the drawing has, a record's
// name is text, and bytes that are not UTF-8 (chr 176 for a degree sign)
// are saved as the characters of the drawing's code page.
TEST_F(DbLisp, WhatLispMakesSavesAsASoundFile) {
  AcDbBlockReference::desc();
  AcDbText::desc();
  const struct {
    const char* form;
    const char* expected;
  } cases[] = {
      {"(entmake '((0 . \"INSERT\") (10 1.0 1.0 0.0)))", "nil"},
      {"(entmake '((0 . \"INSERT\") (2 . \"NOPE\") (10 1.0 1.0 0.0)))", "nil"},
      {"(entmake '((0 . \"INSERT\") (2 . \"*Model_Space\") (10 1.0 1.0 0.0)))", "nil"},
      {"(cdr (assoc 2 (entmake '((0 . \"INSERT\") (2 . \"MARK\") (10 1.0 1.0 0.0)))))", "\"MARK\""},
      {"(entmod (subst '(2 . \"NOPE\") (assoc 2 (entget (entlast))) (entget (entlast))))", "nil"},
      {"(cdr (assoc 2 (entget (entlast))))", "\"MARK\""},
      {"(regapp (strcat \"APP\" (chr 255)))", "nil"},
      {"(if (entmake (list '(0 . \"TEXT\") '(10 0.0 0.0 0.0) '(40 . 1.0) (cons 1 (strcat \"90\" (chr 176))))) T)", "T"},
  };
  {
    AcDbBlockTable* blocks = nullptr;
    ASSERT_EQ(doc->database()->getBlockTable(blocks, AcDb::kForWrite), Acad::eOk);
    auto* mark = new AcDbBlockTableRecord;
    mark->setName("MARK");
    ASSERT_EQ(blocks->add(mark), Acad::eOk);
    mark->close();
    blocks->close();
  }
  for (const auto& c : cases) EXPECT_EQ(run(c.form), c.expected) << c.form;
  AcDbDatabase again(false);
  std::string error;
  ASSERT_EQ(qs::dxf::readDrawingText(again, qs::dxf::drawingText(*doc->database()), error), Acad::eOk) << error;
  EXPECT_EQ(qs::db::repairReport(qs::db::readRepairs(again)), "No repairs were needed.\n");
  std::string texts;
  for (AcDbObjectId id : modelSpaceOf(again)) {
    AcDbText* text = nullptr;
    if (acdbOpenObject(text, id, AcDb::kForRead) != Acad::eOk) continue;
    texts += text->textString();
    text->close();
  }
  EXPECT_EQ(texts, "90\xC2\xB0") << "the degree sign of code page 1252";
}

TEST_F(DbLisp, SymbolTableLists) {
  EXPECT_EQ(run("(tblsearch \"LAYER\" \"0\")"),
            "((0 . \"LAYER\") (2 . \"0\") (70 . 0) (62 . 7) (6 . \"Continuous\"))");
  EXPECT_EQ(run("(cdr (assoc 3 (tblsearch \"LTYPE\" \"CONTINUOUS\")))"), "\"Solid line\"");
  EXPECT_EQ(run("(tblsearch \"LAYER\" \"none\")"), "nil");
  EXPECT_EQ(run("(list (cdr (assoc 2 (tblnext \"APPID\" T))) (tblnext \"APPID\"))"), "(\"ACAD\" nil)");
  EXPECT_EQ(run("(tblnext \"BLOCK\" T)"), "nil");  // the layout blocks are not listed
  EXPECT_EQ(run("(cdr (assoc 2 (tblsearch \"VPORT\" \"*ACTIVE\")))"), "\"*Active\"");
  EXPECT_EQ(run("(tblsearch \"SHAPES\" \"x\")"), "error: bad argument value: \"SHAPES\"");
  EXPECT_EQ(run("(entget \"x\")"), "error: bad argument type: lentityp \"x\"");
}

}  // namespace
