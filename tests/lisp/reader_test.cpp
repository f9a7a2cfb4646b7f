#include <string>

#include "lisp_test_support.h"

namespace qs::lisp::testing {
namespace {

using ReaderTest = LispTest;

std::string readBack(Runtime& rt, std::string_view source) {
  std::string out;
  for (const Value& form : readAll(rt, source, "in.lsp")) out += (out.empty() ? "" : " | ") + toPrin1(form);
  return out;
}

TEST_F(ReaderTest, ReadsEachSyntaxIntoTheExpectedForm) {
  const std::vector<Case> cases = {
      {"42 -7 +3", "42 | -7 | 3"},
      {"1.5 .5 -2. 1e3 1.5E-2 -.25", "1.5 | 0.5 | -2.0 | 1000.0 | 0.015 | -0.25"},
      // Integer literals beyond 32 bits read as reals; the limits themselves stay integers.
      {"2147483647 -2147483648 2147483648 -2147483649", "2147483647 | -2147483648 | 2.14748e+09 | -2.14748e+09"},
      {"abc Hello-World 1+ - 1.2.3 c:cmd", "ABC | HELLO-WORLD | 1+ | - | 1.2.3 | C:CMD"},
      {"nil NIL t", "nil | nil | T"},
      {"\"a\\nb\\tc\\r\\e\\\"q\\\\\"", "\"a\\nb\\tc\\r\\e\\\"q\\\\\""},
      {"\"\\101\\102\\60x\"", "\"AB0x\""},
      {"'x '(1 2) ''y", "(QUOTE X) | (QUOTE (1 2)) | (QUOTE (QUOTE Y))"},
      {"(a . b) (1 2 . 3) (a . (b c)) ()", "(A . B) | (1 2 . 3) | (A B C) | nil"},
      {"(a.b) (.5 x)", "(A.B) | (0.5 X)"},
      {"(a ; comment (\n b) ;| block ) (\n comment |; c", "(A B) | C"},
      {"(x\"s\"y)", "(X \"s\" Y)"},
  };
  for (const auto& c : cases) EXPECT_EQ(readBack(rt, c.source), c.expected) << "source: " << c.source;
}

TEST_F(ReaderTest, SyntaxErrorsNameTheOriginAndLine) {
  const std::vector<Case> cases = {
      {"(a b", "malformed list on input (in.lsp:1)"},
      {"\n\n(defun f ()\n  (g)", "malformed list on input (in.lsp:3)"},
      {"(a)\n(b))", "extra right paren on input (in.lsp:2)"},
      {"\n\"never closed", "malformed string on input (in.lsp:2)"},
      {";|\n\n|; (a . )", "misplaced dot on input (in.lsp:3)"},
      {"( . a)", "misplaced dot on input (in.lsp:1)"},
      {"(a . b c)", "misplaced dot on input (in.lsp:1)"},
      {". a", "misplaced dot on input (in.lsp:1)"},
      {"(a ')", "malformed list on input (in.lsp:1)"},
  };
  for (const auto& c : cases) {
    try {
      readAll(rt, c.source, "in.lsp");
      ADD_FAILURE() << "no error for: " << c.source;
    } catch (const LispError& e) {
      EXPECT_EQ(std::string(e.what()), c.expected) << "source: " << c.source;
    }
  }
}

TEST_F(ReaderTest, AnonymousSourceNamesOnlyTheLine) {
  EXPECT_EQ(run("(setq a 1)\n)"), "error: extra right paren on input (test:2)");
  try {
    readAll(rt, "\n(");
    ADD_FAILURE();
  } catch (const LispError& e) {
    EXPECT_EQ(std::string(e.what()), "malformed list on input (line 2)");
  }
}

TEST_F(ReaderTest, SymbolsAreInternedCaseInsensitively) {
  auto forms = readAll(rt, "foo FOO Foo");
  ASSERT_EQ(forms.size(), 3u);
  EXPECT_EQ(forms[0], forms[1]);
  EXPECT_EQ(forms[1], forms[2]);
  EXPECT_EQ(forms[0], rt.intern("fOo"));
}

TEST_F(ReaderTest, DeepNestingNeitherOverflowsTheStackNorLeaks) {
  const int depth = 200000;
  std::string source(depth, '(');
  source += std::string(depth, ')');
  auto forms = readAll(rt, source);
  ASSERT_EQ(forms.size(), 1u);
  int levels = 0;
  for (Value v = forms[0]; is(v, Kind::Cons); v = as<Cons>(v).car) ++levels;
  EXPECT_EQ(levels, depth - 1);  // the innermost () is nil
}

}  // namespace
}  // namespace qs::lisp::testing
