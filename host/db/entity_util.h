// Shared machinery of the standard entities: object coordinate systems,
// reading group-code sections, record versions, and the curve pieces (line
// segments and circular arcs) that intersections, snaps and curve
// parameters are computed on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "db/db_entity.h"

namespace qs::db::ent {

// --- object coordinate systems ------------------------------------------------
// Planar entities keep angles and some points in the coordinate system the
// arbitrary-axis rule gives their normal.
AcGeVector3d unitNormal(const AcGeVector3d& normal);
// Adds to extents the same box raised by a thickness along the normal.
void addThickness(AcDbExtents& extents, const AcGeVector3d& normal, double thickness);
AcGePoint3d toOcs(const AcGePoint3d& wcs, const AcGeVector3d& normal);
AcGePoint3d toWcs(const AcGePoint3d& ocs, const AcGeVector3d& normal);
// Direction angle of v seen along the normal, in [0, 2*pi).
double angleInPlane(const AcGeVector3d& v, const AcGeVector3d& normal);
// The unit vector at this angle in the plane of the normal.
AcGeVector3d directionInPlane(double angle, const AcGeVector3d& normal);

// --- transforms -----------------------------------------------------------------
// The linear part of m applied to v (no translation).
AcGeVector3d linearPart(const AcGeMatrix3d& m, const AcGeVector3d& v);
// Determinant of the linear part: negative for a mirroring transform.
double linearDet(const AcGeMatrix3d& m);
// A transform that keeps circles circles: its linear part is a rotation or
// reflection times one scale. Gives that scale, or 0 when it is not such.
double uniformScale(const AcGeMatrix3d& m);
// Whether m keeps circles of the plane of this normal circles (the scale is
// uniform within that plane). Gives the scale within the plane, or 0.
double uniformScaleInPlane(const AcGeMatrix3d& m, const AcGeVector3d& normal);

// --- record filing --------------------------------------------------------------
// Reads an object's record version: eMakeMeProxy for a version newer than
// the class knows.
Acad::ErrorStatus readVersion(AcDbDwgFiler* filer, Adesk::Int16 known, Adesk::Int16& version);
// Ids of a record: a handle that does not resolve (status 13) reads as null.
Acad::ErrorStatus readId(AcDbDwgFiler* filer, AcDbObjectId& id);

// --- group-code filing ------------------------------------------------------------
struct DxfValue {
  int code = 0;
  std::string text;
  double real = 0.0;
  int integer = 0;
  AcGePoint3d point;
  AcDbObjectId id;
};
// Reads the items of the subclass section named subclass (found ahead, or
// when there is no such marker, the items from the current one on); stops
// before the next subclass marker or at the end of the object. The items may
// come in any order within the section. Classes with several sections read
// each with one handler for all their items, so that lists without markers
// read the same.
Acad::ErrorStatus readDxfSection(AcDbDxfFiler* filer, const char* subclass,
                                 const std::function<void(const DxfValue&)>& onItem);
// Writes a string in chunks of 250 bytes: 3 for all but the last, then 1.
void writeLongString(AcDbDxfFiler* filer, const std::string& text);
// Symbol names in group-code records.
std::string recordName(AcDbObjectId id, const char* fallback = "");
AcDbObjectId textStyleByName(AcDbDatabase* db, const std::string& name);
AcDbObjectId blockByName(AcDbDatabase* db, const std::string& name);
double toDegrees(double radians);
double toRadians(double degrees);

// --- curve pieces -----------------------------------------------------------------
// A straight segment (a to b) or a circular arc: centre, unit normal,
// radius, start angle in the plane of the normal and a signed sweep (negative
// runs clockwise). Parameters 0..1 run along the piece in its direction.
struct Piece {
  enum Kind { kLine, kArc } kind = kLine;
  AcGePoint3d a;
  AcGePoint3d b;
  AcGePoint3d center;
  AcGeVector3d normal = AcGeVector3d::kZAxis;
  double radius = 0.0;
  double start = 0.0;
  double sweep = 0.0;
  // Extended for intersections: lines beyond an end, arcs to full circles.
  bool openStart = false;
  bool openEnd = false;
  bool fullCircle = false;

  static Piece line(const AcGePoint3d& a, const AcGePoint3d& b);
  static Piece arc(const AcGePoint3d& center, const AcGeVector3d& normal, double radius, double start,
                   double sweep);
  AcGePoint3d pointAt(double t) const;
  AcGePoint3d startPoint() const { return pointAt(0.0); }
  AcGePoint3d endPoint() const { return pointAt(1.0); }
  AcGePoint3d midPoint() const { return pointAt(0.5); }
  double length() const;
  // Derivative of the point with respect to t.
  AcGeVector3d derivative(double t) const;
  // The parameter of the closest point within the piece (0..1) and its
  // distance from the point.
  double closestParam(const AcGePoint3d& p, double& distance) const;
  void addExtents(AcDbExtents& ext) const;
};

// The pieces of a standard curve entity; false for other classes.
bool curvePieces(const AcDbEntity* entity, std::vector<Piece>& pieces);
// Opens the curve for intersections: a single piece entirely, a chain at its
// two free ends.
void extendPieces(std::vector<Piece>& pieces, bool closed);
// Every point where a piece of a meets a piece of b (duplicates removed).
void intersectPieces(const std::vector<Piece>& a, const std::vector<Piece>& b, AcGePoint3dArray& points);
// intersectWith for standard curves: the pieces of both, extended as the
// flags say; eNotApplicable when the other entity is not a standard curve.
Acad::ErrorStatus intersectCurves(const std::vector<Piece>& mine, bool selfClosed, const AcDbEntity* other,
                                  AcDb::Intersect type, AcGePoint3dArray& points);

// Snap points that every chain of pieces offers in the same way: ends,
// midpoints, centres, quadrants, nearest and perpendicular.
void pieceSnaps(const std::vector<Piece>& pieces, AcDb::OsnapMode mode, const AcGePoint3d& pick,
                const AcGePoint3d& last, AcGePoint3dArray& snaps);
// Quadrant points (0, 90, 180, 270 degrees) of an arc that lie on it.
void arcQuadrants(const Piece& arc, AcGePoint3dArray& out);

// Curve parameters over a chain of pieces: piece i covers i..i+1.
struct Chain {
  std::vector<Piece> pieces;
  Acad::ErrorStatus pointAt(double param, AcGePoint3d& p) const;
  Acad::ErrorStatus paramAt(const AcGePoint3d& p, double& param) const;
  Acad::ErrorStatus distAt(double param, double& dist) const;
  Acad::ErrorStatus paramAtDist(double dist, double& param) const;
  Acad::ErrorStatus derivAt(double param, AcGeVector3d& d) const;
  AcGePoint3d closest(const AcGePoint3d& p) const;
};

// Numbers equal within an absolute tolerance.
bool isEqualNumber(double a, double b, double tol = 1e-9);

}  // namespace qs::db::ent
