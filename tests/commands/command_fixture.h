// A drawing with the shape plug-in loaded, and what the command tests ask
// of entities: their undo records, whether they are erased, how many are
// alive, and whether two entities have the same data.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "db/db_database.h"
#include "db/db_symbol_tables.h"
#include "db/entities.h"
#include "ed/undo.h"
#include "host_fixture.h"

class CommandTest : public HostSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    // entmake finds classes by their DXF names.
    AcDbLine::desc();
    AcDbCircle::desc();
    AcDbPolyline::desc();
    AcDbPoint::desc();
    doc = open("a.dxf");
    ASSERT_NE(doc, nullptr);
    std::string error;
    ASSERT_TRUE(host().loadModule(pluginPath("qs_test_shape.arx"), error)) << error;
    takeOutput();
  }

  // Evaluates in the drawing; an error fails the test.
  std::string run(const std::string& source, AcApDocument* in = nullptr) {
    const std::string r = eval(in ? in : doc, source);
    EXPECT_NE(r.rfind("error:", 0), 0u) << source << " -> " << r;
    return r;
  }

  AcDbObjectId idOf(const std::string& expr, AcApDocument* in = nullptr) {
    namespace lisp = qs::lisp;
    const lisp::Value v = (in ? in : doc)->lispNamespace().evalString(expr);
    AcDbObjectId id;
    if (lisp::is(v, lisp::Kind::Ename)) acdbGetObjectId(id, lisp::as<lisp::Ename>(v).words);
    return id;
  }

  static std::string record(const AcDbObjectId& id) {
    AcDbObject* obj = nullptr;
    if (acdbOpenAcDbObject(obj, id, AcDb::kForRead, true) != Acad::eOk) return "<cannot open>";
    std::string r = qs::ed::undoRecordOf(obj);
    obj->close();
    return r;
  }

  int liveEntities(AcApDocument* in = nullptr) {
    AcDbBlockTableRecord* space = nullptr;
    AcDbDatabase* db = (in ? in : doc)->database();
    if (acdbOpenObject(space, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return -1;
    int n = 0;
    for (const AcDbObjectId& id : space->entityIds()) n += id.isErased() ? 0 : 1;
    space->close();
    return n;
  }

  // Erases every entity outside any command (nothing is recorded for UNDO).
  void clearDrawing() {
    AcDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(acdbOpenObject(space, doc->database()->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    const std::vector<AcDbObjectId> ids = space->entityIds();
    space->close();
    for (const AcDbObjectId& id : ids) {
      AcDbEntity* ent = nullptr;
      if (acdbOpenAcDbEntity(ent, id, AcDb::kForWrite) != Acad::eOk) continue;
      ent->erase();
      ent->close();
    }
  }

  void addLayer(const char* name, bool locked) {
    AcDbLayerTable* table = nullptr;
    ASSERT_EQ(doc->database()->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
    auto* layer = new AcDbLayerTableRecord();
    layer->setName(name);
    layer->setIsLocked(locked);
    ASSERT_EQ(table->add(layer), Acad::eOk);
    layer->close();
    table->close();
  }

  // The entity lists of two entities agree except for their names and
  // handles; numbers within 1e-9. Why not, in the message.
  ::testing::AssertionResult sameData(const std::string& a, const std::string& b) {
    namespace lisp = qs::lisp;
    const lisp::Value la = doc->lispNamespace().evalString("(entget " + a + ")");
    const lisp::Value lb = doc->lispNamespace().evalString("(entget " + b + ")");
    if (la == nullptr || lb == nullptr) return ::testing::AssertionFailure() << "no entity list";
    std::vector<lisp::Value> ia;
    std::vector<lisp::Value> ib;
    for (const lisp::Value& item : lisp::vectorFromList(la)) {
      if (!isIdentity(item)) ia.push_back(item);
    }
    for (const lisp::Value& item : lisp::vectorFromList(lb)) {
      if (!isIdentity(item)) ib.push_back(item);
    }
    if (ia.size() != ib.size() ||
        !std::equal(ia.begin(), ia.end(), ib.begin(), [](const auto& x, const auto& y) { return close(x, y); })) {
      return ::testing::AssertionFailure() << lisp::toPrin1(la) << "\n  differs from\n" << lisp::toPrin1(lb);
    }
    return ::testing::AssertionSuccess();
  }

  AcApDocument* doc = nullptr;

 private:
  static bool isIdentity(const qs::lisp::Value& item) {
    namespace lisp = qs::lisp;
    if (!lisp::is(item, lisp::Kind::Cons)) return false;
    const lisp::Value& code = lisp::as<lisp::Cons>(item).car;
    if (!lisp::is(code, lisp::Kind::Int)) return false;
    const int c = lisp::as<lisp::Int>(code).value;
    return c == -1 || c == 5;
  }
  static bool close(const qs::lisp::Value& a, const qs::lisp::Value& b) {
    namespace lisp = qs::lisp;
    if (lisp::isNumber(a) && lisp::isNumber(b)) return std::fabs(lisp::toDouble(a) - lisp::toDouble(b)) < 1e-9;
    if (lisp::is(a, lisp::Kind::Cons) && lisp::is(b, lisp::Kind::Cons)) {
      return close(lisp::as<lisp::Cons>(a).car, lisp::as<lisp::Cons>(b).car) &&
             close(lisp::as<lisp::Cons>(a).cdr, lisp::as<lisp::Cons>(b).cdr);
    }
    return qs::lisp::toPrin1(a) == qs::lisp::toPrin1(b);
  }
};
