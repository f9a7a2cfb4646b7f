// The editing commands on standard entities and on the plug-in's tag: the
// result must equal a freshly made entity of the expected geometry (entity
// list, and where the arithmetic is exact the undo record byte for byte),
// plug-in entities must be edited through their own hooks, and one U must
// bring the source back to its exact record and take away what the command
// created.
#include "command_fixture.h"

namespace {

const char* kHelpers =
    "(defun mk (l) (entmake l) (entlast))"
    "(defun line (a b) (mk (list '(0 . \"LINE\") (cons 10 a) (cons 11 b))))"
    "(defun circ (c r) (mk (list '(0 . \"CIRCLE\") (cons 10 c) (cons 40 r))))"
    "(defun pline (a b) (mk (list '(0 . \"LWPOLYLINE\") '(100 . \"AcDbEntity\") '(100 . \"AcDbPolyline\")"
    "  '(90 . 2) '(70 . 0) (cons 10 a) (cons 10 b))))"
    "(defun hook (name) (cdr (assoc name (tag-hooks))))";

struct Case {
  const char* name;
  const char* make;      // makes the source entity, bound to e
  const char* command;   // the command, from LISP
  const char* result;    // the entity to check afterwards
  const char* expected;  // makes an entity the result must equal
  bool exact;            // the result's undo record equals the expected one's
  const char* hook;      // a tag hook the command must have gone through
  bool sourceErased = false;
};

const Case kCases[] = {
    {"move line", "(line '(0 0 0) '(10 0 0))", "(command \"MOVE\" e \"\" '(0 0) '(5 0))", "e",
     "(line '(5 0 0) '(15 0 0))", true, nullptr},
    {"move circle", "(circ '(0 0 0) 2.0)", "(command \"_.move\" e \"\" '(1 1) '(6 1))", "e", "(circ '(5 0 0) 2.0)",
     true, nullptr},
    {"move polyline", "(pline '(0 0) '(10 0))", "(command \"MOVE\" e \"\" '(0 0) '(5 0))", "e",
     "(pline '(5 0) '(15 0))", true, nullptr},
    {"move tag", "(tag-make '(0 0) '(10 0) 2.0)", "(command \"MOVE\" e \"\" '(0 0) '(5 0))", "e",
     "(tag-make '(5 0) '(15 0) 2.0)", true, "transform"},
    {"move by displacement", "(tag-make '(0 0) '(10 0) 2.0)", "(command \"MOVE\" e \"\" '(5 0) \"\")", "e",
     "(tag-make '(5 0) '(15 0) 2.0)", true, "transform"},
    {"copy line", "(line '(0 0 0) '(10 0 0))", "(command \"COPY\" e \"\" '(0 0) '(0 5))", "(entlast)",
     "(line '(0 5 0) '(10 5 0))", true, nullptr},
    {"copy tag", "(tag-make '(0 0) '(10 0) 2.0)", "(command \"COPY\" e \"\" '(0 0) '(0 5))", "(entlast)",
     "(tag-make '(0 5) '(10 5) 2.0)", true, "transform"},
    {"rotate line", "(line '(0 0 0) '(10 0 0))", "(command \"ROTATE\" e \"\" '(0 0) 90)", "e",
     "(line '(0 0 0) '(0 10 0))", false, nullptr},
    {"rotate tag by degrees", "(tag-make '(0 0) '(10 0) 2.0)", "(command \"ROTATE\" e \"\" '(0 0) 90)", "e",
     "(tag-make '(0 0) '(0 10) 2.0)", false, "transform"},
    {"scale circle", "(circ '(1 0 0) 2.0)", "(command \"SCALE\" e \"\" '(0 0) 2)", "e", "(circ '(2 0 0) 4.0)", true,
     nullptr},
    {"scale polyline", "(pline '(0 0) '(10 0))", "(command \"SCALE\" e \"\" '(0 0) 0.5)", "e",
     "(pline '(0 0) '(5 0))", true, nullptr},
    {"scale tag", "(tag-make '(0 0) '(10 0) 2.0)", "(command \"SCALE\" e \"\" '(0 0) 2)", "e",
     "(tag-make '(0 0) '(20 0) 4.0)", true, "transform"},
    {"mirror line keeps source", "(line '(1 0 0) '(10 0 0))", "(command \"MIRROR\" e \"\" '(0 0) '(0 1) \"N\")",
     "(entlast)", "(line '(-1 0 0) '(-10 0 0))", false, nullptr},
    {"mirror tag erasing the source mirrors the tag itself", "(tag-make '(1 0) '(10 0) 2.0)",
     "(command \"MIRROR\" e \"\" '(0 0) '(0 1) \"Yes\")", "e", "(tag-make '(-1 0) '(-10 0) 2.0)", false,
     "transform", false},
    {"stretch line end", "(line '(0 0 0) '(10 0 0))",
     "(command \"STRETCH\" \"CROSSING 8,-1 12,1\" \"\" '(0 0) '(5 0))", "e", "(line '(0 0 0) '(15 0 0))", true,
     nullptr},
    {"stretch polyline by corners", "(pline '(0 0) '(10 0))",
     "(command \"STRETCH\" \"C\" '(8 -1) '(12 1) \"\" '(0 0) '(5 0))", "e", "(pline '(0 0) '(15 0))", true,
     nullptr},
    {"stretch tag", "(tag-make '(0 0) '(10 0) 2.0)",
     "(command \"STRETCH\" \"CROSSING 8,-1 12,1\" \"\" '(0 0) '(5 0))", "e", "(tag-make '(0 0) '(15 0) 2.0)", true,
     "moveStretch"},
    {"stretch falls back on grips", "(tag-make '(0 0) '(10 0) 2.0 \"stiff\")",
     "(command \"STRETCH\" \"CROSSING 8,-1 12,1\" \"\" '(0 0) '(5 0))", "e",
     "(tag-make '(0 0) '(15 0) 2.0 \"stiff\")", true, "moveGrips"},
    {"stretch moves what is inside", "(tag-make '(0 0) '(10 0) 2.0)",
     "(command \"STRETCH\" \"CROSSING -3,-3 12,3\" \"\" '(0 0) '(0 5))", "e", "(tag-make '(0 5) '(10 5) 2.0)",
     true, "transform"},
    {"stretch moves a given set whole", "(circ '(0 0 0) 2.0)",
     "(command \"STRETCH\" (ssadd e) \"\" '(0 0) '(5 0))", "e", "(circ '(5 0 0) 2.0)", true, nullptr},
    {"gripmove tag radius", "(tag-make '(0 0) '(10 0) 2.0)", "(command \"GRIPMOVE\" e \"2\" '(0 0) '(1 0))", "e",
     "(tag-make '(0 0) '(10 0) 3.0)", true, "moveGrips"},
    {"gripmove line ends", "(line '(0 0 0) '(10 0 0))", "(command \"GRIPMOVE\" e \"0,2\" '(0 0) '(0 3))", "e",
     "(line '(0 3 0) '(10 3 0))", true, nullptr},
};

TEST_F(CommandTest, EditCommandsGoThroughHooksAndUndoExactly) {
  run(kHelpers);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    clearDrawing();
    run(std::string("(setq e ") + c.make + ")");
    const AcDbObjectId source = idOf("e");
    ASSERT_FALSE(source.isNull());
    const std::string before = record(source);
    const int alive = liveEntities();
    run("(tag-reset)");
    run(c.command);
    run(std::string("(setq r ") + c.result + " x " + c.expected + ")");
    EXPECT_TRUE(sameData("r", "x"));
    if (c.exact) {
      EXPECT_EQ(record(idOf("r")), record(idOf("x")));
    }
    if (c.hook != nullptr) {
      EXPECT_NE(run(std::string("(hook \"") + c.hook + "\")"), "nil");
    }
    EXPECT_EQ(source.isErased(), c.sourceErased);
    run("(entdel x)");

    run("(command \"U\")");
    EXPECT_EQ(record(source), before);
    EXPECT_FALSE(source.isErased());
    EXPECT_EQ(liveEntities(), alive);
  }
}

TEST_F(CommandTest, ExplodeAppendsPiecesWithTheSourceProperties) {
  run(kHelpers);
  addLayer("PARTS", false);
  run("(setq e (tag-make '(0 0) '(10 0) 2.0) c (circ '(20 0 0) 1.0))");
  const AcDbObjectId tag = idOf("e");
  {
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(ent, tag, AcDb::kForWrite), Acad::eOk);
    ent->setLayer("PARTS");
    ent->setColorIndex(1);
    ent->close();
  }
  const std::string before = record(tag);
  const AcDbObjectId circle = idOf("c");
  const std::string circleBefore = record(circle);
  takeOutput();
  run("(command \"EXPLODE\" (ssadd c (ssadd e)) \"\")");
  EXPECT_NE(takeOutput().find("1 object could not be exploded."), std::string::npos);
  EXPECT_TRUE(tag.isErased());
  EXPECT_FALSE(circle.isErased());
  EXPECT_EQ(record(circle), circleBefore);
  EXPECT_EQ(run("(hook \"explode\")"), "1");
  // The tag explodes into its line and a point at its head, never a circle.
  EXPECT_EQ(run("(mapcar '(lambda (g) (cdr (assoc g (entget (entlast))))) '(0 8 62 10))"),
            "(\"POINT\" \"PARTS\" 1 (0.0 0.0 0.0))");
  EXPECT_EQ(run("(setq p (entnext c)) (mapcar '(lambda (g) (cdr (assoc g (entget p)))) '(0 8 62 10 11))"),
            "(\"LINE\" \"PARTS\" 1 (0.0 0.0 0.0) (10.0 0.0 0.0))");
  const int alive = liveEntities();
  run("(command \"U\")");
  EXPECT_FALSE(tag.isErased());
  EXPECT_EQ(record(tag), before);
  EXPECT_EQ(liveEntities(), alive - 2 + 1);
}

TEST_F(CommandTest, EntitiesOnLockedLayersAreSkipped) {
  run(kHelpers);
  addLayer("FIXED", true);
  run("(setq a (mk '((0 . \"LINE\") (8 . \"FIXED\") (10 0.0 0.0 0.0) (11 1.0 0.0 0.0))) b (line '(0 0 0) '(1 0 0)))");
  const std::string lockedBefore = record(idOf("a"));
  takeOutput();
  run("(command \"MOVE\" (ssadd b (ssadd a)) \"\" '(0 0) '(0 7))");
  EXPECT_NE(takeOutput().find("1 was on a locked layer."), std::string::npos);
  EXPECT_EQ(record(idOf("a")), lockedBefore);
  EXPECT_EQ(run("(cdr (assoc 10 (entget b)))"), "(0.0 7.0 0.0)");
  // Nothing on the locked layer alone: the command has nothing to work on.
  run("(command \"ERASE\" a \"\")");
  EXPECT_FALSE(idOf("a").isErased());
}

TEST_F(CommandTest, OopsBringsBackTheLastErasedSet) {
  run(kHelpers);
  run("(setq a (line '(0 0 0) '(1 0 0)) b (circ '(5 5 0) 1.0) c (circ '(9 9 0) 1.0))");
  run("(command \"ERASE\" c \"\")");
  run("(command \"ERASE\" a b \"\")");
  EXPECT_TRUE(idOf("a").isErased());
  EXPECT_TRUE(idOf("b").isErased());
  run("(command \"OOPS\")");
  EXPECT_FALSE(idOf("a").isErased());
  EXPECT_FALSE(idOf("b").isErased());
  EXPECT_TRUE(idOf("c").isErased());
  takeOutput();
  run("(command \"OOPS\")");
  EXPECT_NE(takeOutput().find("Nothing to restore."), std::string::npos);
}

TEST_F(CommandTest, ListAndGripsPrintThroughTheEntity) {
  run("(setq e (tag-make '(0 0) '(10 0) 2.5))");
  takeOutput();
  run("(command \"LIST\" e \"\")");
  const std::string listing = takeOutput();
  EXPECT_NE(listing.find("TESTTAG"), std::string::npos) << listing;
  EXPECT_NE(listing.find("radius     2.5000"), std::string::npos) << listing;
  run("(command \"GRIPS\" e)");
  EXPECT_NE(takeOutput().find("\n  0: 0,0,0\n  1: 10,0,0\n  2: 2.5,0,0"), std::string::npos);
}

}  // namespace
