// The group-code form of objects, in memory: a list of (group code, text)
// items exactly as a DXF file carries them. The file reader and writer move
// these lists to and from files; entget/entmod convert them to and from LISP
// lists; objects read and write them through DxfItemFiler.
#pragma once

#include <string>
#include <vector>

#include "db/db_filer.h"

namespace qs::db {

struct DxfItem {
  int code = 0;
  std::string value;  // the text of the value line, as in a DXF file
  bool operator==(const DxfItem& o) const { return code == o.code && value == o.value; }
};
using DxfItems = std::vector<DxfItem>;

// Reals are written with the fewest digits that read back to the same double.
std::string formatDxfReal(double v);
// The same into a buffer of kDxfRealChars; returns the end of the text.
constexpr size_t kDxfRealChars = 32;
char* formatDxfReal(double v, char* out);

// Whether an item of `code` that follows the first item of a point (code
// `head`) is the point's k-th coordinate (k = 1 or 2): head + 10k, a code
// of a number.
bool isPointCoordinate(int head, int code, int k);

// Frees the string or binary value of a buffer filled by readResBuf (the kind
// follows the group code) and clears it.
void freeResbufValue(resbuf& rb);

// One item read through AcDbDxfFiler::readResBuf, owning its value: what
// dxfInFields implementations read items into.
class DxfValue {
 public:
  DxfValue() = default;
  ~DxfValue() { clear(); }
  DxfValue(const DxfValue&) = delete;
  DxfValue& operator=(const DxfValue&) = delete;

  // Releases the previous value and reads the next item.
  Acad::ErrorStatus read(AcDbDxfFiler* filer);
  void clear() { freeResbufValue(rb_); }
  int code() const { return rb_.restype; }
  const resbuf* operator->() const { return &rb_; }
  resbuf& buffer() { return rb_; }

  // The value by kind: text of string items, the number of real and
  // integer items (either read as the other), the point of point items, the
  // id of handle items, the bytes of binary items.
  std::string text() const;
  double real() const;
  int integer() const;
  AcGePoint3d point() const;
  AcDbObjectId id() const;
  std::string binary() const;

 private:
  resbuf rb_{};
};

// Whether a file written of db holds the object an id names, so that a
// pointer to it is written as its handle: an erased object, one of another
// database, or a handle a damaged file named without its object is written
// as none (db null: any database).
bool fileHolds(const AcDbObjectId& id, const AcDbDatabase* db);

// Writes a result buffer through the filer's writer for its group code's
// kind (what every writing filer's writeResBuf does).
Acad::ErrorStatus writeResBufItem(AcDbDxfFiler& filer, const resbuf& rb);

// A DXF filer over an item list. Writing appends items; ids are written as
// their handles. Reading walks the items; handles become ids of the filer's
// database (a handle not read yet becomes a placeholder id that the object of
// that handle fills when it is read).
class DxfItemFiler : public AcDbDxfFiler {
 public:
  // A filer that writes.
  explicit DxfItemFiler(AcDbDatabase* db, AcDb::FilerType type = AcDb::kFileFiler);
  // A filer that reads these items.
  DxfItemFiler(AcDbDatabase* db, DxfItems items, AcDb::FilerType type = AcDb::kFileFiler);

  const DxfItems& items() const { return items_; }
  DxfItems takeItems() { return std::move(items_); }
  size_t position() const { return pos_; }

  AcDb::FilerType filerType() const override { return type_; }
  Acad::ErrorStatus filerStatus() const override { return status_; }
  void setFilerStatus(Acad::ErrorStatus es) override { status_ = es; }
  void resetFilerStatus() override { status_ = Acad::eOk; }
  AcDbDatabase* database() const override { return db_; }

  Acad::ErrorStatus readResBuf(resbuf* rb) override;
  void pushBackItem() override;
  bool atEOF() override { return pos_ >= items_.size(); }
  bool atSubclassData(const char* subClassName) override;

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

  // Points are three items (code, code+10, code+20); reading one gives one
  // point buffer.
 private:
  AcDbDatabase* db_;
  AcDb::FilerType type_;
  Acad::ErrorStatus status_ = Acad::eOk;
  DxfItems items_;
  size_t pos_ = 0;
  size_t lastItemStart_ = 0;
};

}  // namespace qs::db
