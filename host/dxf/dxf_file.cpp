#include "dxf/dxf_file.h"

#include "db/db_symbol_tables.h"
#include "dxf/dxf_reader.h"
#include "dxf/dxf_writer.h"
#include "lisp/ads.h"

namespace qs::dxf {

Acad::ErrorStatus readFile(AcDbDatabase& db, const std::string& path, std::string& error) {
  const Acad::ErrorStatus es = readDrawing(db, path, error);
  if (es == Acad::eOk) dropPlainCopies(db);
  return es;
}

int dropPlainCopies(AcDbDatabase& db) {
  AcDbRegAppTable* apps = nullptr;
  if (db.getRegAppTable(apps, AcDb::kForRead) != Acad::eOk) return 0;
  const bool marked = apps->has(kPlainCopyApp);
  apps->close();
  if (!marked) return 0;
  AcDbBlockTable* blocks = nullptr;
  if (db.getBlockTable(blocks, AcDb::kForRead) != Acad::eOk) return 0;
  std::vector<AcDbObjectId> spaces;
  AcDbObjectId id;
  for (const char* name : {"*Model_Space", "*Paper_Space"}) {
    if (blocks->getAt(name, id) == Acad::eOk) spaces.push_back(id);
  }
  blocks->close();
  int dropped = 0;
  for (const AcDbObjectId& spaceId : spaces) {
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, spaceId, AcDb::kForRead) != Acad::eOk) continue;
    const std::vector<AcDbObjectId> ids = space->entityIds();
    space->close();
    for (const AcDbObjectId& eid : ids) {
      AcDbEntity* e = nullptr;
      if (acdbOpenAcDbEntity(e, eid, AcDb::kForRead) != Acad::eOk) continue;
      resbuf* xd = e->xData(kPlainCopyApp);
      const bool copy = xd != nullptr;
      if (xd != nullptr) acutRelRb(xd);
      e->close();
      if (!copy || acdbOpenAcDbEntity(e, eid, AcDb::kForWrite) != Acad::eOk) continue;
      if (e->erase() == Acad::eOk) ++dropped;
      e->close();
    }
  }
  // The marking application goes with the copies it marked.
  AcDbRegAppTable* table = nullptr;
  if (db.getRegAppTable(table, AcDb::kForRead) == Acad::eOk) {
    AcDbObjectId appId;
    const bool found = table->getAt(kPlainCopyApp, appId) == Acad::eOk;
    table->close();
    AcDbObject* app = nullptr;
    if (found && acdbOpenObject(app, appId, AcDb::kForWrite) == Acad::eOk) {
      app->erase();
      app->close();
    }
  }
  return dropped;
}

Acad::ErrorStatus exportWithPlainCopies(AcDbDatabase& db, const std::string& path, std::string& error) {
  // The marking application must be registered for the file to list it.
  AcDbRegAppTable* apps = nullptr;
  if (db.getRegAppTable(apps, AcDb::kForWrite) == Acad::eOk) {
    if (!apps->has(kPlainCopyApp)) {
      auto* rec = new AcDbRegAppTableRecord;
      if (rec->setName(kPlainCopyApp) == Acad::eOk && apps->add(rec) == Acad::eOk) {
        rec->close();
      } else {
        delete rec;
      }
    }
    apps->close();
  }
  WriteOptions options;
  options.plainCopies = true;
  return writeDrawing(db, path, error, options);
}

bool& savePlainCopies() {
  static bool on = false;
  return on;
}

Acad::ErrorStatus writeFile(AcDbDatabase& db, const std::string& path, std::string& error) {
  if (savePlainCopies()) return exportWithPlainCopies(db, path, error);
  return writeDrawing(db, path, error);
}

Acad::ErrorStatus exportPlain(AcDbDatabase& db, const std::string& path, std::string& error) {
  WriteOptions options;
  options.plain = true;
  return writeDrawing(db, path, error, options);
}

namespace {

// Databases read and save drawings through this layer as soon as the host
// library is loaded.
const bool kInstalled = [] {
  db::FileIo& io = db::fileIo();
  io.read = readFile;
  io.write = writeFile;
  return true;
}();

}  // namespace

}  // namespace qs::dxf
