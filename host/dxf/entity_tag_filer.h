// Writes an entity's items straight into the text of a file: what the item
// filer would collect, with the file's handle and owner put in front and the
// space and plot-style items put after the entity marker, without building
// a list of items for every entity of the drawing.
#pragma once

#include <string>
#include <string_view>

#include "db/db_filer.h"
#include "db/dxf_items.h"
#include "dxf/dxf_tags.h"

namespace qs::dxf {

class EntityTagFiler : public AcDbDxfFiler {
 public:
  // `handle` and `owner` replace the handle and owner items the entity
  // writes first (an empty owner is written as "0"); `paper` adds "67 1" and
  // a non-empty `plotStyle` "390 plotStyle" right after "100 AcDbEntity"
  // (right after the handle and owner when there is no such marker).
  EntityTagFiler(AcDbDatabase* db, TagWriter& out, std::string_view handle, std::string_view owner, bool paper,
                 std::string_view plotStyle);
  // Writes what is still held back; call once the entity has written its items.
  void finish();

  AcDb::FilerType filerType() const override { return AcDb::kFileFiler; }
  Acad::ErrorStatus filerStatus() const override { return status_; }
  void setFilerStatus(Acad::ErrorStatus es) override { status_ = es; }
  void resetFilerStatus() override { status_ = Acad::eOk; }
  AcDbDatabase* database() const override { return db_; }

  // A filer that only writes.
  Acad::ErrorStatus readResBuf(resbuf*) override { return Acad::eEndOfObject; }
  void pushBackItem() override {}
  bool atEOF() override { return true; }
  bool atSubclassData(const char*) override { return false; }

  using AcDbDxfFiler::writeItem;
  Acad::ErrorStatus writeItem(int code, const char* value) override;
  Acad::ErrorStatus writeItem(int code, double value) override;
  Acad::ErrorStatus writeItem(int code, int value) override;
  Acad::ErrorStatus writeItem(int code, const AcGePoint3d& value) override;
  Acad::ErrorStatus writeItem(int code, const AcGePoint2d& value) override;
  Acad::ErrorStatus writeItem(int code, const AcGeVector3d& value) override;
  Acad::ErrorStatus writeItem(int code, const AcDbObjectId& id) override;
  Acad::ErrorStatus writeBool(int code, bool value) override;
  Acad::ErrorStatus writeBinaryChunk(int code, const void* bytes, Adesk::UInt32 size) override;
  Acad::ErrorStatus writeResBuf(const resbuf& rb) override;

 private:
  void put(int code, std::string_view value);
  void putHead();
  void putExtras();

  AcDbDatabase* db_;
  TagWriter& out_;
  std::string_view handle_;
  std::string_view owner_;
  bool paper_;
  std::string_view plotStyle_;
  Acad::ErrorStatus status_ = Acad::eOk;
  bool inHead_ = true;       // still among the leading handle and owner items
  bool markerSeen_ = false;  // "100 AcDbEntity" written, and the extras after it
  // Items between the head and the entity marker, held until it is known
  // whether the marker comes (the extras then go after it, else before them).
  db::DxfItems held_;
};

}  // namespace qs::dxf
