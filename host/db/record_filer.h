// The typed binary record of an object: what an object's dwgOutFields writes
// and its dwgInFields reads. Drawing files carry it inside proxy chunks, so
// its byte layout is a file format; it is written down next to the code in
// record_filer.cpp. Copies, clones and undo use it too.
#pragma once

#include <map>
#include <string>

#include "db/db_filer.h"

namespace qs::db {

class RecordFiler : public AcDbDwgFiler {
 public:
  // A filer that writes a new record.
  explicit RecordFiler(AcDbDatabase* db, AcDb::FilerType type = AcDb::kFileFiler);
  // A filer that reads a record.
  RecordFiler(AcDbDatabase* db, std::string bytes, AcDb::FilerType type = AcDb::kFileFiler);

  const std::string& bytes() const { return bytes_; }
  size_t position() const { return pos_; }
  bool atEnd() const { return pos_ >= bytes_.size(); }
  // Why and where the first failed read failed ("expected Int32 at byte 12,
  // found Double"); empty while nothing failed.
  const std::string& errorText() const { return error_; }

  // Ids are written as handles. When reading into another database (a copy
  // into a block, a clone), handles are mapped through this table first.
  std::map<AcDbHandle, AcDbObjectId> idMap;

  AcDb::FilerType filerType() const override { return type_; }
  Acad::ErrorStatus filerStatus() const override { return status_; }
  void setFilerStatus(Acad::ErrorStatus es) override { status_ = es; }
  void resetFilerStatus() override { status_ = Acad::eOk; }
  AcDbDatabase* database() const override { return db_; }

  Acad::ErrorStatus readBool(bool* value) override;
  Acad::ErrorStatus writeBool(bool value) override;
  Acad::ErrorStatus readInt8(Adesk::Int8* value) override;
  Acad::ErrorStatus writeInt8(Adesk::Int8 value) override;
  Acad::ErrorStatus readInt16(Adesk::Int16* value) override;
  Acad::ErrorStatus writeInt16(Adesk::Int16 value) override;
  Acad::ErrorStatus readInt32(Adesk::Int32* value) override;
  Acad::ErrorStatus writeInt32(Adesk::Int32 value) override;
  Acad::ErrorStatus readInt64(Adesk::Int64* value) override;
  Acad::ErrorStatus writeInt64(Adesk::Int64 value) override;
  Acad::ErrorStatus readUInt8(Adesk::UInt8* value) override;
  Acad::ErrorStatus writeUInt8(Adesk::UInt8 value) override;
  Acad::ErrorStatus readUInt16(Adesk::UInt16* value) override;
  Acad::ErrorStatus writeUInt16(Adesk::UInt16 value) override;
  Acad::ErrorStatus readUInt32(Adesk::UInt32* value) override;
  Acad::ErrorStatus writeUInt32(Adesk::UInt32 value) override;
  Acad::ErrorStatus readDouble(double* value) override;
  Acad::ErrorStatus writeDouble(double value) override;
  Acad::ErrorStatus readString(std::string& value) override;
  Acad::ErrorStatus writeString(const std::string& value) override;
  Acad::ErrorStatus readPoint2d(AcGePoint2d* value) override;
  Acad::ErrorStatus writePoint2d(const AcGePoint2d& value) override;
  Acad::ErrorStatus readPoint3d(AcGePoint3d* value) override;
  Acad::ErrorStatus writePoint3d(const AcGePoint3d& value) override;
  Acad::ErrorStatus readVector2d(AcGeVector2d* value) override;
  Acad::ErrorStatus writeVector2d(const AcGeVector2d& value) override;
  Acad::ErrorStatus readVector3d(AcGeVector3d* value) override;
  Acad::ErrorStatus writeVector3d(const AcGeVector3d& value) override;
  Acad::ErrorStatus readScale3d(AcGeScale3d* value) override;
  Acad::ErrorStatus writeScale3d(const AcGeScale3d& value) override;
  Acad::ErrorStatus readBytes(void* buffer, Adesk::UInt32 size) override;
  Acad::ErrorStatus writeBytes(const void* buffer, Adesk::UInt32 size) override;
  Acad::ErrorStatus readBinaryChunk(std::string& bytes) override;
  Acad::ErrorStatus writeBinaryChunk(const void* buffer, Adesk::UInt32 size) override;
  Acad::ErrorStatus readHardPointerId(AcDbHardPointerId* id) override;
  Acad::ErrorStatus writeHardPointerId(const AcDbHardPointerId& id) override;
  Acad::ErrorStatus readSoftPointerId(AcDbSoftPointerId* id) override;
  Acad::ErrorStatus writeSoftPointerId(const AcDbSoftPointerId& id) override;
  Acad::ErrorStatus readHardOwnershipId(AcDbHardOwnershipId* id) override;
  Acad::ErrorStatus writeHardOwnershipId(const AcDbHardOwnershipId& id) override;
  Acad::ErrorStatus readSoftOwnershipId(AcDbSoftOwnershipId* id) override;
  Acad::ErrorStatus writeSoftOwnershipId(const AcDbSoftOwnershipId& id) override;

 private:
  AcDbDatabase* db_;
  AcDb::FilerType type_;
  Acad::ErrorStatus status_ = Acad::eOk;
  std::string bytes_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace qs::db
