// Proxy graphics: the binary picture of an entity that drawing files carry
// (group 310 after group 92 of a proxy entity) so that a program without the
// entity's class can still draw it.
//
// Layout, all little-endian: the total size (int32) and the number of
// commands (int32), then each command as its size in bytes counting its own
// eight-byte head (int32), its type (int32) and a payload padded to four
// bytes. The writer here uses
//   2 circle        center (3 doubles), radius, normal (3 doubles)
//   4 circular arc  center, radius, normal, start vector, sweep angle (ccw
//                   about the normal, radians), arc type (int32)
//   6 polyline      vertex count (int32), vertices (3 doubles each)
//   7 polygon       the same; closed, and filled when the fill attribute is on
//  36 text          position, normal, direction, height, width factor,
//                   oblique angle, the string in UTF-16LE ending with two zero
//                   bytes, padded
// and the attributes, each one int32 unless said: 14 colour index,
// 16 layer (index in the layer table), 18 linetype (index in the linetype
// table), 19 selection marker, 20 fill (0/1), 22 colour as a raw value
// (0xC2RRGGBB true colour), 23 lineweight, 24 linetype scale (double).
// The reader also understands 3/5 (circle and arc through three points),
// 10/11/38 (the other text forms), 32 (polyline with normal) and 29/30/31
// (push a 4x4 matrix of doubles, row by row, composed with the one in force;
// pop it). Other commands are skipped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db_entity.h"

namespace qs::gi {

struct ProxyPrimitive {
  enum class Kind { Polyline, Polygon, Circle, Arc, Text };
  Kind kind = Kind::Polyline;
  std::vector<AcGePoint3d> points;  // polyline, polygon
  // Circle and arc: center, radius, normal, start vector, sweep (ccw).
  // Text: position, normal, direction, height, width factor, oblique.
  AcGePoint3d center;
  double radius = 0.0;
  AcGeVector3d normal = AcGeVector3d::kZAxis;
  AcGeVector3d startVector = AcGeVector3d::kXAxis;
  double sweep = 0.0;
  AcGeVector3d direction = AcGeVector3d::kXAxis;
  double height = 0.0;
  double widthFactor = 1.0;
  double oblique = 0.0;
  std::string text;  // UTF-8

  // The attributes in force when the primitive was drawn; those the stream
  // never set are empty (the proxy entity's own apply).
  std::optional<AcCmColor> color;
  int layerIndex = -1;  // -1: not set
  int linetypeIndex = -1;
  std::optional<AcDb::LineWeight> lineWeight;
  std::optional<double> linetypeScale;
  bool filled = false;
  Adesk::LongPtr marker = -1;
  // The model transform in force (identity unless matrices were pushed).
  AcGeMatrix3d transform = AcGeMatrix3d::kIdentity;
};

// The entity's world drawing in this format. Empty when it draws nothing.
// (Declared in draw_queries.h as well.)
std::string proxyGraphics(const AcDbEntity& entity);

// The primitives of proxy graphics. A damaged stream yields what came before
// the damage, and the error says where it is.
std::vector<ProxyPrimitive> decodeProxyGraphics(std::string_view bytes, std::string* error = nullptr);

// Draws proxy graphics through a world draw (a proxy entity whose class is
// not loaded draws itself this way). Layer and linetype indices are looked up
// in the world draw's database. False when there was nothing drawable.
bool drawProxyGraphics(std::string_view bytes, AcGiWorldDraw* wd);

}  // namespace qs::gi
