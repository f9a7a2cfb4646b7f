#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "lisp_test_support.h"

namespace qs::lisp::testing {
namespace {

using EvalTest = LispTest;

TEST_F(EvalTest, SpecialFormsAndFunctionCalls) {
  expectCases({
      {"t", "T"},
      {"nil", "nil"},
      {"unbound-symbol", "nil"},
      {"\"s\"", "\"s\""},
      {"(setq a 1 b (+ a 1))", "2"},
      {"(setq a 1 b (+ a 1)) (list a b)", "(1 2)"},
      {"(if nil 1)", "nil"},
      {"(if 0 'yes 'no)", "YES"},
      {"(cond ((= 1 2) 'a) ((+ 1 2)) (t 'c))", "3"},
      {"(cond ((= 1 2) 'a))", "nil"},
      {"(setq i 0 s 0) (list (while (< i 5) (setq s (+ s i) i (1+ i))) s)", "(5 10)"},
      {"(setq n 0) (repeat 4 (setq n (+ n 2)))", "8"},
      {"(repeat 0 1)", "nil"},
      {"(setq acc nil) (foreach x '(1 2 3) (setq acc (cons x acc))) acc", "(3 2 1)"},
      {"(progn 1 2 3)", "3"},
      {"(and 1 2) ", "T"},
      {"(and 1 nil (car 5))", "nil"},
      {"(or nil 2)", "T"},
      {"(or nil nil)", "nil"},
      {"(defun sq (x) (* x x))", "SQ"},
      {"(defun sq (x) (* x x)) (sq 7)", "49"},
      {"((lambda (a b) (- a b)) 10 3)", "7"},
      {"(apply '(lambda (x) (* 2 x)) '(21))", "42"},
      {"(apply (function (lambda (x) (* 3 x))) '(2))", "6"},
      {"(defun-q dq (x) (+ x 1)) (list (dq 1) dq)", "(2 ((X) (+ X 1)))"},
      {"(defun noargs () 5) (noargs)", "5"},
      {"(eval '(+ 1 2))", "3"},
      {"(set 'sym 9) sym", "9"},
      {"(quote (a b))", "(A B)"},
  });
}

TEST_F(EvalTest, ErrorsOfEvaluation) {
  expectCases({
      {"(nosuchfunction 1)", "error: no function definition: NOSUCHFUNCTION"},
      {"(setq notfn 5) (notfn)", "error: bad function: 5"},
      {"(defun two (a b) a) (two 1)", "error: too few arguments"},
      {"(defun two (a b) a) (two 1 2 3)", "error: too many arguments"},
      {"(car)", "error: too few arguments"},
      {"(car '(1) '(2))", "error: too many arguments"},
      {"(setq 5 1)", "error: bad argument type: symbolp 5"},
      {"(setq \"s\" 1)", "error: bad argument type: symbolp \"s\""},
      {"(setq a)", "error: too few arguments"},
      {"(setq t 1)", "error: attempt to set a constant: T"},
      {"(if)", "error: too few arguments"},
      {"(if 1 2 3 4)", "error: too many arguments"},
      {"(repeat 1.5 1)", "error: bad argument type: fixnump: 1.5"},
      {"(defun bad (1) 1)", "error: bad formal argument list: (1)"},
      {"(exit)", "error: quit / exit abort"},
      {"(quit)", "error: quit / exit abort"},
  });
}

TEST_F(EvalTest, DynamicScopingRestoresBindingsEvenAfterAnError) {
  run("(setq x 'global y 'global-y)"
      "(defun show () (list x y))"
      "(defun inner (x / y) (setq y 'local-y) (show))"
      "(defun failing (x / y) (setq y 'local-y) (/ 1 0))");
  // The callee sees the caller's parameter and local: scoping is dynamic.
  EXPECT_EQ(run("(inner 'param)"), "(PARAM LOCAL-Y)");
  EXPECT_EQ(run("(list x y)"), "(GLOBAL GLOBAL-Y)");
  EXPECT_EQ(run("(failing 'param)"), "error: divide by zero");
  EXPECT_EQ(run("(list x y)"), "(GLOBAL GLOBAL-Y)");
  // A symbol that was unbound before the call is unbound again after it.
  EXPECT_EQ(run("(defun g (/ fresh) (setq fresh 1) (car 1)) (g)"), "error: bad argument type: consp 1");
  EXPECT_FALSE(ns.isBound(rt.symbol("fresh")));
  // foreach binds its variable for the loop only.
  EXPECT_EQ(run("(setq e 'outer) (foreach e '(1 2) (/ e 0))"), "error: divide by zero");
  EXPECT_EQ(run("e"), "OUTER");
}

TEST_F(EvalTest, LocalsShadowBuiltinsOnlyDuringTheCall) {
  EXPECT_EQ(run("(defun f (/ list) list) (f)"), "nil");
  EXPECT_EQ(run("(list 1 2)"), "(1 2)");
  EXPECT_EQ(run("(defun g (car) car) (g 5)"), "5");
  EXPECT_EQ(run("(car '(7))"), "7");
}

TEST_F(EvalTest, TopLevelReportsErrorsThroughTheCommandLine) {
  Value result;
  EXPECT_TRUE(ns.evalTopLevel("(+ 1 2)", "cmd", &result));
  EXPECT_EQ(toPrin1(result), "3");
  EXPECT_FALSE(ns.evalTopLevel("(car 1)", "cmd"));
  EXPECT_EQ(output, "; error: bad argument type: consp 1\n");
  output.clear();
  EXPECT_FALSE(ns.evalTopLevel("(car", "cmd"));
  EXPECT_EQ(output, "; error: malformed list on input (cmd:1)\n");
}

TEST_F(EvalTest, UserErrorHandlerReceivesTheMessage) {
  run("(defun *error* (msg) (setq caught msg) (princ (strcat \"handled: \" msg)))");
  EXPECT_FALSE(ns.evalTopLevel("(/ 5 0)", "cmd"));
  EXPECT_EQ(output, "handled: divide by zero");
  EXPECT_EQ(run("caught"), "\"divide by zero\"");

  // An error inside the handler is printed plainly instead of recursing.
  output.clear();
  run("(defun *error* (msg) (car msg))");
  EXPECT_FALSE(ns.evalTopLevel("(exit)", "cmd"));
  EXPECT_EQ(output, "; error: bad argument type: consp \"quit / exit abort\"\n");
}

TEST_F(EvalTest, CatchAllApplyTurnsErrorsIntoValues) {
  expectCases({
      {"(vl-catch-all-apply '+ '(1 2))", "3"},
      {"(vl-catch-all-error-p (vl-catch-all-apply '+ '(1 2)))", "nil"},
      {"(setq r (vl-catch-all-apply '/ '(1 0))) (vl-catch-all-error-p r)", "T"},
      {"(vl-catch-all-error-message (vl-catch-all-apply '/ '(1 0)))", "\"divide by zero\""},
      {"(vl-catch-all-error-message (vl-catch-all-apply 'exit nil))", "\"quit / exit abort\""},
      {"(vl-catch-all-error-message (vl-catch-all-apply (function (lambda () (undefined-fn))) nil))",
       "\"no function definition: UNDEFINED-FN\""},
      {"(type (vl-catch-all-apply '/ '(1 0)))", "VL-CATCH-ALL-APPLY-ERROR"},
      {"(vl-catch-all-apply '/ '(1 0))", "#<%catch-all-apply-error%>"},
      // The error object is not a list that user data can imitate.
      {"(vl-catch-all-error-p (cons 'vl-catch-all-apply-error \"x\"))", "nil"},
      {"(vl-catch-all-error-message 5)", "error: bad argument type: vl-catch-all-apply-error 5"},
  });
  // Bindings made inside the failed call are undone.
  EXPECT_EQ(run("(setq v 1) (defun h (v) (car v)) (vl-catch-all-apply 'h '(2)) v"), "1");
}

TEST_F(EvalTest, DepthGuardStopsRunawayRecursion) {
  rt.maxDepth = 500;
  EXPECT_EQ(run("(defun down (n) (if (> n 0) (+ 1 (down (1- n))) 0)) (down 100)"), "100");
  EXPECT_EQ(run("(down 1000)"), "error: stack overflow");
  EXPECT_EQ(ns.depth, 0);
  EXPECT_EQ(run("(defun forever () (forever)) (forever)"), "error: stack overflow");
  EXPECT_EQ(run("(setq self 'self) (apply 'self nil)"), "error: stack overflow");
  EXPECT_EQ(ns.depth, 0);
}

TEST_F(EvalTest, DefaultDepthLimitIsReachedWithoutExhaustingTheStack) {
  EXPECT_EQ(run("(defun forever (n) (if t (forever (1+ n)))) (forever 0)"), "error: stack overflow");
}

TEST_F(EvalTest, LongListsAreReleasedWithoutRecursion) {
  EXPECT_EQ(run("(setq big nil) (repeat 200000 (setq big (cons 1 big))) (length big)"), "200000");
  EXPECT_EQ(run("(setq big nil)"), "nil");
  EXPECT_EQ(run("(setq deep nil) (repeat 100000 (setq deep (list deep))) (setq deep nil)"), "nil");
}

TEST_F(EvalTest, ExternalFunctionsGoThroughTheRuntimeHook) {
  std::vector<Value> seen;
  rt.callExternal = [&](Namespace&, const External& fn, const std::vector<Value>& args) -> Value {
    if (fn.code == 2) throw LispError("plug-in failed");
    seen = args;
    return makeString(fn.name);
  };
  ns.set("ext-fn", std::make_shared<External>("ext-fn", nullptr, 1));
  ns.set("ext-bad", std::make_shared<External>("ext-bad", nullptr, 2));
  EXPECT_EQ(run("(ext-fn (+ 1 2) \"x\")"), "\"ext-fn\"");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(toPrin1(seen[0]), "3");
  EXPECT_EQ(run("(type ext-fn)"), "EXRXSUBR");
  EXPECT_EQ(run("(mapcar 'ext-fn '(1))"), "(\"ext-fn\")");
  EXPECT_EQ(run("(ext-bad)"), "error: plug-in failed");
}

TEST_F(EvalTest, CallByNameAndApplyFromTheHost) {
  run("(defun add3 (a b c) (+ a b c))");
  EXPECT_EQ(toPrin1(ns.callByName("ADD3", {makeInt(1), makeInt(2), makeInt(3)})), "6");
  EXPECT_EQ(toPrin1(ns.callByName("strcat", {makeString("a"), makeString("b")})), "\"ab\"");
  EXPECT_THROW(ns.callByName("missing-fn", {}), LispError);
  EXPECT_EQ(toPrin1(ns.apply(rt.intern("max"), {makeInt(3), makeReal(4.5)})), "4.5");
}

TEST_F(EvalTest, NamespacesKeepSeparateValuesButShareBuiltins) {
  Namespace other(rt);
  run("(setq shared-name 1)");
  EXPECT_EQ(toPrin1(other.evalString("shared-name")), "nil");
  EXPECT_EQ(toPrin1(other.evalString("(setq car 5) car")), "5");
  EXPECT_EQ(run("(car '(1 2))"), "1");
}

class LoadTest : public LispTest {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("qs_lisp_load_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "lib.lsp") << "(setq loaded 1)\n(defun from-lib () 'lib)\n";
    std::ofstream(dir / "broken.lsp") << "(setq before 1)\n\n(setq after";
    rt.findFile = [this](std::string_view name) -> std::string {
      auto p = dir / std::string(name);
      return std::filesystem::exists(p) ? p.string() : std::string();
    };
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(LoadTest, LoadEvaluatesTheFileInTheCallingNamespace) {
  EXPECT_EQ(run("(load \"lib\")"), "FROM-LIB");
  EXPECT_EQ(run("(list loaded (from-lib))"), "(1 LIB)");
  EXPECT_EQ(run("(load \"missing\" 'fallback)"), "FALLBACK");
  EXPECT_EQ(run("(load \"missing\" (lambda () 'called))"), "CALLED");
  EXPECT_EQ(run("(load \"missing\")"), "error: LOAD failed: \"missing\"");
  EXPECT_EQ(run("(findfile \"lib.lsp\")"), toPrin1(makeString((dir / "lib.lsp").string())));
  EXPECT_EQ(run("(findfile \"nope.lsp\")"), "nil");
}

TEST_F(LoadTest, SyntaxErrorInALoadedFileNamesFileAndLine) {
  std::string path = (dir / "broken.lsp").string();
  EXPECT_EQ(run("(load \"broken.lsp\")"), "error: malformed list on input (" + path + ":3)");
  EXPECT_EQ(run("before"), "1");  // forms before the error were evaluated
}

}  // namespace
}  // namespace qs::lisp::testing
