// Runtime classes: the class dictionary, creation and removal, hierarchy and
// casts, and the abort that ends the host.
#include <gtest/gtest.h>

#include "rx/rx_object.h"

namespace {

class Shape : public AcRxObject {
  QS_RX_DECLARE_MEMBERS(Shape)
};
class Circle : public Shape {
  QS_RX_DECLARE_MEMBERS(Circle)
};

QS_RX_DEFINE_PLUGIN_MEMBERS(Shape)
QS_RX_DEFINE_PLUGIN_MEMBERS(Circle)

AcRxObject* makeCircle() { return new Circle(); }

TEST(RxClass, CreatedClassesAreFoundCastAndRemoved) {
  // The child is created before its parent: the hierarchy is linked later.
  Circle::gpDesc = newAcRxClass("TestCircle", "TestShape", 1, 2, 1, makeCircle, "TEST_CIRCLE", "\"Circle|Maker|\"");
  Shape::gpDesc = newAcRxClass("TestShape", "AcRxObject", 1, 1, 0, nullptr, "TEST_SHAPE", "");
  ASSERT_NE(Circle::gpDesc, nullptr);
  EXPECT_EQ(Circle::desc()->myParent(), nullptr);
  acrxBuildClassHierarchy();
  EXPECT_EQ(Circle::desc()->myParent(), Shape::desc());

  AcRxDictionary* dict = AcRxDictionary::cast(acrxSysRegistry()->at("ClassDictionary"));
  ASSERT_NE(dict, nullptr);
  EXPECT_EQ(dict->at("TestCircle"), Circle::desc());
  EXPECT_EQ(acrxFindClassByDxfName("TEST_CIRCLE"), Circle::desc());
  EXPECT_EQ(Circle::desc()->dwgVersion(), 1);
  EXPECT_EQ(Circle::desc()->maintenanceVersion(), 2);
  EXPECT_EQ(Circle::desc()->proxyFlags(), 1);
  EXPECT_STREQ(Circle::desc()->appName(), "\"Circle|Maker|\"");

  std::unique_ptr<AcRxObject> obj(Circle::desc()->create());
  ASSERT_NE(obj, nullptr);
  EXPECT_TRUE(obj->isKindOf(Shape::desc()));
  EXPECT_TRUE(obj->isKindOf(AcRxObject::desc()));
  EXPECT_NE(Shape::cast(obj.get()), nullptr);
  EXPECT_EQ(AcRxDictionary::cast(obj.get()), nullptr);
  EXPECT_EQ(Circle::cast(nullptr), nullptr);

  // A second creation under the same name answers the existing class.
  EXPECT_EQ(newAcRxClass("TestShape", "AcRxObject", 1, 1, 0, nullptr, "OTHER", ""), Shape::desc());

  // Removing the parent first must not leave the child pointing at freed memory.
  deleteAcRxClass(Shape::gpDesc);
  EXPECT_EQ(Circle::desc()->myParent(), nullptr);
  EXPECT_EQ(acrxFindClass("TestShape"), nullptr);
  deleteAcRxClass(Circle::gpDesc);
  EXPECT_EQ(dict->at("TestCircle"), nullptr);
  Shape::gpDesc = Circle::gpDesc = nullptr;
}

TEST(RxClass, HostClassesCannotBeDeleted) {
  deleteAcRxClass(AcRxDictionary::desc());
  EXPECT_EQ(acrxFindClass("AcRxDictionary"), AcRxDictionary::desc());
}

TEST(RxClassDeathTest, AbortEndsTheHostWithItsMessage) {
  EXPECT_EXIT(acrx_abort("Class mismatch"), ::testing::ExitedWithCode(70), "Class mismatch");
}

}  // namespace
