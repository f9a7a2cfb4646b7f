// Writes the arrowhead block drawings the leaders use. Each arrowhead has its
// tip at the origin and reaches one unit back along -X, so a leader scales
// it by its arrow size and stops its line where the arrowhead's back lies.
//
//   annotation_arrow_symbols DIR     writes DIR/_CLOSEDFILLED.dxf and the rest
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/db_database.h"
#include "db/db_symbol_tables.h"
#include "db/entities.h"

namespace {

constexpr double kHalfWidth = 1.0 / 6.0;

std::unique_ptr<AcDbPolyline> polyline(const std::vector<AcGePoint2d>& points, bool closed) {
  auto pl = std::make_unique<AcDbPolyline>();
  for (const AcGePoint2d& p : points) pl->addVertexAt(pl->numVerts(), p);
  pl->setClosed(closed);
  return pl;
}

std::unique_ptr<AcDbLine> line(double x1, double y1, double x2, double y2) {
  return std::make_unique<AcDbLine>(AcGePoint3d(x1, y1, 0.0), AcGePoint3d(x2, y2, 0.0));
}

using Entities = std::vector<std::unique_ptr<AcDbEntity>>;

Entities triangle() {
  Entities out;
  out.push_back(polyline({{0.0, 0.0}, {-1.0, kHalfWidth}, {-1.0, -kHalfWidth}}, true));
  return out;
}

Entities closedFilled() {
  Entities out = triangle();
  // A segment tapering from the full base width to nothing fills the triangle.
  auto fill = std::make_unique<AcDbPolyline>();
  fill->addVertexAt(0, AcGePoint2d(-1.0, 0.0), 0.0, 2.0 * kHalfWidth, 0.0);
  fill->addVertexAt(1, AcGePoint2d(0.0, 0.0));
  out.push_back(std::move(fill));
  return out;
}

Entities open() {
  Entities out;
  out.push_back(polyline({{-1.0, kHalfWidth}, {0.0, 0.0}, {-1.0, -kHalfWidth}}, false));
  out.push_back(line(-1.0, 0.0, 0.0, 0.0));
  return out;
}

Entities dot() {
  Entities out;
  out.push_back(std::make_unique<AcDbCircle>(AcGePoint3d(-0.5, 0.0, 0.0), AcGeVector3d::kZAxis, 0.5));
  // Two half circles of width one half around a circle of radius one quarter
  // fill the disc.
  auto fill = std::make_unique<AcDbPolyline>();
  fill->addVertexAt(0, AcGePoint2d(-0.75, 0.0), 1.0, 0.5, 0.5);
  fill->addVertexAt(1, AcGePoint2d(-0.25, 0.0), 1.0, 0.5, 0.5);
  fill->setClosed(true);
  out.push_back(std::move(fill));
  return out;
}

// A tick across the tip at 45 degrees; the shaft carries the leader's line
// on to the tip.
Entities oblique() {
  Entities out;
  out.push_back(line(-1.0, 0.0, 0.0, 0.0));
  out.push_back(line(-0.5, -0.5, 0.5, 0.5));
  return out;
}

Entities archTick() {
  Entities out;
  out.push_back(line(-1.0, 0.0, 0.0, 0.0));
  auto tick = polyline({{-0.5, -0.5}, {0.5, 0.5}}, false);
  tick->setConstantWidth(0.1);
  out.push_back(std::move(tick));
  return out;
}

bool write(const std::string& path, Entities entities) {
  AcDbDatabase db;
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, db.modelSpaceId(), AcDb::kForWrite) != Acad::eOk) return false;
  for (auto& e : entities) {
    e->setDatabaseDefaults(&db);
    if (space->appendAcDbEntity(e.get()) != Acad::eOk) {
      space->close();
      return false;
    }
    e.release()->close();
  }
  space->close();
  std::string error;
  if (db.saveAs(path.c_str(), &error) != Acad::eOk) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: annotation_arrow_symbols DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::pair<const char*, std::function<Entities()>> arrows[] = {
      {"_CLOSEDFILLED", closedFilled}, {"_DOT", dot},           {"_OPEN", open},
      {"_CLOSED", triangle},           {"_OBLIQUE", oblique},   {"_ARCHTICK", archTick},
  };
  int failures = 0;
  for (const auto& [name, make] : arrows) {
    if (!write(dir + "/" + name + ".dxf", make())) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
