// The user coordinate system and conversions between coordinate systems.
//
// Each drawing keeps its current UCS in its header ($UCSORG, $UCSXDIR,
// $UCSYDIR), so it is per document and travels with the drawing file; a
// drawing without them works in the world system. Points the user types and
// points the input calls return are UCS points; the database holds world
// points. This host has no view of its own: the display system is the UCS
// seen from above, and the view direction is (0,0,1).
#pragma once

#include <cstdint>
#include <string>

#include "ge/ge.h"
#include "lisp/ads.h"
#include "lisp/runtime.h"

class AcDbDatabase;

namespace qs::ed {

struct Ucs {
  AcGePoint3d origin;
  AcGeVector3d xAxis{1.0, 0.0, 0.0};
  AcGeVector3d yAxis{0.0, 1.0, 0.0};

  AcGeVector3d zAxis() const { return xAxis.crossProduct(yAxis); }
  // UCS coordinates -> world coordinates, and back.
  AcGeMatrix3d toWorld() const;
  AcGeMatrix3d fromWorld() const;
  bool isWorld() const;
};

// The current UCS of a drawing; null means the drawing being worked on (the
// world system when there is none).
Ucs currentUcs(const AcDbDatabase* db = nullptr);
// Makes a UCS current. The y axis only has to lie in the wanted plane: it is
// made perpendicular to x. False (and nothing changes) when the axes are
// zero or parallel, or there is no drawing.
bool setCurrentUcs(const Ucs& ucs, AcDbDatabase* db = nullptr);

AcGePoint3d ucsToWorld(const AcGePoint3d& p);
AcGePoint3d worldToUcs(const AcGePoint3d& p);

// A coordinate system as acedTrans and (trans) name one.
struct CoordSys {
  enum class Kind { World, Ucs, Display, Extrusion, Entity };
  Kind kind = Kind::World;
  AcGeVector3d normal{0.0, 0.0, 1.0};  // Extrusion: the extrusion direction
  std::int64_t entity[2] = {0, 0};     // Entity: its entity name
};

// The matrix taking coordinates of the system to world coordinates. An
// entity's system is the one of its extrusion direction (group 210) by the
// arbitrary-axis rule, or the world system for an entity without one. Empty
// text on success, else why the system is unusable.
std::string systemToWorld(const CoordSys& cs, AcGeMatrix3d& m);
// Converts a point (or, with displacement, a vector) between two systems.
std::string transform(const AcGePoint3d& p, const CoordSys& from, const CoordSys& to, bool displacement,
                      AcGePoint3d& result);

// (trans pt from to [disp]), (ucs-set origin xdir ydir), (ucs-world), (ucs-get).
void installUcsBuiltins(lisp::Runtime& rt);

}  // namespace qs::ed
