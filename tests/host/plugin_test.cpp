// Plug-in modules: loading through dlopen, the application messages, LISP
// functions defined per drawing, every result-buffer type through the
// argument and result calls, calls back into LISP, failures and unloading.
#include <fstream>

#include "host_fixture.h"

namespace {

class PluginTest : public HostSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    a = open("a.dxf");
    b = open("noecho-b.dxf");
    std::string error;
    ASSERT_TRUE(host().loadModule(pluginPath("qs_test_echo.arx"), error)) << error;
    host().documents().activateDocument(a);
  }
  AcApDocument* a = nullptr;
  AcApDocument* b = nullptr;
};

struct Case {
  const char* source;
  const char* expected;
};

TEST_F(PluginTest, ArgumentsComeBackUnchangedThroughTheResultCalls) {
  const Case cases[] = {
      {"(echo-args 1 -2 32767 32768 -32769 2147483647)", "(1 -2 32767 32768 -32769 2147483647)"},
      {"(echo-args 1.5 \"text\" \"\" nil T)", "(1.5 \"text\" \"\" nil T)"},
      {"(echo-args '(1.0 2.0) '(1.0 2.0 3.0))", "((1.0 2.0) (1.0 2.0 3.0))"},
      {"(echo-args '(1 2) '(\"a\" (\"b\")) '(\"x\" . 5) '(1 . 2.5))", "((1 2) (\"a\" (\"b\")) (\"x\" . 5) (1 . 2.5))"},
      // A result chain that is one list is that list.
      {"(echo-args '((1 2) (3 (4 (5)))))", "((1 2) (3 (4 (5))))"},
      {"(echo-args 'sym)", "(\"SYM\")"},
      {"(echo-ret \"nil\" 1)", "nil"},
      {"(echo-ret \"t\" 1)", "T"},
      {"(echo-ret \"int\" 12)", "12"},
      {"(echo-ret \"int\" -32768)", "-32768"},
      {"(echo-ret \"real\" 2.25)", "2.25"},
      {"(echo-ret \"str\" \"a\\\"b\")", "\"a\\\"b\""},
      {"(echo-ret \"point\" '(1.0 2.0 3.0))", "(1.0 2.0 3.0)"},
      {"(echo-ret \"point\" '(1.0 2.0))", "(1.0 2.0 0.0)"},
      {"(echo-ret \"val\" '(7 8))", "(7 8)"},
      {"(echo-ret \"val\" \"v\")", "\"v\""},
      {"(echo-ret \"void\" 1)", "nil"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(a, c.source), c.expected) << c.source;
}

TEST_F(PluginTest, BufferTypesFollowTheBridgeRules) {
  const Case cases[] = {
      {"(echo-types 1 32768 1.0 \"s\" nil T)", "(5003 5010 5001 5005 5019 5021)"},
      {"(echo-types '(1.0 2.0) '(1.0 2.0 3.0) '(1 2))", "(5002 5009 5016 5003 5003 5017)"},
      {"(echo-types '(1.0 2.0 3.0 4.0))", "(5016 5001 5001 5001 5001 5017)"},
      {"(echo-types '(a . 1))", "(5016 5005 5018 5003 5017)"},
  };
  // A symbol crosses as its name: plug-ins have no symbol type.
  for (const Case& c : cases) EXPECT_EQ(eval(a, c.source), c.expected) << c.source;
}

TEST_F(PluginTest, EntityNamesAndSelectionSetsKeepBothWords) {
  // Entity names come from the host; here one made by a plug-in travels back.
  ads_name name = {0x1234abcdLL, 0x5678LL};
  resbuf* rb = acutBuildList(RTENAME, name, 0);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->resval.rlname[0], 0x1234abcdLL);
  EXPECT_EQ(rb->resval.rlname[1], 0x5678LL);
  acutRelRb(rb);
  qs::lisp::Value ename = qs::lisp::makeEname(77, 99);
  a->lispNamespace().set("E", ename);
  // A new value with the same words names the same entity.
  EXPECT_EQ(eval(a, "(eq (car (echo-args e)) e)"), "T");
  EXPECT_EQ(eval(a, "(equal (echo-ret \"name\" e) e)"), "T");
}

TEST_F(PluginTest, CallsBackIntoLispNestedTwice) {
  eval(a, "(defun inner (x) (* x 10))");
  eval(a, "(defun middle (x) (echo-invoke \"inner\" (+ x 1)))");
  eval(a, "(defun outer (x) (echo-invoke \"middle\" (+ x 1)))");
  EXPECT_EQ(eval(a, "(echo-invoke \"outer\" 1)"), "(5100 (5100 (5100 30)))");
  // A missing function is an error status without a message; a failing one
  // reports its error.
  EXPECT_EQ(eval(a, "(echo-invoke \"no-such-function\" 1)"), "(-5001)");
  eval(a, "(defun broken () (car 1))");
  takeOutput();
  EXPECT_EQ(eval(a, "(echo-invoke \"broken\")"), "(-5001)");
  EXPECT_NE(takeOutput().find("; error: "), std::string::npos);
}

TEST_F(PluginTest, FunctionsLiveOnlyInTheDrawingsTheyWereDefinedIn) {
  EXPECT_EQ(eval(a, "(type echo-args)"), "EXRXSUBR");
  EXPECT_EQ(eval(b, "(type echo-args)"), "nil");
  EXPECT_EQ(eval(b, "(echo-args 1)"), "error: no function definition: ECHO-ARGS");
  AcApDocument* c = open("c.dxf");  // opened after the load: gets the load-drawing message
  EXPECT_EQ(eval(c, "(echo-args 3)"), "(3)");
  host().documents().closeDocument(c);
  EXPECT_EQ(eval(a, "(echo-args 4)"), "(4)");
}

TEST_F(PluginTest, FunctionCodesAndEntryPointDispatch) {
  EXPECT_EQ(eval(a, "(echo-code)"), "6");
  EXPECT_EQ(eval(a, "(echo-dispatch)"), "\"dispatched 8\"");
}

TEST_F(PluginTest, FailuresAbortTheCallNotTheHost) {
  takeOutput();
  EXPECT_EQ(eval(a, "(echo-fail)"), "error: ECHO-FAIL: function failed");
  EXPECT_EQ(takeOutput(), "\nEcho failed on purpose.\n");
  EXPECT_EQ(eval(a, "(echo-throw)"), "error: ECHO-THROW: echo threw on purpose");
  EXPECT_EQ(eval(a, "(echo-args 1)"), "(1)");
  EXPECT_FALSE(host().evalInDocument(*a, "(echo-fail)", "test"));
  EXPECT_NE(takeOutput().find("; error: ECHO-FAIL: function failed"), std::string::npos);
}

TEST_F(PluginTest, PrintfFormatsLikePrintf) {
  takeOutput();
  eval(a, "(echo-printf)");
  EXPECT_EQ(takeOutput(), "text|42|3.14|   ab|");
}

TEST_F(PluginTest, UnloadRemovesEverythingAndReloadWorks) {
  takeOutput();
  EXPECT_EQ(eval(a, "(arxunload \"qs_test_echo.arx\")"), "\"qs_test_echo.arx\"");
  EXPECT_NE(takeOutput().find("echo: unload"), std::string::npos);
  EXPECT_EQ(eval(a, "(type echo-args)"), "nil");
  EXPECT_EQ(eval(a, "(arx)"), "nil");
  EXPECT_EQ(eval(a, "(arxunload \"qs_test_echo.arx\" 'gone)"), "GONE");
  const std::string load = "(arxload \"" + pluginPath("qs_test_echo.arx") + "\")";
  EXPECT_NE(eval(a, load).find("qs_test_echo.arx"), std::string::npos);
  EXPECT_EQ(eval(a, "(echo-args 5)"), "(5)");
  EXPECT_EQ(eval(b, "(type echo-args)"), "nil");
}

TEST_F(PluginTest, ModulesThatCannotLoadSayWhy) {
  const std::string text = (dir / "not-a-library.arx").string();
  std::ofstream(text) << "this is not a shared object\n";
  std::string error;
  EXPECT_FALSE(host().loadModule(text, error));
  EXPECT_NE(error.find(text), std::string::npos) << error;
  EXPECT_NE(error.find("cannot load module"), std::string::npos) << error;
  EXPECT_FALSE(host().loadModule((dir / "missing.arx").string(), error));
  EXPECT_NE(error.find("file not found"), std::string::npos) << error;
  EXPECT_EQ(eval(a, "(arxload \"" + text + "\" \"fallback\")"), "\"fallback\"");
  EXPECT_EQ(eval(a, "(arxload \"" + text + "\")").rfind("error: cannot load module", 0), 0u);
  EXPECT_EQ(host().loadedModules().size(), 1u);
}

}  // namespace
