#include <unistd.h>

#include <filesystem>

#include "lisp_test_support.h"

namespace qs::lisp::testing {
namespace {

using BuiltinsTest = LispTest;

TEST_F(BuiltinsTest, Arithmetic) {
  expectCases({
      {"(+)", "0"},
      {"(+ 1 2 3)", "6"},
      {"(+ 1 2.5)", "3.5"},
      {"(- 10)", "-10"},
      {"(- 10 3 2)", "5"},
      {"(*)", "0"},
      {"(* 2 3.0)", "6.0"},
      {"(/ 7 2)", "3"},
      {"(/ -7 2)", "-3"},
      {"(/ 7 2.0)", "3.5"},
      {"(/ 7 2 2.0)", "1.5"},  // integer division happens before the real joins in
      {"(/ 5)", "5"},
      {"(/ 1 0)", "error: divide by zero"},
      {"(/ 1.0 0)", "error: divide by zero"},
      {"(+ 1 \"2\")", "error: bad argument type: numberp: \"2\""},
      {"(1+ 5)", "6"},
      {"(1- 5.5)", "4.5"},
      {"(abs -3)", "3"},
      {"(abs -3.5)", "3.5"},
      {"(max 4.07 -144)", "4.07"},
      {"(max -88 19 5 2)", "19"},
      {"(max 2.1 4 8)", "8.0"},
      {"(min 1 2.0)", "1.0"},
      {"(rem 42 12)", "6"},
      {"(rem 12.0 16)", "12.0"},
      {"(rem -7 2)", "-1"},
      {"(rem 5 0)", "error: divide by zero"},
      {"(gcd 81 57)", "3"},
      {"(fix 3.7)", "3"},
      {"(fix -3.7)", "-3"},
      {"(fix 1e10)", "1.0e+10"},
      {"(float 3)", "3.0"},
      {"(sqrt 16)", "4.0"},
      {"(sqrt -4)", "error: function undefined for argument: -4"},
      {"(expt 2 4)", "16"},
      {"(expt 3.0 2.0)", "9.0"},
      {"(expt 2 -1)", "0"},
      {"(exp 1.0)", "2.71828"},
      {"(log 4.5)", "1.50408"},
      {"(log 0)", "error: function undefined for argument: 0"},
      {"(list (sin 0) (cos 0) (atan 1) (atan -1 0) (atan 0.5 1.0))", "(0.0 1.0 0.785398 -1.5708 0.463648)"},
      {"(list (minusp -0.1) (minusp 0) (zerop 0.0) (zerop 1) (numberp 1.5) (numberp \"1\"))", "(T nil T nil T nil)"},
      {"(minusp \"a\")", "error: bad argument type: numberp: \"a\""},
  });
}

TEST_F(BuiltinsTest, BitwiseOperations) {
  expectCases({
      {"(~ 3)", "-4"},
      {"(~ 0)", "-1"},
      {"(logand 7 15 3)", "3"},
      {"(logior 1 4)", "5"},
      {"(logand)", "0"},
      {"(lsh 2 1)", "4"},
      {"(lsh 2 -1)", "1"},
      {"(lsh 40 2)", "160"},
      {"(lsh -1 -28)", "15"},
      {"(lsh 1 32)", "0"},
      {"(boole 1 12 5)", "4"},
      {"(boole 6 6 5)", "3"},
      {"(boole 7 1 2 4)", "7"},
      {"(boole 8 0 0)", "-1"},
      {"(logand 1.5 1)", "error: bad argument type: fixnump: 1.5"},
  });
}

TEST_F(BuiltinsTest, IntegerArithmeticWrapsAt32Bits) {
  expectCases({
      {"(+ 2147483647 1)", "-2147483648"},
      {"(- -2147483648 1)", "2147483647"},
      {"(* 65536 65536)", "0"},
      {"(* 2147483647 2)", "-2"},
      {"(* 100000 100000)", "1410065408"},
      {"(- -2147483648)", "-2147483648"},
      {"(abs -2147483648)", "-2147483648"},
      {"(/ -2147483648 -1)", "-2147483648"},
      {"(1+ 2147483647)", "-2147483648"},
      {"(1- -2147483648)", "2147483647"},
      {"(expt 2 31)", "-2147483648"},
      {"(lsh 1 31)", "-2147483648"},
      // Once a real takes part nothing wraps.
      {"(+ 2147483647 1.0)", "2.14748e+09"},
  });
}

TEST_F(BuiltinsTest, ComparisonAndPredicates) {
  expectCases({
      {"(= 4 4.0)", "T"},
      {"(= 20 388)", "nil"},
      {"(= 2.4 2.4 2.4)", "T"},
      {"(= 499 499 500)", "nil"},
      {"(= \"me\" \"me\")", "T"},
      {"(/= 10 20)", "T"},
      {"(/= \"you\" \"you\")", "nil"},
      {"(/= 10 20 10 20 20)", "nil"},
      {"(< 10 20)", "T"},
      {"(< \"b\" \"c\")", "T"},
      {"(< 357 33.4)", "nil"},
      {"(< 2 3 88)", "T"},
      {"(< 2 3 4 4)", "nil"},
      {"(<= \"b\" \"b\")", "T"},
      {"(> 120 17)", "T"},
      {"(>= 77 4 4)", "T"},
      {"(>= 77 4 9)", "nil"},
      {"(< 1 \"a\")", "error: bad argument type: numberp: \"a\""},
      {"(list (eq 'a 'a) (eq '(1) '(1)) (eq 5 5) (eq \"s\" \"s\"))", "(T nil T nil)"},
      {"(setq f3 '(a b)) (eq f3 f3)", "T"},
      {"(equal '(a (b 1.0) \"s\") '(a (b 1.0) \"s\"))", "T"},
      {"(equal 1.123456 1.123457)", "nil"},
      {"(equal 1.123456 1.123457 0.000001)", "T"},
      {"(equal '(1.0 2.0) '(1.0001 2.0) 0.001)", "T"},
      {"(equal '(1.0 2.0) '(1.01 2.0) 0.001)", "nil"},
      {"(equal 1 1.0)", "T"},
      {"(equal \"a\" \"A\")", "nil"},
      {"(list (not nil) (null '(1)) (atom 'a) (atom '(1)) (atom nil))", "(T nil T nil T)"},
      {"(list (listp nil) (listp '(1 . 2)) (listp 1))", "(T T nil)"},
      {"(setq bb 1) (list (boundp 'bb) (boundp 'never-set) (boundp 'car) (boundp t))", "(T nil T T)"},
      {"(mapcar 'type (list 1 1.0 \"s\" 'a '(1) car if (lambda (x) x)))", "(INT REAL STR SYM LIST SUBR SUBR USUBR)"},
      {"(type nil)", "nil"},
  });
}

TEST_F(BuiltinsTest, ListFunctions) {
  expectCases({
      {"(list (car '(a b)) (cdr '(a b)) (car nil) (cdr '(1 . 2)))", "(A (B) nil 2)"},
      {"(list (cadr '(1 2 3)) (cddr '(1 2 3)) (caar '((1) 2)) (cdar '((1 5) 2)))", "(2 (3) 1 (5))"},
      {"(list (caddr '(1 2 3)) (cdddr '(1 2 3 4)) (cadar '((1 2) 3)) (cadddr '(1 2 3 4)))", "(3 (4) 2 4)"},
      {"(car 'a)", "error: bad argument type: consp A"},
      {"(cons 1 '(2 3))", "(1 2 3)"},
      {"(cons 'a 'b)", "(A . B)"},
      {"(list)", "nil"},
      {"(append '(1 2) '(3) nil '(4 5))", "(1 2 3 4 5)"},
      {"(append '(1) 2)", "error: bad argument type: listp 2"},
      {"(list (length '(1 2 3)) (length nil))", "(3 0)"},
      {"(length '(1 . 2))", "error: bad list: (1 . 2)"},
      {"(reverse '(1 2 3))", "(3 2 1)"},
      {"(list (nth 1 '(a b c)) (nth 5 '(a)) (nth -1 '(a)))", "(B nil nil)"},
      {"(list (last '(1 2 3)) (last nil))", "(3 nil)"},
      {"(member 'c '(a b c d))", "(C D)"},
      {"(member '(1) '(0 (1) 2))", "((1) 2)"},
      {"(member 'q '(a))", "nil"},
      {"(assoc 'size '((name box) (size 3)))", "(SIZE 3)"},
      {"(assoc 8 '((0 . \"LINE\") (8 . \"0\")))", "(8 . \"0\")"},
      {"(subst 'qq 'b '(a b (c d) b))", "(A QQ (C D) QQ)"},
      {"(subst 'qq '(c d) '(a b (c d) b))", "(A B QQ B)"},
      {"(subst '(qq rr) '(c d) '(a b (c d) b))", "(A B (QQ RR) B)"},
      {"(apply '+ '(1 2 3))", "6"},
      {"(mapcar '1+ '(10 20 30))", "(11 21 31)"},
      {"(mapcar '+ '(10 20 30) '(4 3))", "(14 23)"},
      {"(mapcar '(lambda (x) (+ x 3)) '(10 20 30))", "(13 23 33)"},
      {"(mapcar 'cons '(a b) '(1 2))", "((A . 1) (B . 2))"},
      {"(vl-remove 'b '(a b c b))", "(A C)"},
      {"(vl-remove-if 'minusp '(1 -2 3 -4))", "(1 3)"},
      {"(vl-remove-if-not 'numberp '(1 a \"s\" 2.0))", "(1 2.0)"},
      {"(list (vl-position 'c '(a b c)) (vl-position 'z '(a)))", "(2 nil)"},
      {"(vl-some '= '(1 2 3) '(3 2 1))", "T"},
      {"(vl-some '(lambda (x) (if (> x 1) (* x 10))) '(1 2 3))", "20"},
      {"(list (vl-every 'numberp '(1 2.0)) (vl-every '= '(1 2) '(1 3)) (vl-every 'minusp nil))", "(T nil T)"},
      {"(vl-member-if 'minusp '(1 -2 3))", "(-2 3)"},
  });
}

TEST_F(BuiltinsTest, Sorting) {
  expectCases({
      // Repeated integers and strings collapse to one, repeated reals all stay.
      {"(vl-sort '(28 9.0 11 44 28 15.0 28.0 9.0 44 2 1 7 88) '<)", "(1 2 7 9.0 9.0 11 15.0 28 28.0 44 88)"},
      {"(vl-sort-i '(28 9.0 11 44 28 15.0 28.0 9.0 44 2 1 7 88) '<)", "(10 9 11 7 1 2 5 6 4 0 8 3 12)"},
      {"(vl-sort '(\"b\" \"a\" \"c\" \"a\") '<)", "(\"a\" \"b\" \"c\")"},
      {"(vl-sort '(3 1 2) '>)", "(3 2 1)"},
      {"(vl-sort '((1 . \"b\") (0 . \"a\")) (function (lambda (x y) (< (car x) (car y)))))",
       "((0 . \"a\") (1 . \"b\"))"},
      {"(vl-sort-i '(\"c\" \"a\" \"b\") '<)", "(1 2 0)"},
      // A predicate that is not a strict ordering still gives a sorted list.
      {"(vl-sort '(5 3 5 1 3 1 4 2) '<=)", "(1 2 3 4 5)"},
      {"(acad_strlsort '(\"banana\" \"Apple\" \"cherry\"))", "(\"Apple\" \"banana\" \"cherry\")"},
      {"(acad_strlsort '(\"a\" 1))", "error: bad argument type: stringp 1"},
      {"(vl-sort '(3 1 2) 'undefined-predicate)", "error: no function definition: UNDEFINED-PREDICATE"},
  });
}

TEST_F(BuiltinsTest, StringFunctions) {
  expectCases({
      {"(strcat \"a\" \"bc\" \"\")", "\"abc\""},
      {"(strcat)", "\"\""},
      {"(strcat \"a\" 1)", "error: bad argument type: stringp 1"},
      {"(list (strlen \"abc\" \"de\") (strlen))", "(5 0)"},
      {"(substr \"Hello World\" 7)", "\"World\""},
      {"(substr \"Hello\" 2 3)", "\"ell\""},
      {"(substr \"Hello\" 10)", "\"\""},
      {"(substr \"Hello\" 4 10)", "\"lo\""},
      {"(substr \"Hello\" 0)", "error: bad argument value: 0"},
      {"(list (strcase \"Sample\") (strcase \"Sample\" t))", "(\"SAMPLE\" \"sample\")"},
      {"(list (ascii \"A\") (ascii \"\") (chr 65) (chr 10))", "(65 0 \"A\" \"\\n\")"},
      {"(list (atoi \"97\") (atoi \"3.9\") (atoi \"-3x\") (atoi \"x\"))", "(97 3 -3 0)"},
      {"(list (atof \"97.1\") (atof \"-3\") (atof \"x\"))", "(97.1 -3.0 0.0)"},
      {"(list (itoa 33) (itoa -17))", "(\"33\" \"-17\")"},
      {"(list (vl-string-search \"foo\" \"pfooyfoo\") (vl-string-search \"foo\" \"pfooyfoo\" 2))", "(1 5)"},
      {"(vl-string-search \"x\" \"abc\")", "nil"},
      {"(vl-string-subst \"one\" \"two\" \"two two\")", "\"one two\""},
      {"(vl-string-subst \"X\" \"a\" \"banana\" 2)", "\"banXna\""},
      {"(vl-string-trim \" \\t\" \"  hi \\t\")", "\"hi\""},
      {"(vl-string-left-trim \" \" \"  hi  \")", "\"hi  \""},
      {"(vl-string-right-trim \" \" \"  hi  \")", "\"  hi\""},
      {"(vl-string-translate \"abc\" \"xyz\" \"aabbcc d\")", "\"xxyyzz d\""},
      {"(vl-prin1-to-string '(1 \"a\"))", "\"(1 \\\"a\\\")\""},
      {"(vl-princ-to-string '(1 \"a\"))", "\"(1 a)\""},
      {"(vl-symbol-name 'abc)", "\"ABC\""},
      {"(read \"(a b)\")", "(A B)"},
      {"(read \"  42 more\")", "42"},
      {"(read \"\")", "nil"},
      {"(read \"(\")", "error: malformed list on input (read:1)"},
      {"(vl-string->list \"AB\")", "(65 66)"},
      {"(vl-list->string '(72 105))", "\"Hi\""},
  });
}

TEST_F(BuiltinsTest, Geometry) {
  expectCases({
      {"(polar '(1.0 1.0) 0 2.0)", "(3.0 1.0)"},
      {"(polar '(1 1 5) (/ pi 2) 2)", "(1.0 3.0 5.0)"},
      {"(distance '(1.0 2.5 3.0) '(7.7 2.5 3.0))", "6.7"},
      {"(distance '(0 0) '(3 4 12))", "5.0"},  // a 2-D point measures in the plane
      {"(distance '(0 0 0) '(3 4 12))", "13.0"},
      {"(angle '(1.0 1.0) '(1.0 4.0))", "1.5708"},
      {"(angle '(5.0 1.33) '(2.4 1.33))", "3.14159"},
      {"(angle '(0 0) '(1 -1))", "5.49779"},
      {"(inters '(0.0 0.0) '(2.0 2.0) '(0.0 2.0) '(2.0 0.0))", "(1.0 1.0)"},
      {"(inters '(0 0) '(1 1) '(0 2) '(1 1.5))", "nil"},
      {"(inters '(0 0) '(1 1) '(0 2) '(1 1.5) nil)", "(1.33333 1.33333)"},
      {"(inters '(0 0) '(1 0) '(0 1) '(1 1) nil)", "nil"},
      {"(inters '(0 0 0) '(2 2 2) '(0 2 0) '(2 0 2))", "(1.0 1.0 1.0)"},
      {"(inters '(0 0 0) '(1 0 0) '(0 1 1) '(0 2 1) nil)", "nil"},
      {"(distance '(1) '(2 3))", "error: bad argument type: 2D/3D point: (1)"},
  });
}

TEST_F(BuiltinsTest, PrintingToTheCommandLine) {
  const std::vector<Case> cases = {
      {"(princ \"a\\nb\")", "a\nb"},
      {"(prin1 \"a\\nb\")", "\"a\\nb\""},
      {"(print 'x)", "\nX "},
      {"(prompt \"hi\")", "hi"},
      {"(terpri)", "\n"},
      {"(write-line \"text\")", "text\n"},
      {"(write-char 65)", "A"},
      {"(princ 3.14159265)", "3.14159"},
      {"(princ (list 1.0 100000.0 1e20 1234567.0))", "(1.0 100000.0 1.0e+20 1.23457e+06)"},
      {"(prin1 '(1 \"a\" 2.5 (b . c) nil))", "(1 \"a\" 2.5 (B . C) nil)"},
      {"(princ '(1 \"a\"))", "(1 a)"},
      {"(prin1 \"tab\\there\\e\\\\\")", "\"tab\\there\\e\\\\\""},
  };
  for (const auto& c : cases) {
    output.clear();
    run(c.source);
    EXPECT_EQ(output, c.expected) << "source: " << c.source;
  }
  // The printing functions return their argument; without one they return a
  // symbol that prints as nothing.
  EXPECT_EQ(run("(princ \"s\")"), "\"s\"");
  EXPECT_EQ(run("(prompt \"s\")"), "nil");
  EXPECT_EQ(run("(princ)"), "");
}

TEST_F(BuiltinsTest, PrintedFormsOfHostObjects) {
  EXPECT_EQ(toPrin1(makeEname(0x1a2b, 7)), "<Entity name: 1a2b>");
  EXPECT_EQ(toPrin1(std::make_shared<PickSet>(3)), "<Selection set: 3>");
  std::string subr = toPrin1(ns.get("car"));
  EXPECT_EQ(subr.rfind("#<SUBR @", 0), 0u) << subr;
  EXPECT_EQ(subr.substr(subr.size() - 5), " CAR>");
  EXPECT_EQ(run("(defun named () 1) (vl-prin1-to-string named)").rfind("\"#<USUBR @", 0), 0u);
}

class FileBuiltinsTest : public LispTest {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("qs_lisp_files_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ns.set("dir", makeString(dir.string() + "/"));
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(FileBuiltinsTest, WriteThenReadBack) {
  EXPECT_EQ(run("(setq f (open (strcat dir \"a.txt\") \"w\"))"
                "(write-line \"one\" f) (princ \"two\" f) (write-char 33 f) (prin1 \"q\" f) (print 5 f)"
                "(close f)"),
            "nil");
  EXPECT_EQ(run("(setq f (open (strcat dir \"a.txt\") \"r\"))"
                "(list (read-line f) (read-char f) (read-line f) (read-line f) (read-line f))"),
            "(\"one\" 116 \"wo!\\\"q\\\"\" \"5 \" nil)");
  EXPECT_EQ(run("(close f)"), "nil");
  EXPECT_EQ(run("(close f)"), "error: bad argument type: streamp #<file \"" + dir.string() + "/a.txt\">");
  EXPECT_EQ(run("(setq f (open (strcat dir \"a.txt\") \"a\")) (write-line \"more\" f) (close f)"
                "(setq f (open (strcat dir \"a.txt\") \"R\")) (repeat 2 (read-line f)) (read-line f)"),
            "\"5 more\"");
  EXPECT_EQ(run("(read-line f)"), "nil");
  EXPECT_EQ(run("(close f) (type f)"), "FILE");
}

TEST_F(FileBuiltinsTest, FailuresAndFileManagement) {
  expectCases({
      {"(open (strcat dir \"no/such/dir/x\") \"w\")", "nil"},
      {"(open (strcat dir \"missing\") \"r\")", "nil"},
      {"(open (strcat dir \"x\") \"x\")", "error: bad argument value: \"x\""},
      {"(setq f (open (strcat dir \"r.txt\") \"w\")) (write-line \"x\" f) (close f)", "nil"},
  });
  std::string path = (dir / "r.txt").string();
  EXPECT_EQ(run("(findfile (strcat dir \"r.txt\"))"), toPrin1(makeString(path)));
  EXPECT_EQ(run("(setq f (open (strcat dir \"r.txt\") \"r\")) (write-line \"no\" f)"),
            "error: bad argument type: streamp #<file \"" + path + "\">");
  run("(close f)");
  EXPECT_EQ(run("(vl-file-rename (strcat dir \"r.txt\") (strcat dir \"s.txt\"))"), "T");
  EXPECT_EQ(run("(vl-file-rename (strcat dir \"r.txt\") (strcat dir \"s.txt\"))"), "nil");
  EXPECT_EQ(run("(list (vl-file-delete (strcat dir \"s.txt\")) (vl-file-delete (strcat dir \"s.txt\")))"), "(T nil)");
  EXPECT_EQ(run("(findfile (strcat dir \"s.txt\"))"), "nil");
  EXPECT_EQ(run("(getenv \"QS_LISP_SURELY_UNSET_VARIABLE\")"), "nil");
}

}  // namespace
}  // namespace qs::lisp::testing
