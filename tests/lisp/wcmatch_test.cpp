#include "lisp_test_support.h"

namespace qs::lisp::testing {
namespace {

struct MatchCase {
  const char* text;
  const char* pattern;
  bool matches;
};

using WcmatchTest = LispTest;

TEST_F(WcmatchTest, PatternTable) {
  const std::vector<MatchCase> cases = {
      {"Name", "N*", true},
      {"Name", "n*", false},  // case-sensitive
      {"Name", "???,N*", true},
      {"Name", "???,~*m*", false},
      {"Name", "*X*", false},
      {"Name", "N?me", true},
      {"Name", "N?m", false},
      {"", "*", true},
      {"", "?", false},
      {"abc", "a*b*c", true},
      {"aXbYc", "a*b*c", true},
      {"ab", "a*b*c", false},
      {"LAYER-12", "LAYER-##", true},
      {"LAYER-1A", "LAYER-##", false},
      {"x7", "@#", true},
      {"77", "@#", false},
      {"a-b", "a.b", true},
      {"a1b", "a.b", false},
      {"cat", "[bc]at", true},
      {"hat", "[bc]at", false},
      {"hat", "[~bc]at", true},
      {"m5", "[a-z][0-9]", true},
      {"M5", "[a-z][0-9]", false},
      {"abc", "~abc", false},
      {"abd", "~abc", true},
      {"a*c", "a`*c", true},
      {"abc", "a`*c", false},
      {"a,b", "a`,b", true},
      {"a#", "a`#", true},
      {"b", "a,b,c", true},
      {"d", "a,b,c", false},
      {"x,y", "[,]", false},
      {",", "[,]", true},
      {"mississippi", "*ss*ss*", true},
      {"mississippi", "*ss*ss*ss*", false},
  };
  for (const auto& c : cases) {
    ns.set("txt", makeString(c.text));
    ns.set("pat", makeString(c.pattern));
    EXPECT_EQ(run("(wcmatch txt pat)"), c.matches ? "T" : "nil") << c.text << " vs " << c.pattern;
  }
  EXPECT_EQ(run("(wcmatch 1 \"*\")"), "error: bad argument type: stringp 1");
}

}  // namespace
}  // namespace qs::lisp::testing
