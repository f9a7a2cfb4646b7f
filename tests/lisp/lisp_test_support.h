// Shared fixture of the LISP runtime tests: one runtime and one namespace,
// with the command-line output captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lisp/runtime.h"

namespace qs::lisp::testing {

// A source text and what evaluating it gives: the prin1 text of the value of
// its last form, or "error: MESSAGE".
struct Case {
  const char* source;
  const char* expected;
};

class LispTest : public ::testing::Test {
 protected:
  LispTest() {
    rt.print = [this](std::string_view text) { output += text; };
  }

  std::string run(std::string_view source) {
    try {
      return toPrin1(ns.evalString(source, "test"));
    } catch (const LispError& e) {
      return std::string("error: ") + e.what();
    }
  }

  void expectCases(const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(run(c.source), c.expected) << "source: " << c.source;
  }

  Runtime rt;
  Namespace ns{rt};
  std::string output;
};

}  // namespace qs::lisp::testing
