// Writes a database as an ASCII drawing file (DXF, R2010 layout).
//
// Objects keep their handles and owners. Classes the file format knows are
// written under their own object types; objects of plug-in classes, and
// proxies, as proxy entities and proxy objects carrying the class's record
// and (for entities) the proxy graphics, with the classes listed in CLASSES.
// Objects of types the host kept without understanding them are written
// back with the items they were read with.
#pragma once

#include <cstdint>
#include <string>

#include "db/db_database.h"

namespace qs::dxf {

struct WriteOptions {
  // A copy for programs that should see plain geometry only: plug-in
  // entities and proxies with graphics become the plain entities they
  // explode into; plug-in objects and proxy objects are left out.
  bool plain = false;
  // A copy that keeps the plug-in entities and proxies as they are and adds,
  // after each, the plain entities it explodes into, marked with extended
  // data of kPlainCopyApp: programs that do not draw proxies see the plain
  // copies; reading the file here drops them again.
  bool plainCopies = false;
};

// The application name marking plain copies.
inline constexpr const char* kPlainCopyApp = "QS_PLAIN_COPY";

// The text of the file.
std::string drawingText(AcDbDatabase& db, const WriteOptions& options = {});

// A 64-bit digest of the text drawingText would give, made as the text is
// written, without holding it: equal for drawings that would save the same.
std::uint64_t drawingDigest(AcDbDatabase& db, const WriteOptions& options = {});

// Writes the file through a temporary file in the same folder that then
// replaces the target, so a failed save leaves the previous file intact.
Acad::ErrorStatus writeDrawing(AcDbDatabase& db, const std::string& path, std::string& error,
                               const WriteOptions& options = {});

}  // namespace qs::dxf
