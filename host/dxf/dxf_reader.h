// Reads an ASCII drawing file (DXF) into a database: the files this host
// writes and those of other programs.
//
// Objects get their handles and owners from the file; references between
// them are resolved once everything is read. Proxy records are turned back
// into objects of their class when it is registered (a proxy otherwise).
// Entities and objects of types the host does not know are kept as proxies
// holding their items, so saving writes them back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "db/db_database.h"

namespace qs::dxf {

// The largest drawing file read: 512 MiB of DXF text (a drawing of some
// millions of entities). A larger file, or a device that never ends, is
// refused with a message before memory runs out.
inline constexpr std::size_t kMaxDrawingBytes = std::size_t{512} << 20;

// Reads into db; a database that already holds objects is emptied first.
// On failure the error names the line and what was expected there.
Acad::ErrorStatus readDrawing(AcDbDatabase& db, const std::string& path, std::string& error,
                              std::size_t maxBytes = kMaxDrawingBytes);
Acad::ErrorStatus readDrawingText(AcDbDatabase& db, std::string_view text, std::string& error);

}  // namespace qs::dxf
