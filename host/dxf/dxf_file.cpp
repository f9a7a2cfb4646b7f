#include "dxf/dxf_file.h"

#include "dxf/dxf_reader.h"
#include "dxf/dxf_writer.h"

namespace qs::dxf {

Acad::ErrorStatus readFile(AcDbDatabase& db, const std::string& path, std::string& error) {
  return readDrawing(db, path, error);
}

Acad::ErrorStatus writeFile(AcDbDatabase& db, const std::string& path, std::string& error) {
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
