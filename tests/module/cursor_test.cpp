// The argument cursor: what each read accepts, what it yields and where it
// leaves the cursor, over the argument shapes LISP callers produce.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "core/lisp_framework.h"

namespace {

using namespace qs::elec;

// A chain of buffers built from a compact description, released at the end.
class Chain {
 public:
  Chain& real(double v) { return add(RTREAL, [v](resbuf* rb) { rb->resval.rreal = v; }); }
  Chain& shortInt(short v) { return add(RTSHORT, [v](resbuf* rb) { rb->resval.rint = v; }); }
  Chain& longInt(int v) { return add(RTLONG, [v](resbuf* rb) { rb->resval.rlong = v; }); }
  Chain& text(const char* s) {
    return add(RTSTR, [s](resbuf* rb) {
      rb->resval.rstring = new char[std::strlen(s) + 1];
      std::strcpy(rb->resval.rstring, s);
    });
  }
  Chain& point2(double x, double y) {
    return add(RTPOINT, [=](resbuf* rb) {
      rb->resval.rpoint[0] = x;
      rb->resval.rpoint[1] = y;
    });
  }
  Chain& point3(double x, double y, double z, short type = RT3DPOINT) {
    return add(type, [=](resbuf* rb) {
      rb->resval.rpoint[0] = x;
      rb->resval.rpoint[1] = y;
      rb->resval.rpoint[2] = z;
    });
  }
  Chain& of(short type) {
    return add(type, [](resbuf*) {});
  }
  ~Chain() { acutRelRb(head_); }
  const resbuf* head() const { return head_; }
  const resbuf* at(int i) const {
    const resbuf* rb = head_;
    while (i-- > 0 && rb != nullptr) rb = rb->rbnext;
    return rb;
  }

 private:
  Chain& add(short type, const std::function<void(resbuf*)>& fill) {
    resbuf* rb = acutNewRb(type);
    fill(rb);
    if (tail_ == nullptr) {
      head_ = rb;
    } else {
      tail_->rbnext = rb;
    }
    tail_ = rb;
    return *this;
  }
  resbuf* head_ = nullptr;
  resbuf* tail_ = nullptr;
};

TEST(Cursor, ReadIntTruncatesAndAnswersGroupCodes) {
  struct Case {
    std::function<void(Chain&)> build;
    bool ok;
    int value;
    int advancedTo;  // index of the buffer the cursor ends on
  };
  const Case cases[] = {
      {[](Chain& c) { c.real(2.9); }, true, 2, 1},
      {[](Chain& c) { c.real(-2.9); }, true, -2, 1},
      {[](Chain& c) { c.shortInt(-7); }, true, -7, 1},
      {[](Chain& c) { c.longInt(100000); }, true, 100000, 1},
      {[](Chain& c) { c.point3(1, 2, 3, 10); }, true, 10, 0},  // group code: its code, no advance
      {[](Chain& c) { c.text("1"); }, false, 0, 0},
      {[](Chain& c) { c.of(RTNIL); }, false, 0, 0},
      // Reals that name no 32-bit integer are refused, not converted.
      {[](Chain& c) { c.real(2147483647.9); }, true, 2147483647, 1},
      {[](Chain& c) { c.real(-2147483648.5); }, true, -2147483647 - 1, 1},
      {[](Chain& c) { c.real(2147483648.0); }, false, 0, 0},
      {[](Chain& c) { c.real(-5.17539e+245); }, false, 0, 0},
      {[](Chain& c) { c.real(std::nan("")); }, false, 0, 0},
      {[](Chain& c) { c.real(HUGE_VAL); }, false, 0, 0},
  };
  for (const Case& k : cases) {
    Chain chain;
    k.build(chain);
    const resbuf* cursor = chain.head();
    std::int32_t value = 0;
    EXPECT_EQ(readInt(cursor, value), k.ok);
    if (k.ok) {
      EXPECT_EQ(value, k.value);
    }
    EXPECT_EQ(cursor, chain.at(k.advancedTo));
  }
}

TEST(Cursor, ReadBoolAtTheEndOfAListLeavesTheCursorThere) {
  Chain chain;
  chain.of(RTLE);
  const resbuf* cursor = chain.head();
  bool value = true;
  EXPECT_TRUE(readBool(cursor, value));
  EXPECT_FALSE(value);
  EXPECT_EQ(cursor, chain.head());
  EXPECT_TRUE(leaveList(cursor));

  const resbuf* none = nullptr;
  EXPECT_FALSE(readBool(none, value));

  Chain lists;
  lists.of(RTLB).of(RTNIL).of(RTT).text("x");
  cursor = lists.head();
  EXPECT_FALSE(readBool(cursor, value));  // a list is not a boolean
  EXPECT_EQ(cursor, lists.head());
  cursor = lists.at(1);
  ASSERT_TRUE(readBool(cursor, value));
  EXPECT_FALSE(value);
  ASSERT_TRUE(readBool(cursor, value));
  EXPECT_TRUE(value);
  ASSERT_TRUE(readBool(cursor, value));  // any other value is true
  EXPECT_TRUE(value);
}

TEST(Cursor, ReadPointAcceptsPointsAndRunsOfNumbers) {
  struct Case {
    std::function<void(Chain&)> build;
    bool ok;
    AcGePoint3d value;
    int advancedTo;
  };
  const Case cases[] = {
      {[](Chain& c) { c.shortInt(1).longInt(2).of(RTLE); }, true, {1, 2, 0}, 2},
      {[](Chain& c) { c.real(1).real(2).real(3); }, true, {1, 2, 3}, 3},
      {[](Chain& c) { c.shortInt(1).text("x"); }, false, {}, 0},
      {[](Chain& c) { c.point2(4, 5); }, true, {4, 5, 0}, 1},
      {[](Chain& c) { c.point3(4, 5, 6); }, true, {4, 5, 6}, 1},
      {[](Chain& c) { c.point3(7, 8, 9, 11); }, true, {7, 8, 9}, 1},
      {[](Chain& c) { c.real(1); }, false, {}, 0},
  };
  for (const Case& k : cases) {
    Chain chain;
    k.build(chain);
    const resbuf* cursor = chain.head();
    AcGePoint3d p;
    EXPECT_EQ(readPoint(cursor, p), k.ok);
    if (k.ok) {
      EXPECT_EQ(p.x, k.value.x);
      EXPECT_EQ(p.y, k.value.y);
      EXPECT_EQ(p.z, k.value.z);
    }
    EXPECT_EQ(cursor, chain.at(k.advancedTo));
  }
}

TEST(Cursor, TypedReadsRefuseOtherTypesWithoutMoving) {
  Chain chain;
  chain.real(1.5).shortInt(3).text("s").of(RTLB).of(RTLE);
  const resbuf* cursor = chain.head();
  std::string s;
  double d = 0;
  EXPECT_FALSE(readString(cursor, s));
  EXPECT_TRUE(readRealOnly(cursor, d));
  EXPECT_EQ(d, 1.5);
  EXPECT_FALSE(readRealOnly(cursor, d));
  EXPECT_TRUE(readReal(cursor, d));  // integers are accepted as reals
  EXPECT_EQ(d, 3.0);
  EXPECT_TRUE(readString(cursor, s));
  EXPECT_EQ(s, "s");
  EXPECT_FALSE(leaveList(cursor));
  EXPECT_TRUE(enterList(cursor));
  EXPECT_TRUE(leaveList(cursor));
  EXPECT_EQ(cursor, nullptr);
  EXPECT_TRUE(skipArgument(cursor));  // nothing left: stays at the end
  AcGePoint2d p2;
  Chain two;
  two.real(1).shortInt(2);
  cursor = two.head();
  EXPECT_FALSE(readPoint2d(cursor, p2));  // two reals, not any two numbers
}

}  // namespace
