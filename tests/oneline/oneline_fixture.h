// Shared pieces of the one-line tests: a host session with the module's
// classes, symbol blocks built in code with their terminal attribute
// definitions, and a world draw that records what an entity draws.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/class_registry.h"
#include "core/drawing_utils.h"
#include "db/db_database.h"
#include "db/db_symbol_tables.h"
#include "db/entities.h"
#include "host_fixture.h"
#include "oneline/oneline_entities.h"

namespace onelinetest {

inline ::testing::AssertionResult near(const AcGePoint3d& a, const AcGePoint3d& b, double tol = 1e-9) {
  if (a.distanceTo(b) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << "," << a.y << "," << a.z << ") vs (" << b.x << "," << b.y
                                       << "," << b.z << ")";
}

inline AcGePoint3d pt(double x, double y, double z = 0.0) { return {x, y, z}; }

// A terminal of a symbol: tag, position in the block, default text.
struct Terminal {
  const char* tag;
  AcGePoint3d at;
  const char* text;
};

// Lines and texts drawn, with the layer in force for each.
class Recorder : public AcGiWorldDraw, AcGiWorldGeometry, AcGiSubEntityTraits {
 public:
  explicit Recorder(AcDbDatabase* db) : db_(db) {}
  struct Polyline {
    std::vector<AcGePoint3d> points;
    AcDbObjectId layer;
  };
  struct Drawn {
    const AcDbEntity* entity;
    AcDbObjectId layer;
  };
  std::vector<Polyline> polylines;
  std::vector<Drawn> entities;

  AcGiWorldGeometry& geometry() const override { return const_cast<Recorder&>(*this); }
  AcGiSubEntityTraits& subEntityTraits() const override { return const_cast<Recorder&>(*this); }
  AcGiRegenType regenType() const override { return kAcGiStandardDisplay; }
  AcDbDatabase* database() const override { return db_; }

  bool polyline(Adesk::UInt32 count, const AcGePoint3d* points, const AcGeVector3d*, Adesk::LongPtr) override {
    polylines.push_back({std::vector<AcGePoint3d>(points, points + count), layer_});
    return false;
  }
  bool polygon(Adesk::UInt32, const AcGePoint3d*) override { return false; }
  bool circle(const AcGePoint3d&, double, const AcGeVector3d&) override { return false; }
  bool circularArc(const AcGePoint3d&, double, const AcGeVector3d&, const AcGeVector3d&, double,
                   AcGiArcType) override {
    return false;
  }
  bool text(const AcGePoint3d&, const AcGeVector3d&, const AcGeVector3d&, double, double, double,
            const char*) override {
    return false;
  }
  bool draw(const AcDbEntity* e) override {
    entities.push_back({e, layer_});
    return false;
  }
  bool pushModelTransform(const AcGeMatrix3d&) override { return false; }
  bool popModelTransform() override { return false; }
  AcGeMatrix3d modelTransform() const override { return AcGeMatrix3d::kIdentity; }

  void setColor(Adesk::UInt16) override {}
  void setTrueColor(const AcCmColor&) override {}
  void setLayer(const AcDbObjectId& id) override { layer_ = id; }
  void setLineType(const AcDbObjectId&) override {}
  void setSelectionMarker(Adesk::LongPtr) override {}
  void setFillType(AcGiFillType) override {}
  void setLineWeight(AcDb::LineWeight) override {}
  void setLineTypeScale(double) override {}
  Adesk::UInt16 color() const override { return 256; }
  AcCmColor trueColor() const override { return {}; }
  AcDbObjectId layerId() const override { return layer_; }
  AcDbObjectId lineTypeId() const override { return {}; }
  AcGiFillType fillType() const override { return kAcGiFillNever; }
  AcDb::LineWeight lineWeight() const override { return AcDb::kLnWtByLayer; }
  double lineTypeScale() const override { return 1.0; }
  Adesk::LongPtr selectionMarker() const override { return 0; }

 private:
  AcDbDatabase* db_;
  AcDbObjectId layer_;
};

template <class T>
struct Opened {
  explicit Opened(AcDbObjectId id, AcDb::OpenMode mode = AcDb::kForRead) {
    EXPECT_EQ(acdbOpenObject(p, id, mode), Acad::eOk);
  }
  ~Opened() {
    if (p != nullptr) p->close();
  }
  T* operator->() const { return p; }
  T* p = nullptr;
};

class OneLineSession : public HostSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    doc = open("oneline.dxf");
    qs::elec::registerClasses();
    db = doc->database();
    // Bus symbols along +X from IN to OUT, centred on the origin.
    breaker = makeBlock("BRK", {{"IN", pt(-1, 0), "SIDE"}, {"OUT", pt(1, 0), "SIDE"}, {"OFFSET", pt(0, 2), ""}});
    meter = makeBlock("MTR", {{"IN", pt(-0.5, 0), "SIDE"}, {"OUT", pt(0.5, 0), "SIDE"}});
    lugs = makeBlock("LUGS", {{"IN", pt(-0.5, 0), "SIDE"}, {"OUT", pt(0.5, 0), "SIDE"}});
    bare = makeBlock("BARE", {});
  }
  void TearDown() override {
    HostSession::TearDown();
    qs::elec::removeClasses();
  }

  // A block of one line from (-1,-1) to (1,1) and the given terminals.
  AcDbObjectId makeBlock(const char* name, const std::vector<Terminal>& terminals) {
    auto* rec = new AcDbBlockTableRecord;
    rec->setName(name);
    AcDbBlockTable* table = nullptr;
    EXPECT_EQ(db->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    EXPECT_EQ(table->add(id, rec), Acad::eOk);
    table->close();
    auto* line = new AcDbLine(pt(-1, -1), pt(1, 1));
    EXPECT_EQ(rec->appendAcDbEntity(line), Acad::eOk);
    line->close();
    for (const Terminal& t : terminals) {
      auto* def = new AcDbAttributeDefinition(t.at, t.text, t.tag, "terminal");
      def->setInvisible(true);
      EXPECT_EQ(rec->appendAcDbEntity(def), Acad::eOk);
      def->close();
    }
    rec->close();
    return id;
  }

  AcDbObjectId addLayer(const char* name) {
    auto* rec = new AcDbLayerTableRecord;
    rec->setName(name);
    AcDbLayerTable* table = nullptr;
    EXPECT_EQ(db->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    EXPECT_EQ(table->add(id, rec), Acad::eOk);
    table->close();
    rec->close();
    return id;
  }

  AcDbObjectId append(AcDbEntity* e) {
    AcDbObjectId id;
    EXPECT_TRUE(qs::elec::appendToModelSpaceAndClose(e, id));
    return id;
  }

  Recorder drawn(const AcDbEntity& e) const {
    Recorder r(db);
    e.worldDraw(&r);
    return r;
  }

  std::string run(const std::string& source) { return eval(doc, source); }

  AcApDocument* doc = nullptr;
  AcDbDatabase* db = nullptr;
  AcDbObjectId breaker, meter, lugs, bare;
};

}  // namespace onelinetest
