// Shared pieces of the room tests: a host session with the module's classes,
// a world draw that records what a room draws, rooms built in code and,
// for the tests that need one, a connected project database.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "com/variant.h"
#include "core/class_registry.h"
#include "core/doc_state.h"
#include "core/drawing_utils.h"
#include "db/db_database.h"
#include "db/db_symbol_tables.h"
#include "db/entities.h"
#include "db/project_connection.h"
#include "db_support.h"
#include "host_fixture.h"
#include "rooms/room_entity.h"

namespace roomtest {

using qs::elec::LabelledOutline;

constexpr double kTol = 1e-9;

inline ::testing::AssertionResult near(const AcGePoint3d& a, const AcGePoint3d& b, double tol = 1e-9) {
  if (a.distanceTo(b) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << "," << a.y << "," << a.z << ") vs (" << b.x << "," << b.y
                                       << "," << b.z << ")";
}
inline ::testing::AssertionResult near(const AcGePoint2d& a, const AcGePoint2d& b, double tol = 1e-9) {
  return near(AcGePoint3d(a.x, a.y, 0.0), AcGePoint3d(b.x, b.y, 0.0), tol);
}

// What a world draw was given: each polyline with the selection marker and
// layer in force, and each entity drawn through it.
class Recorder : public AcGiWorldDraw, AcGiWorldGeometry, AcGiSubEntityTraits {
 public:
  explicit Recorder(AcDbDatabase* db) : db_(db) {}
  struct Polyline {
    std::vector<AcGePoint3d> points;
    Adesk::LongPtr marker;
    AcDbObjectId layer;
  };
  struct Drawn {
    std::string className;
    AcDbObjectId layer;
  };
  std::vector<Polyline> polylines;
  std::vector<Drawn> entities;
  Adesk::LongPtr marker = 0;

  AcGiWorldGeometry& geometry() const override { return const_cast<Recorder&>(*this); }
  AcGiSubEntityTraits& subEntityTraits() const override { return const_cast<Recorder&>(*this); }
  AcGiRegenType regenType() const override { return kAcGiStandardDisplay; }
  AcDbDatabase* database() const override { return db_; }

  bool polyline(Adesk::UInt32 count, const AcGePoint3d* points, const AcGeVector3d*, Adesk::LongPtr) override {
    polylines.push_back({std::vector<AcGePoint3d>(points, points + count), marker, layer_});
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
    entities.push_back({e->isA()->name(), layer_});
    return false;
  }
  bool pushModelTransform(const AcGeMatrix3d&) override { return false; }
  bool popModelTransform() override { return false; }
  AcGeMatrix3d modelTransform() const override { return AcGeMatrix3d::kIdentity; }

  void setColor(Adesk::UInt16) override {}
  void setTrueColor(const AcCmColor&) override {}
  void setLayer(const AcDbObjectId& id) override { layer_ = id; }
  void setLineType(const AcDbObjectId&) override {}
  void setSelectionMarker(Adesk::LongPtr m) override { marker = m; }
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
  Adesk::LongPtr selectionMarker() const override { return marker; }

 private:
  AcDbDatabase* db_;
  AcDbObjectId layer_;
};

// The leader's attachment is a side midpoint of the frame and its kink
// leaves that side square: level with a left or right side, plumb with a
// top or bottom one.
inline ::testing::AssertionResult leaderAligned(const LabelledOutline& outline) {
  AcGePoint3d a, k, e;
  outline.getLeaderPoints(a, k, e);
  const std::vector<AcGePoint2d> sides = outline.sideMidpoints();
  for (size_t i = 0; i < sides.size(); ++i) {
    if (!near(sides[i], a.convert2d())) continue;
    const double gap = i % 2 == 0 ? std::abs(k.y - a.y) : std::abs(k.x - a.x);
    if (gap <= 1e-9) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "kink off side " << i << " by " << gap;
  }
  return ::testing::AssertionFailure() << "attachment (" << a.x << "," << a.y << ") is no side midpoint";
}

template <class T>
struct Opened {
  explicit Opened(AcDbObjectId id, AcDb::OpenMode mode = AcDb::kForRead, bool openErased = false) {
    EXPECT_EQ(acdbOpenObject(p, id, mode, openErased), Acad::eOk);
  }
  ~Opened() {
    if (p != nullptr) p->close();
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  T* operator->() const { return p; }
  T* p = nullptr;
};

inline std::unique_ptr<elecRoom> makeRoom(std::vector<AcGePoint2d> outline, std::int32_t index = 7) {
  auto room = std::make_unique<elecRoom>();
  room->setBoundary(std::move(outline));
  room->setRoomIndex(index);
  return room;
}

inline std::vector<AcGePoint2d> square(double x0, double y0, double size) {
  return {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
}

// A drawing with the module's classes.
class RoomSession : public HostSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    doc = open(drawingName());
    registerClasses();
    db = doc->database();
  }
  void TearDown() override {
    HostSession::TearDown();
    removeClasses();
  }
  virtual std::string drawingName() const { return "a.dxf"; }
  static void registerClasses() { qs::elec::registerClasses(); }
  static void removeClasses() { qs::elec::removeClasses(); }

  Recorder drawn(const AcDbEntity& e) const {
    Recorder r(db);
    e.worldDraw(&r);
    return r;
  }

  template <class Record>
  AcDbObjectId addSymbol(Acad::ErrorStatus (AcDbDatabase::*table)(Record*&, AcDb::OpenMode) const,
                         AcDbSymbolTableRecord* record, const char* name) {
    Record* t = nullptr;
    AcDbObjectId id;
    EXPECT_EQ((db->*table)(t, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(record->setName(name), Acad::eOk);
    EXPECT_EQ(t->add(id, record), Acad::eOk);
    record->close();
    t->close();
    return id;
  }
  AcDbObjectId addLayer(const char* name) {
    return addSymbol(&AcDbDatabase::getLayerTable, new AcDbLayerTableRecord, name);
  }

  AcDbObjectId append(AcDbEntity* e) {
    AcDbObjectId id;
    EXPECT_TRUE(qs::elec::appendToModelSpaceAndClose(e, id));
    return id;
  }

  AcApDocument* doc = nullptr;
  AcDbDatabase* db = nullptr;
};

// The same drawing in a project folder whose database is connected.
class RoomProject : public RoomSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    dbtest::createProjectFile((dir / "Job qs_elec.qs").string(), projectRows());
    doc = open(drawingName());
    registerClasses();
    db = doc->database();
    qs::elec::createApplication();
    docData = qs::elec::application()->currentDocData();
    ASSERT_NE(docData, nullptr);
    ASSERT_TRUE(qs::elec::connectProject(*docData, true));
    takeOutput();
  }
  void TearDown() override {
    qs::elec::destroyApplication();
    RoomSession::TearDown();
  }
  virtual std::string projectRows() const { return ""; }

  qs::com::IProjectDatabase& project() const { return *docData->project()->database(); }
  void execute(const std::string& sql) {
    long done = 0;
    ASSERT_EQ(project().Execute(sql, done), qs::com::S_OK) << sql;
    ASSERT_NE(done, 0) << sql;
  }
  // The first column of every row a select gives, as text ("NULL" for null).
  std::vector<std::string> column(const std::string& sql) {
    qs::com::Variant rows;
    short any = 0;
    EXPECT_EQ(project().Select(sql, rows, any), qs::com::S_OK) << sql;
    std::vector<std::string> out;
    if (!rows.isArray()) return out;
    const auto& items = rows.items();
    for (size_t i = 0; i + 2 < items.size(); ++i) {
      if (items[i].type() == qs::com::VT_BSTR && items[i].text() == "*NewRecord*") {
        const qs::com::Variant& v = items[i + 2];
        out.push_back(v.isNull() ? "NULL" : v.type() == qs::com::VT_BSTR ? v.text() : std::to_string(v.integer()));
      }
    }
    return out;
  }

  qs::elec::qsPerDocData* docData = nullptr;
};

}  // namespace roomtest
