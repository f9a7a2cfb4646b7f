// What hostile or runaway LISP input meets: data nested past any stack,
// numbers past the range of a real, values no unit format can show, loops
// without end and strings without bound. Each gives a value or a LISP error,
// never a crash, a hang or garbage.
#include <string>

#include "lisp_test_support.h"

namespace qs::lisp::testing {
namespace {

class LimitsTest : public LispTest {};

// A list nested 100000 deep, built in a loop as a script would: printing,
// comparing and substituting walk it without using the C++ stack.
TEST_F(LimitsTest, DeeplyNestedDataIsPrintedComparedAndSubstituted) {
  ASSERT_EQ(run("(setq a nil b nil) (repeat 100000 (setq a (list a) b (list b))) (length a)"), "1");
  EXPECT_EQ(run("(equal a b)"), "T");
  EXPECT_EQ(run("(equal a (list b))"), "nil");
  EXPECT_EQ(run("(setq c (subst 'x nil a)) (equal c a)"), "nil");
  // The innermost nil became X and nothing else changed.
  EXPECT_EQ(run("(setq d c) (repeat 100000 (setq d (car d))) d"), "X");
  const std::string printed = run("(vl-prin1-to-string a)");
  EXPECT_EQ(printed.size(), 2 * 100000 + 3 + 2);  // "((...(nil)...))" in quotes
  EXPECT_EQ(printed.substr(0, 4), "\"(((");
  EXPECT_EQ(printed.substr(printed.size() / 2 - 2, 5), "(nil)");
  EXPECT_EQ(run("(strlen (vl-princ-to-string (list 1 \"s\" (cons 2 3.5) a)))"), "200019");
  // Evaluating it as a form is what meets the evaluator's own depth guard.
  EXPECT_EQ(run("(eval a)"), "error: stack overflow");
  EXPECT_EQ(run("(setq a nil b nil c nil d nil)"), "nil");
}

// Literals and (atof) beyond the largest real are errors, as LISP readers
// answer them; below the smallest they read as zero.
TEST_F(LimitsTest, RealsThatOverflowAreErrors) {
  const std::string hugeInteger(100000, '7');
  expectCases({
      {"1e999", "error: floating-point overflow on input: 1e999 (test:1)"},
      {"(quote (1 -2.5e400))", "error: floating-point overflow on input: -2.5e400 (test:1)"},
      {"(read \"1e999\")", "error: floating-point overflow on input: 1e999 (read:1)"},
      {"(atof \"1e999\")", "error: floating-point overflow: 1e999"},
      {"(atof \"  -1e999xyz\")", "error: floating-point overflow:   -1e999xyz"},
      {"1e-999", "0.0"},
      {"0.000000000000000000001e-400", "0.0"},
      {"(atof \"1e-999\")", "0.0"},
      {"1.7e308", "1.7e+308"},
      {"12345678901234567890", "1.23457e+19"},
  });
  EXPECT_EQ(run(hugeInteger), "error: floating-point overflow on input: " + hugeInteger.substr(0, 40) + "... (test:1)");
  EXPECT_EQ(run("(atof \"" + hugeInteger + "\")"), "error: floating-point overflow: " + hugeInteger.substr(0, 40) + "...");
  EXPECT_EQ(run("(atof \"0." + hugeInteger + "\")"), "0.777778");
}

// Fractional, architectural and engineering units count whole steps exactly
// only up to 2^53; past that, and for NaN or an infinity in any mode, rtos
// and angtos refuse the value instead of printing garbage.
TEST_F(LimitsTest, UnitFormatsRefuseValuesTheyCannotShow) {
  ASSERT_EQ(run("(setq inf (* 1e300 1e300) nan (- inf inf)) inf"), "1.#INF");
  expectCases({
      {"(rtos inf 5 2)", "error: bad argument value: 1.#INF"},
      {"(rtos (- inf) 4 2)", "error: bad argument value: -1.#INF"},
      {"(rtos nan 4 2)", "error: bad argument value: 1.#QNAN"},
      {"(rtos nan 2 2)", "error: bad argument value: 1.#QNAN"},
      {"(rtos inf 1 2)", "error: bad argument value: 1.#INF"},
      {"(rtos 1e300 5 2)", "error: bad argument value: 1.0e+300"},
      {"(rtos -1e300 4 8)", "error: bad argument value: -1.0e+300"},
      {"(rtos 1e300 3 4)", "error: bad argument value: 1.0e+300"},
      {"(angtos nan 1 4)", "error: bad argument value: 1.#QNAN"},
      {"(angtos inf 0 2)", "error: bad argument value: 1.#INF"},
      // The largest values each mode still shows exactly.
      {"(rtos 1e15 5 0)", "\"1000000000000000\""},
      {"(rtos 3e13 5 8)", "\"30000000000000\""},
      {"(rtos 3e13 4 8)", "\"2500000000000'\""},
      {"(rtos 4e13 4 8)", "error: bad argument value: 4.0e+13"},
      {"(strlen (rtos 1e300 2 2))", "304"},
      {"(strlen (rtos -1e300 1 8))", "16"},
  });
}

TEST_F(LimitsTest, AStepBudgetEndsEndlessLoops) {
  rt.stepLimit = 10000;
  for (const char* loop : {"(while t)", "(while 1 (setq x 1))", "(repeat 2000000000)", "(foreach x (list 1 2) (while t))"}) {
    rt.steps = 0;
    EXPECT_EQ(run(loop), "error: step limit reached") << loop;
  }
  rt.steps = 0;
  EXPECT_EQ(run("(repeat 100 (setq x 1))"), "1");
}

TEST_F(LimitsTest, StringsStopAtTheLongestString) {
  EXPECT_EQ(run("(setq s \"0123456789abcdef\") (repeat 20 (setq s (strcat s s))) (strlen s)"),
            std::to_string(kMaxStringLength));
  EXPECT_EQ(run("(strcat s \"x\")"), "error: string too long");
  EXPECT_EQ(run("(setq s (substr s 1 8)) (repeat 40 (setq s (strcat s s s)))"), "error: string too long");
  EXPECT_EQ(run("(setq s nil)"), "nil");
}

// A list that shares its parts stands for a tree of 3^40 leaves: its text
// ends at the longest string instead of filling memory.
TEST_F(LimitsTest, PrintingASharedListStopsAtTheLongestString) {
  EXPECT_EQ(run("(setq d nil) (repeat 40 (setq d (list d 'x d))) (length d)"), "3");
  for (const char* print : {"(vl-prin1-to-string d)", "(vl-princ-to-string d)", "(prin1 d)"})
    EXPECT_EQ(run(print), "error: string too long") << print;
  EXPECT_EQ(run("(equal d d)"), "T");
}

}  // namespace
}  // namespace qs::lisp::testing
