#include <cmath>
#include <map>
#include <numbers>

#include "lisp_test_support.h"

namespace qs::lisp::testing {
namespace {

// System variables as the host would answer them; unset ones are nil.
class UnitsTest : public LispTest {
 protected:
  UnitsTest() {
    rt.getvar = [this](std::string_view name) -> Value {
      auto it = sysvars.find(std::string(name));
      return it == sysvars.end() ? nullptr : makeInt(it->second);
    };
  }
  double number(const std::string& source) {
    Value v = ns.evalString(source);
    EXPECT_TRUE(is(v, Kind::Real)) << source << " gave " << toPrin1(v);
    return is(v, Kind::Real) ? as<Real>(v).value : NAN;
  }
  std::map<std::string, int> sysvars;
};

TEST_F(UnitsTest, RtosFormatsEveryMode) {
  expectCases({
      {"(rtos 17.5 1 4)", "\"1.7500E+01\""},
      {"(rtos 17.5 2 2)", "\"17.50\""},
      {"(rtos 17.5 3 2)", "\"1'-5.50\\\"\""},
      {"(rtos 17.5 4 2)", "\"1'-5 1/2\\\"\""},
      {"(rtos 17.5 5 2)", "\"17 1/2\""},
      {"(rtos -17.5 4 2)", "\"-1'-5 1/2\\\"\""},
      {"(rtos 17.5 4 3)", "\"1'-5 1/2\\\"\""},  // 4/8 reduces to 1/2
      {"(rtos 17.375 4 3)", "\"1'-5 3/8\\\"\""},
      {"(rtos 17.4 4 2)", "\"1'-5 1/2\\\"\""},  // rounded to the nearest quarter
      {"(rtos 0.5 5 2)", "\"1/2\""},
      {"(rtos 3 5 2)", "\"3\""},
      {"(rtos 0.00123 1 2)", "\"1.23E-03\""},
      {"(rtos 17.5 1 0)", "\"2E+01\""},
      {"(rtos 2.345 2 0)", "\"2\""},
      {"(rtos -0.001 2 2)", "\"0.00\""},
      {"(rtos 1 6)", "error: bad argument value: 6"},
      {"(rtos \"1\")", "error: bad argument type: numberp: \"1\""},
  });
}

TEST_F(UnitsTest, RtosUnitModeWritesUnitsAsTyped) {
  sysvars["UNITMODE"] = 1;
  expectCases({
      {"(rtos 17.5 3 2)", "\"1'5.50\\\"\""},
      {"(rtos 17.5 4 2)", "\"1'5-1/2\\\"\""},
      {"(rtos 17.5 5 2)", "\"17-1/2\""},
      {"(rtos 17.5 2 2)", "\"17.50\""},
  });
}

TEST_F(UnitsTest, RtosFollowsDimzinZeroSuppression) {
  struct DimzinCase {
    int dimzin;
    const char* source;
    const char* expected;
  };
  const std::vector<DimzinCase> cases = {
      {4, "(rtos 0.5 2 4)", "\".5000\""},
      {8, "(rtos 12.5 2 4)", "\"12.5\""},
      {8, "(rtos 12.0 2 4)", "\"12\""},
      {12, "(rtos 0.5 2 4)", "\".5\""},
      {12, "(rtos 0 2 4)", "\"0\""},
      {8, "(rtos 17.5 1 4)", "\"1.75E+01\""},
      // Feet and inches: 0 drops zero feet and zero inches, 1 keeps both,
      // 2 keeps zero feet only, 3 keeps zero inches only.
      {0, "(list (rtos 24.0 3 2) (rtos 6.0 3 2))", "(\"2'\" \"6.00\\\"\")"},
      {1, "(list (rtos 24.0 3 2) (rtos 6.0 3 2))", "(\"2'-0.00\\\"\" \"0'-6.00\\\"\")"},
      {2, "(list (rtos 24.0 3 2) (rtos 6.0 3 2))", "(\"2'\" \"0'-6.00\\\"\")"},
      {3, "(list (rtos 24.0 3 2) (rtos 6.0 3 2))", "(\"2'-0.00\\\"\" \"6.00\\\"\")"},
      {1, "(list (rtos 24.0 4 2) (rtos 12.5 4 2) (rtos 0.25 4 2))", "(\"2'-0\\\"\" \"1'-0 1/2\\\"\" \"0'-0 1/4\\\"\")"},
      {0, "(list (rtos 0.25 4 2) (rtos 0 4 2))", "(\"1/4\\\"\" \"0\\\"\")"},
  };
  for (const auto& c : cases) {
    sysvars["DIMZIN"] = c.dimzin;
    EXPECT_EQ(run(c.source), c.expected) << "DIMZIN " << c.dimzin << ": " << c.source;
  }
}

TEST_F(UnitsTest, DefaultsComeFromSystemVariables) {
  // Without the variables: decimal with four places, degrees with none.
  EXPECT_EQ(run("(list (rtos 17.5) (angtos 0.785398) (distof \"17.5\"))"), "(\"17.5000\" \"45\" 17.5)");
  sysvars = {{"LUNITS", 4}, {"LUPREC", 3}, {"AUNITS", 1}, {"AUPREC", 4}};
  EXPECT_EQ(run("(list (rtos 17.5) (rtos 17.5 2) (angtos 0.785398))"), "(\"1'-5 1/2\\\"\" \"17.500\" \"45d0'0\\\"\")");
  EXPECT_EQ(run("(list (distof \"1'-5 1/2\\\"\") (rtos 17.5 nil 1))"), "(17.5 \"1'-5 1/2\\\"\")");
}

TEST_F(UnitsTest, DistofReadsEveryMode) {
  for (const char* source : {"(distof \"1.7500E+01\" 1)", "(distof \"17.50\" 2)", "(distof \"1'-5.50\\\"\" 3)",
                             "(distof \"1'-5 1/2\\\"\" 4)", "(distof \"17 1/2\" 5)", "(distof \"1'5-1/2\\\"\" 4)",
                             "(distof \"17-1/2\" 5)", "(distof \" 17.5 \" 2)", "(distof \"1'5.5\\\"\" 3)"})
    EXPECT_DOUBLE_EQ(number(source), 17.5) << source;
  EXPECT_DOUBLE_EQ(number("(distof \"-1'-5 1/2\\\"\" 4)"), -17.5);
  EXPECT_DOUBLE_EQ(number("(distof \"2'\" 4)"), 24.0);
  EXPECT_DOUBLE_EQ(number("(distof \"6\\\"\" 3)"), 6.0);
  EXPECT_DOUBLE_EQ(number("(distof \"3/4\" 5)"), 0.75);
  expectCases({
      {"(distof \"abc\" 2)", "nil"},
      {"(distof \"\" 2)", "nil"},
      {"(distof \"1/0\" 5)", "nil"},
      {"(distof \"5 1/\" 4)", "nil"},
      {"(distof \"1'-x\\\"\" 4)", "nil"},
      {"(distof \"17.5\" 0)", "error: bad argument value: 0"},
  });
}

TEST_F(UnitsTest, RtosAndDistofRoundTrip) {
  for (int unitmode : {0, 1})
    for (int dimzin : {0, 1, 3, 8, 12}) {
      sysvars["UNITMODE"] = unitmode;
      sysvars["DIMZIN"] = dimzin;
      for (double v : {0.0, 0.5, 17.5, -17.5, 123.25, 1000.125, 30.0})
        for (int mode = 1; mode <= 5; ++mode) {
          std::string text = toPrin1(ns.evalString("(rtos " + std::to_string(v) + " " + std::to_string(mode) + " 4)"));
          double back = number("(distof " + text + " " + std::to_string(mode) + ")");
          EXPECT_NEAR(back, v, 1e-9 + std::fabs(v) * 1e-4)
              << "mode " << mode << " unitmode " << unitmode << " dimzin " << dimzin << ": " << text;
        }
    }
}

TEST_F(UnitsTest, AngtosFormatsEveryMode) {
  expectCases({
      {"(angtos 0.785398 0 4)", "\"45.0000\""},
      {"(angtos -0.785398 0 4)", "\"315.0000\""},
      {"(angtos -0.785398 4)", "\"S 45d E\""},
      {"(angtos 0.785398 1 4)", "\"45d0'0\\\"\""},
      {"(angtos 0.785398 2 4)", "\"50.0000g\""},
      {"(angtos 0.785398 3 4)", "\"0.7854r\""},
      {"(angtos 0.785398 4 4)", "\"N 45d0'0\\\" E\""},
      {"(angtos 2.0 4 0)", "\"N 25d W\""},
      {"(list (angtos 0 4) (angtos (/ pi 2) 4) (angtos pi 4) (angtos (* 1.5 pi) 4))", "(\"E\" \"N\" \"W\" \"S\")"},
      // Degrees/minutes/seconds: precision 0 shows degrees, 1-2 minutes,
      // 3-4 seconds, and above 4 decimals of seconds.
      {"(mapcar '(lambda (p) (angtos 1.0 1 p)) '(0 2 4 6))",
       "(\"57d\" \"57d18'\" \"57d17'45\\\"\" \"57d17'44.81\\\"\")"},
      {"(angtos (- (* 2 pi) 1e-9) 0 2)", "\"0.00\""},
      {"(angtos (* 5 pi) 0 1)", "\"180.0\""},
      {"(angtos 1 5)", "error: bad argument value: 5"},
  });
  sysvars["UNITMODE"] = 1;
  sysvars["DIMZIN"] = 8;
  expectCases({
      {"(angtos 0.785398 4 4)", "\"N45d0'0\\\"E\""},
      {"(angtos 0.785398 0 4)", "\"45\""},
  });
}

TEST_F(UnitsTest, AngtofReadsEveryMode) {
  const double quarter = 0.785398163397448;
  EXPECT_NEAR(number("(angtof \"45.0000\")"), quarter, 1e-9);
  EXPECT_NEAR(number("(angtof \"45.0000\" 3)"), 45 - 14 * std::numbers::pi, 1e-9);  // radians, reduced to one turn
  EXPECT_NEAR(number("(angtof \"45d0'0\\\"\" 1)"), quarter, 1e-9);
  EXPECT_NEAR(number("(angtof \"45d30'\" 1)"), 45.5 * std::numbers::pi / 180, 1e-9);
  EXPECT_NEAR(number("(angtof \"50.0000g\" 2)"), quarter, 1e-9);
  EXPECT_NEAR(number("(angtof \"50\" 2)"), quarter, 1e-9);
  EXPECT_NEAR(number("(angtof \"0.7854r\" 3)"), 0.7854, 1e-9);
  EXPECT_NEAR(number("(angtof \"N 45d0'0\\\" E\" 4)"), quarter, 1e-9);
  EXPECT_NEAR(number("(angtof \"S 45d E\" 4)"), 7 * quarter, 1e-9);
  EXPECT_NEAR(number("(angtof \"n45dw\" 4)"), 3 * quarter, 1e-9);
  EXPECT_NEAR(number("(angtof \"N\" 4)"), 2 * quarter, 1e-9);
  EXPECT_NEAR(number("(angtof \"-90\" 0)"), 6 * quarter, 1e-9);
  expectCases({
      {"(angtof \"bogus\")", "nil"},
      {"(angtof \"N 95d E\" 4)", "nil"},
      {"(angtof \"\")", "nil"},
  });
}

TEST_F(UnitsTest, AngtosAndAngtofRoundTrip) {
  for (int unitmode : {0, 1}) {
    sysvars["UNITMODE"] = unitmode;
    for (double a : {0.0, 0.1, 0.785398, 1.0, 2.5, 3.14159, 4.0, 5.9, 6.2})
      for (int mode = 0; mode <= 4; ++mode) {
        std::string text = toPrin1(ns.evalString("(angtos " + std::to_string(a) + " " + std::to_string(mode) + " 8)"));
        double back = number("(angtof " + text + " " + std::to_string(mode) + ")");
        EXPECT_NEAR(back, a, 1e-6) << "mode " << mode << " unitmode " << unitmode << ": " << text;
      }
  }
}

}  // namespace
}  // namespace qs::lisp::testing
