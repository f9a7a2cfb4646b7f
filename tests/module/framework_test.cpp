// Results, status messages, guards and companion calls of the LISP framework,
// run inside a host call frame as a LISP call would be.
#include <gtest/gtest.h>

#include "core/lisp_framework.h"
#include "host_fixture.h"

namespace {

using namespace qs::elec;
namespace lisp = qs::lisp;

class FrameworkTest : public HostSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    doc = open("a.dxf");
  }
  std::string call(const std::function<int()>& body, int* status = nullptr) {
    return lisp::toPrin1(host().runAsCall({}, body, status));
  }
  AcApDocument* doc = nullptr;
};

TEST_F(FrameworkTest, ReturnIntWidensPastSixteenBits) {
  const struct {
    std::int32_t value;
    const char* expected;
  } cases[] = {{40000, "40000.0"}, {-32768, "-32768"}, {32767, "32767"}, {32768, "32768.0"}, {-32769, "-32769.0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(call([&] {
                returnInt(c.value);
                return RSRSLT;
              }),
              c.expected)
        << c.value;
  }
}

TEST_F(FrameworkTest, FailureStatusesPrintTheirMessageAndFailTheCall) {
  const struct {
    int status;
    int answer;
    const char* message;
  } cases[] = {
      {kStatusTooFew, RSERR, "\nToo few arguments passed.\n"},
      {kStatusWrongType, RSERR, "\nWrong type of arguments passed.\n"},
      {kStatusBadData, RSERR, "\nBad data passed .\n"},
      {kStatusTextScreen, RSERR, ""},
      {kStatusOk, RSRSLT, ""},
      {17, RSRSLT, ""},
  };
  for (const auto& c : cases) {
    takeOutput();
    int status = 0;
    const std::string result = call(
        [&] {
          acedRetNil();
          return translateStatus(c.status);
        },
        &status);
    EXPECT_EQ(status, c.answer) << c.status;
    EXPECT_EQ(takeOutput(), c.message) << c.status;
    EXPECT_EQ(result, "nil");
  }
}

TEST_F(FrameworkTest, GuardsNameTheKindOfExceptionAndPassItOn) {
  takeOutput();
  EXPECT_THROW(guardN([]() -> int { throw FrameworkException("inner"); }), FrameworkException);
  EXPECT_EQ(takeOutput(), "\nGeneral Exception");
  EXPECT_THROW(guardX([]() -> int { throw std::runtime_error("other"); }), std::runtime_error);
  EXPECT_EQ(takeOutput(), "\nError");
}

TEST_F(FrameworkTest, GuardDWithoutApplicationDataReturnsNilQuietly) {
  takeOutput();
  bool called = false;
  static bool* flag = nullptr;
  flag = &called;
  int status = 0;
  EXPECT_EQ(call([] { return guardD([] { return *flag = true, 0; }); }, &status), "nil");
  EXPECT_EQ(status, RSRSLT);
  EXPECT_FALSE(called);
  EXPECT_EQ(takeOutput(), "");
}

TEST_F(FrameworkTest, ResultListsBuildPairsAndVariants) {
  using qs::com::Variant;
  const std::string out = call([] {
    ResultList list;
    list.beginList();
    list.addPair("r", 1.5);
    list.addPair("i", std::int32_t{7});
    list.addPair("s", std::string("x"));
    list.addPair("p", AcGePoint3d(1, 2, 3));
    list.addPairNil("n");
    list.addPairBool("b", true);
    list.addPair(std::int32_t{4}, std::string("four"));
    list.addPair(AcGePoint3d(0, 0, 0), 12.0);
    list.addPair("e", AcDbObjectId());
    list.addVariant(Variant::string(" "), false);
    list.addVariant(Variant::string(" "), true);
    list.addVariant(Variant::string("ab  "), true);
    list.addVariant(Variant::string("ab  "), false);
    list.addVariant(Variant::boolean(true), false);
    list.addVariant(Variant::i2(-3), false);
    list.addVariant(Variant::r8(std::nan("")), false);
    list.addVariant(Variant::null(), false);
    list.addValue(true);
    list.finishList();
    return RSRSLT;
  });
  EXPECT_EQ(out,
            "((\"r\" . 1.5) (\"i\" . 7) (\"s\" . \"x\") (\"p\" 1.0 2.0 3.0) (\"n\") (\"b\" . T) (4 . \"four\") "
            "((0.0 0.0 0.0) . 12.0) (\"e\") \"\" \"\" \"ab\" \"ab  \" -1 -3 0.0 nil T)");
}

TEST_F(FrameworkTest, CompanionCallsReadResultsOnlyOnSuccess) {
  eval(doc, "(defun answer (x) (* x 2))");
  std::int32_t got = -1;
  call([&] {
    invokeCompanion("answer", acutBuildList(RTLONG, 21, 0), [&](const resbuf*& c) { return readInt(c, got); });
    return RSRSLT;
  });
  EXPECT_EQ(got, 42);
  got = -1;
  takeOutput();
  bool ok = true;
  call([&] {
    ok = invokeCompanion("no-such-companion", nullptr, [&](const resbuf*& c) { return readInt(c, got); });
    return RSRSLT;
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(got, -1);
  EXPECT_EQ(takeOutput(), "");
}

}  // namespace
