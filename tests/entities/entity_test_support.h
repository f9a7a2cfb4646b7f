// Shared helpers of the entity tests: a world-draw listener that records
// what an entity draws (in world coordinates, under pushed model
// transforms), point comparisons and entity factories.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "db/entities.h"
#include "gi/stroke_font.h"

inline void PrintTo(const AcGePoint3d& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ", " << p.z << ")"; }

namespace enttest {

inline constexpr double kTol = 1e-9;

// What entity listings printed (acutPrintf) since the last clear.
std::string& printed();

inline ::testing::AssertionResult near(const AcGePoint3d& a, const AcGePoint3d& b, double tol = kTol) {
  if (a.distanceTo(b) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << ::testing::PrintToString(a) << " differs from "
                                       << ::testing::PrintToString(b);
}

// Every point of a has a partner in b and the counts match (order ignored).
inline ::testing::AssertionResult sameSet(const std::vector<AcGePoint3d>& a, const std::vector<AcGePoint3d>& b,
                                          double tol = 1e-7) {
  if (a.size() != b.size())
    return ::testing::AssertionFailure() << a.size() << " points instead of " << b.size();
  std::vector<bool> used(b.size(), false);
  for (const AcGePoint3d& p : a) {
    bool found = false;
    for (size_t i = 0; i < b.size() && !found; ++i) {
      if (!used[i] && p.distanceTo(b[i]) <= tol) used[i] = found = true;
    }
    if (!found) return ::testing::AssertionFailure() << ::testing::PrintToString(p) << " has no partner";
  }
  return ::testing::AssertionSuccess();
}

inline std::vector<AcGePoint3d> toVector(const AcGePoint3dArray& a) { return a.vector(); }

// What a drawing produced, in world coordinates.
struct Drawn {
  enum Kind { kPolyline, kCircle, kArc, kText } kind = kPolyline;
  std::vector<AcGePoint3d> points;
  AcGePoint3d center;
  double radius = 0.0;
  AcGeVector3d normal;
  AcGeVector3d startVector;
  double sweep = 0.0;
  std::string text;
  AcGeVector3d direction;
  double height = 0.0;
  double widthFactor = 1.0;
};

class Recorder : public AcGiWorldDraw, public AcGiWorldGeometry, public AcGiSubEntityTraits {
 public:
  std::vector<Drawn> drawn;

  // --- AcGiWorldDraw ---
  AcGiWorldGeometry& geometry() const override { return const_cast<Recorder&>(*this); }
  AcGiSubEntityTraits& subEntityTraits() const override { return const_cast<Recorder&>(*this); }
  AcGiRegenType regenType() const override { return kAcGiStandardDisplay; }
  AcDbDatabase* database() const override { return nullptr; }

  // --- AcGiWorldGeometry ---
  bool polyline(Adesk::UInt32 count, const AcGePoint3d* points, const AcGeVector3d*, Adesk::LongPtr) override {
    Drawn d;
    for (Adesk::UInt32 i = 0; i < count; ++i) d.points.push_back(xform() * points[i]);
    drawn.push_back(d);
    return false;
  }
  bool polygon(Adesk::UInt32 count, const AcGePoint3d* points) override { return polyline(count, points, nullptr, -1); }
  bool circle(const AcGePoint3d& center, double radius, const AcGeVector3d& normal) override {
    Drawn d;
    d.kind = Drawn::kCircle;
    d.center = xform() * center;
    d.radius = radius * xform().scale();
    d.normal = (xform() * normal).normal();
    drawn.push_back(d);
    return false;
  }
  bool circularArc(const AcGePoint3d& center, double radius, const AcGeVector3d& normal, const AcGeVector3d& start,
                   double sweep, AcGiArcType) override {
    Drawn d;
    d.kind = Drawn::kArc;
    d.center = xform() * center;
    d.radius = radius * xform().scale();
    d.normal = normal;
    d.startVector = start;
    d.sweep = sweep;
    drawn.push_back(d);
    return false;
  }
  bool text(const AcGePoint3d& position, const AcGeVector3d& normal, const AcGeVector3d& direction, double height,
            double width, double, const char* string) override {
    Drawn d;
    d.kind = Drawn::kText;
    d.points.push_back(xform() * position);
    d.normal = normal;
    d.direction = (xform() * direction).normal();
    d.height = height * xform().scale();
    d.widthFactor = width;
    d.text = string;
    drawn.push_back(d);
    return false;
  }
  bool draw(const AcDbEntity* entity) override { return !entity->worldDraw(this); }
  bool pushModelTransform(const AcGeMatrix3d& m) override {
    stack_.push_back(xform() * m);
    return false;
  }
  bool popModelTransform() override {
    stack_.pop_back();
    return false;
  }
  AcGeMatrix3d modelTransform() const override { return xform(); }

  // --- traits ---
  void setColor(Adesk::UInt16) override {}
  void setTrueColor(const AcCmColor&) override {}
  void setLayer(const AcDbObjectId&) override {}
  void setLineType(const AcDbObjectId&) override {}
  void setSelectionMarker(Adesk::LongPtr) override {}
  void setFillType(AcGiFillType) override {}
  void setLineWeight(AcDb::LineWeight) override {}
  void setLineTypeScale(double) override {}
  Adesk::UInt16 color() const override { return 256; }
  AcCmColor trueColor() const override { return {}; }
  AcDbObjectId layerId() const override { return {}; }
  AcDbObjectId lineTypeId() const override { return {}; }
  AcGiFillType fillType() const override { return kAcGiFillNever; }
  AcDb::LineWeight lineWeight() const override { return AcDb::kLnWtByLayer; }
  double lineTypeScale() const override { return 1.0; }
  Adesk::LongPtr selectionMarker() const override { return 0; }

  // The strokes of every text call, laid out by the stroke font in the XY
  // plane as a renderer would draw them.
  std::vector<qs::gi::Pt> textStrokePoints() const {
    std::vector<qs::gi::Pt> out;
    for (const Drawn& d : drawn) {
      if (d.kind != Drawn::kText) continue;
      qs::gi::TextParams tp;
      tp.position = {d.points[0].x, d.points[0].y};
      tp.height = d.height;
      tp.widthFactor = d.widthFactor;
      tp.rotation = std::atan2(d.direction.y, d.direction.x);
      for (const auto& stroke : qs::gi::layoutSingleLine(d.text, tp).strokes)
        out.insert(out.end(), stroke.begin(), stroke.end());
    }
    return out;
  }

 private:
  AcGeMatrix3d xform() const { return stack_.back(); }
  std::vector<AcGeMatrix3d> stack_{AcGeMatrix3d::kIdentity};
};

// Frees the entities an explode produced.
inline void freeAll(AcDbVoidPtrArray& set) {
  for (void* p : set) delete static_cast<AcDbEntity*>(p);
  set.removeAll();
}

inline AcDbPolyline* makePolyline(std::initializer_list<std::pair<AcGePoint2d, double>> vertices, bool closed = false) {
  auto* p = new AcDbPolyline;
  for (const auto& [pt, bulge] : vertices) p->addVertexAt(p->numVerts(), pt, bulge);
  p->setClosed(closed);
  return p;
}

}  // namespace enttest
