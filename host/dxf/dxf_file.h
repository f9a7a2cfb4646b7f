// Drawing files: the host's native drawing format is ASCII DXF. Reading and
// writing whole drawings goes through these calls; AcDbDatabase::readDwgFile
// and saveAs reach them through the database's file hooks, which this layer
// installs when the host library loads.
#pragma once

#include <string>

#include "db/db_database.h"

namespace qs::dxf {

// Reads a drawing file into db (emptied first when it holds objects). The
// error names the line and what was expected there.
Acad::ErrorStatus readFile(AcDbDatabase& db, const std::string& path, std::string& error);

// Saves db as a drawing file; the previous file stays intact when saving fails.
Acad::ErrorStatus writeFile(AcDbDatabase& db, const std::string& path, std::string& error);

// Saves a copy without plug-in content: plug-in entities and proxies with
// graphics become the plain entities they explode into, plug-in objects and
// proxy objects are left out, and no plug-in class is listed.
Acad::ErrorStatus exportPlain(AcDbDatabase& db, const std::string& path, std::string& error);

// Saves a copy that keeps the plug-in entities and adds plain copies of them
// that programs without proxy drawing show; reading the copy here drops the
// plain copies, so it opens as the drawing it was saved from.
Acad::ErrorStatus exportWithPlainCopies(AcDbDatabase& db, const std::string& path, std::string& error);

// Whether every save (SAVE, SAVEAS, a LISP save) writes the plain copies as
// exportWithPlainCopies does: the PLAINCOPIES setting, off by default.
bool& savePlainCopies();

// Erases the plain copies such a file carries; the number erased.
int dropPlainCopies(AcDbDatabase& db);

}  // namespace qs::dxf
