#include "lisp/resbuf_bridge.h"

#include <cstring>
#include <memory>

#include "lisp_test_support.h"

namespace qs::lisp::testing {
namespace {

struct ChainDeleter {
  void operator()(resbuf* rb) const { acutRelRb(rb); }
};
using Chain = std::unique_ptr<resbuf, ChainDeleter>;

// Builds a chain by hand, as a plug-in would.
class ChainMaker {
 public:
  ChainMaker& add(int type) {
    resbuf* rb = acutNewRb(type);
    (last_ ? last_->rbnext : first_) = rb;
    last_ = rb;
    if (!chain_) chain_.reset(rb);
    return *this;
  }
  ChainMaker& str(int type, const char* s) {
    add(type);
    last_->resval.rstring = new char[std::strlen(s) + 1];
    std::strcpy(last_->resval.rstring, s);
    return *this;
  }
  ChainMaker& shortInt(int type, short v) {
    add(type);
    last_->resval.rint = v;
    return *this;
  }
  ChainMaker& longInt(int type, std::int32_t v) {
    add(type);
    last_->resval.rlong = v;
    return *this;
  }
  ChainMaker& real(int type, double v) {
    add(type);
    last_->resval.rreal = v;
    return *this;
  }
  ChainMaker& point(int type, double x, double y, double z) {
    add(type);
    last_->resval.rpoint[0] = x;
    last_->resval.rpoint[1] = y;
    last_->resval.rpoint[2] = z;
    return *this;
  }
  ChainMaker& name(int type, std::int64_t a, std::int64_t b) {
    add(type);
    last_->resval.rlname[0] = a;
    last_->resval.rlname[1] = b;
    return *this;
  }
  const resbuf* get() const { return first_; }
  resbuf* last() const { return last_; }

 private:
  Chain chain_;
  resbuf* first_ = nullptr;
  resbuf* last_ = nullptr;
};

// A compact picture of a chain: one token per buffer.
std::string describe(const resbuf* rb) {
  std::string out;
  for (; rb; rb = rb->rbnext) {
    if (!out.empty()) out += ' ';
    switch (rb->restype) {
      case RTSHORT: out += "S" + std::to_string(rb->resval.rint); break;
      case RTLONG: out += "L" + std::to_string(rb->resval.rlong); break;
      case RTREAL: out += "R" + toPrin1(makeReal(rb->resval.rreal)); break;
      case RTSTR: out += "\"" + std::string(rb->resval.rstring) + "\""; break;
      case RTPOINT:
        out += "P2(" + toPrin1(makeReal(rb->resval.rpoint[0])) + "," + toPrin1(makeReal(rb->resval.rpoint[1])) + ")";
        break;
      case RT3DPOINT:
        out += "P3(" + toPrin1(makeReal(rb->resval.rpoint[0])) + "," + toPrin1(makeReal(rb->resval.rpoint[1])) + "," +
               toPrin1(makeReal(rb->resval.rpoint[2])) + ")";
        break;
      case RTENAME:
        out += "E" + std::to_string(rb->resval.rlname[0]) + "/" + std::to_string(rb->resval.rlname[1]);
        break;
      case RTPICKS: out += "SS" + std::to_string(rb->resval.rlname[0]); break;
      case RTLB: out += "("; break;
      case RTLE: out += ")"; break;
      case RTDOTE: out += "."; break;
      case RTNIL: out += "nil"; break;
      case RTT: out += "T"; break;
      default: out += "?" + std::to_string(rb->restype);
    }
  }
  return out;
}

class ResbufBridgeTest : public LispTest {
 protected:
  std::vector<Value> values(std::string_view source) { return vectorFromList(ns.evalString(source)); }
};

TEST_F(ResbufBridgeTest, ArgumentsBecomeTheExpectedBuffers) {
  const std::vector<Case> cases = {
      {"(list 1 -32768 32767 32768 -32769 2147483647)", "S1 S-32768 S32767 L32768 L-32769 L2147483647"},
      {"(list 2.5 \"text\" t nil)", "R2.5 \"text\" T nil"},
      {"(list '(1.0 2.0) '(1.0 2.0 3.0))", "P2(1.0,2.0) P3(1.0,2.0,3.0)"},
      // Only reals make a point; integers, other lengths and mixed lists stay lists.
      {"(list '(1 2) '(1.0 2.0 3.0 4.0) '(1.0) '(1.0 \"a\"))",
       "( S1 S2 ) ( R1.0 R2.0 R3.0 R4.0 ) ( R1.0 ) ( R1.0 \"a\" )"},
      {"(list '(1 (2 (3.0 4.0)) \"s\"))", "( S1 ( S2 P2(3.0,4.0) ) \"s\" )"},
      // A dotted pair keyed by an integer stays a pair: arguments never become group-code buffers.
      {"(list '(1 . 2) '(8 . \"0\") '((10 . 1.5)))", "( S1 . S2 ) ( S8 . \"0\" ) ( ( S10 . R1.5 ) )"},
      {"(list '(1 2 . 3) '(nil t))", "( S1 S2 . S3 ) ( nil T )"},
      {"(list nil)", "nil"},
  };
  for (const auto& c : cases) {
    Chain chain(argsToResbuf(values(c.source)));
    EXPECT_EQ(describe(chain.get()), c.expected) << c.source;
  }
  EXPECT_EQ(argsToResbuf({}), nullptr);

  Chain names(argsToResbuf({makeEname(0x1234, 99), std::make_shared<PickSet>(7)}));
  EXPECT_EQ(describe(names.get()), "E4660/99 SS7");
}

TEST_F(ResbufBridgeTest, UnsupportedArgumentsThrowWithoutLeaking) {
  for (const char* source :
       {"(list 1 \"s\" car)", "(list (list 1 \"s\" car))", "(list (lambda () 1))", "(list '(1.0 2.0) car)"})
    EXPECT_THROW(argsToResbuf(values(source)), LispError) << source;
  try {
    argsToResbuf(values("(list \"a\" (lambda () 1))"));
    ADD_FAILURE();
  } catch (const LispError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("bad argument type: ", 0), 0u) << e.what();
  }
}

// Plug-ins have no symbol type: symbols cross as their names.
TEST_F(ResbufBridgeTest, SymbolsCrossAsTheirNames) {
  Chain chain(argsToResbuf(values("(list 'abc '(x . 1))")));
  const resbuf* rb = chain.get();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->restype, RTSTR);
  EXPECT_STREQ(rb->resval.rstring, "ABC");
  EXPECT_EQ(toPrin1(listFromVector(argsFromResbuf(rt, rb))), "(\"ABC\" (\"X\" . 1))");
}

TEST_F(ResbufBridgeTest, ValuesSurviveTheRoundTrip) {
  const char* sources[] = {
      "(list 1 -32768 32767 32768 -32769 2147483647 -2147483648)",
      "(list 2.5 -0.125 \"text\" \"\" \"with \\\"quotes\\\"\" t nil)",
      "(list '(1.0 2.0) '(1.0 2.0 3.0) '(1 2) '(1.0 2.0 3.0 4.0))",
      "(list '(1 (2 (3.0 4.0) ((5))) \"s\" nil) '(((7))))",
      "(list '(1 . 2) '(8 . \"0\") '(1 2 . 3.5) '((10 . 1.5) (40 . 2)))",
  };
  for (const char* source : sources) {
    auto args = values(source);
    Chain chain(argsToResbuf(args));
    auto back = argsFromResbuf(rt, chain.get());
    EXPECT_EQ(toPrin1(listFromVector(back)), toPrin1(listFromVector(args))) << source;
  }
  Chain names(argsToResbuf({makeEname(0x1234, 99), std::make_shared<PickSet>(7)}));
  auto back = argsFromResbuf(rt, names.get());
  ASSERT_EQ(back.size(), 2u);
  ASSERT_TRUE(is(back[0], Kind::Ename));
  EXPECT_EQ(as<Ename>(back[0]).words[0], 0x1234);
  EXPECT_EQ(as<Ename>(back[0]).words[1], 99);
  ASSERT_TRUE(is(back[1], Kind::PickSet));
  EXPECT_EQ(as<PickSet>(back[1]).id, 7);
}

TEST_F(ResbufBridgeTest, ResultsAndResultLists) {
  ChainMaker single;
  single.real(RTANG, 1.5).shortInt(RTSHORT, 9);
  EXPECT_EQ(toPrin1(resultFromResbuf(rt, single.get())), "1.5");  // only the first item is the result

  ChainMaker list;
  list.add(RTLB).shortInt(RTSHORT, 1).add(RTLB).str(RTSTR, "a").add(RTDOTE).longInt(RTLONG, 70000).add(RTLE).add(RTLE);
  EXPECT_EQ(toPrin1(resultFromResbuf(rt, list.get())), "(1 (\"a\" . 70000))");
  // A chain that is one whole list is that list, not a list holding it.
  EXPECT_EQ(toPrin1(listFromResbuf(rt, list.get())), "(1 (\"a\" . 70000))");

  ChainMaker items;
  items.add(RTVOID).point(RTPOINT, 1, 2, 99).point(RT3DPOINT, 1, 2, 3).add(RTT).add(RTNIL).add(RTNONE).str(RTSTR, "x");
  EXPECT_EQ(toPrin1(listFromResbuf(rt, items.get())), "((1.0 2.0) (1.0 2.0 3.0) T nil \"x\")");
  EXPECT_EQ(toPrin1(resultFromResbuf(rt, items.get())), "(1.0 2.0)");

  ChainMaker nothing;
  nothing.add(RTVOID);
  EXPECT_EQ(resultFromResbuf(rt, nothing.get()), nullptr);
  EXPECT_EQ(resultFromResbuf(rt, nullptr), nullptr);
  EXPECT_EQ(listFromResbuf(rt, nullptr), nullptr);
}

TEST_F(ResbufBridgeTest, GroupCodeBuffersBecomeDottedPairs) {
  ChainMaker entity;
  entity.name(-1, 0x42, 0)
      .str(RTDXF0, "LINE")
      .str(5, "1F")
      .str(8, "WALLS")
      .point(10, 1, 2, 0)
      .point(11, 4, 6, 0)
      .real(40, 2.5)
      .shortInt(62, 3)
      .longInt(90, 100000)
      .str(100, "LineData")
      .real(140, 0.5)
      .shortInt(170, 2)
      .point(210, 0, 0, 1)
      .shortInt(280, 1)
      .shortInt(290, 1)
      .str(300, "note")
      .name(330, 0x99, 0)
      .shortInt(370, -1)
      .name(390, 0x77, 0)
      .str(1000, "xdata")
      .point(1010, 5, 6, 7)
      .real(1040, 1.25)
      .shortInt(1070, 12)
      .longInt(1071, 123456);
  EXPECT_EQ(toPrin1(listFromResbuf(rt, entity.get())),
            "((-1 . <Entity name: 42>) (0 . \"LINE\") (5 . \"1F\") (8 . \"WALLS\") (10 1.0 2.0 0.0) (11 4.0 6.0 0.0) "
            "(40 . 2.5) (62 . 3) (90 . 100000) (100 . \"LineData\") (140 . 0.5) (170 . 2) (210 0.0 0.0 1.0) "
            "(280 . 1) (290 . 1) (300 . \"note\") (330 . <Entity name: 99>) (370 . -1) (390 . <Entity name: 77>) "
            "(1000 . \"xdata\") (1010 5.0 6.0 7.0) (1040 . 1.25) (1070 . 12) (1071 . 123456))");

  ChainMaker unknown;
  unknown.longInt(150, 1);
  EXPECT_THROW(resultFromResbuf(rt, unknown.get()), LispError);
}

TEST_F(ResbufBridgeTest, MalformedChainsAreRejected) {
  struct Malformed {
    const char* what;
    std::vector<int> types;
  };
  const std::vector<Malformed> cases = {
      {"RTLE without RTLB", {RTSHORT, RTLE}},
      {"missing RTLE", {RTLB, RTSHORT, RTSHORT}},
      {"missing inner RTLE", {RTLB, RTLB, RTSHORT, RTLE}},
      {"RTDOTE outside a list", {RTSHORT, RTDOTE, RTSHORT}},
      {"RTDOTE first in a list", {RTLB, RTDOTE, RTSHORT, RTLE}},
      {"RTDOTE without a value", {RTLB, RTSHORT, RTDOTE, RTLE}},
      {"two values after RTDOTE", {RTLB, RTSHORT, RTDOTE, RTSHORT, RTSHORT, RTLE}},
      {"two RTDOTEs", {RTLB, RTSHORT, RTDOTE, RTDOTE, RTSHORT, RTLE}},
      {"unknown type", {RTRESBUF}},
  };
  for (const auto& c : cases) {
    ChainMaker chain;
    for (int t : c.types) chain.add(t);
    EXPECT_THROW(listFromResbuf(rt, chain.get()), LispError) << c.what;
    EXPECT_THROW(argsFromResbuf(rt, chain.get()), LispError) << c.what;
  }
}

TEST_F(ResbufBridgeTest, DeeplyNestedListsUseNoRecursion) {
  const int depth = 100000;
  Value v = makeInt(1);
  for (int k = 0; k < depth; ++k) v = list({v});
  Chain chain(argsToResbuf({v}));
  Value back = resultFromResbuf(rt, chain.get());
  int levels = 0;
  for (Value p = back; is(p, Kind::Cons); p = as<Cons>(p).car) ++levels;
  EXPECT_EQ(levels, depth);
}

TEST_F(ResbufBridgeTest, ReleasingFreesStringsOfEveryStringType) {
  // Run under the address sanitizer, a missed string or binary chunk shows up as a leak.
  ChainMaker chain;
  chain.str(RTSTR, "a").str(RTDXF0, "b").str(1, "c").str(1000, "d").str(410, "e");
  chain.add(310);
  chain.last()->resval.rbinary.clen = 2;
  chain.last()->resval.rbinary.buf = new char[2]{'\x01', '\xab'};
  EXPECT_EQ(toPrin1(listFromResbuf(rt, chain.get())),
            "(\"a\" (0 . \"b\") (1 . \"c\") (1000 . \"d\") (410 . \"e\") (310 . \"01AB\"))");
}

}  // namespace
}  // namespace qs::lisp::testing
