// Filers: the two ways an object writes and reads its fields.
//
// AcDbDwgFiler is the typed record of an object (drawing records inside proxy
// chunks, copies, clones, undo). Every item carries its type, so reading a
// different type than was written, or past the end, fails with a status and
// never yields a wrong value.
//
// AcDbDxfFiler is the group-code form (DXF files, entget/entmod).
#pragma once

#include <string>

#include "db/db_objectid.h"
#include "db/db_types.h"
#include "ge/ge.h"

class AcDbDwgFiler {
 public:
  virtual ~AcDbDwgFiler() = default;

  virtual AcDb::FilerType filerType() const = 0;
  virtual Acad::ErrorStatus filerStatus() const = 0;
  virtual void setFilerStatus(Acad::ErrorStatus es) = 0;
  virtual void resetFilerStatus() = 0;
  // The database the record is read into or written from (may be null).
  virtual AcDbDatabase* database() const = 0;

  virtual Acad::ErrorStatus readBool(bool* value) = 0;
  virtual Acad::ErrorStatus writeBool(bool value) = 0;
  virtual Acad::ErrorStatus readInt8(Adesk::Int8* value) = 0;
  virtual Acad::ErrorStatus writeInt8(Adesk::Int8 value) = 0;
  virtual Acad::ErrorStatus readInt16(Adesk::Int16* value) = 0;
  virtual Acad::ErrorStatus writeInt16(Adesk::Int16 value) = 0;
  virtual Acad::ErrorStatus readInt32(Adesk::Int32* value) = 0;
  virtual Acad::ErrorStatus writeInt32(Adesk::Int32 value) = 0;
  virtual Acad::ErrorStatus readInt64(Adesk::Int64* value) = 0;
  virtual Acad::ErrorStatus writeInt64(Adesk::Int64 value) = 0;
  virtual Acad::ErrorStatus readUInt8(Adesk::UInt8* value) = 0;
  virtual Acad::ErrorStatus writeUInt8(Adesk::UInt8 value) = 0;
  virtual Acad::ErrorStatus readUInt16(Adesk::UInt16* value) = 0;
  virtual Acad::ErrorStatus writeUInt16(Adesk::UInt16 value) = 0;
  virtual Acad::ErrorStatus readUInt32(Adesk::UInt32* value) = 0;
  virtual Acad::ErrorStatus writeUInt32(Adesk::UInt32 value) = 0;
  virtual Acad::ErrorStatus readDouble(double* value) = 0;
  virtual Acad::ErrorStatus writeDouble(double value) = 0;
  virtual Acad::ErrorStatus readString(std::string& value) = 0;
  virtual Acad::ErrorStatus writeString(const std::string& value) = 0;
  virtual Acad::ErrorStatus readPoint2d(AcGePoint2d* value) = 0;
  virtual Acad::ErrorStatus writePoint2d(const AcGePoint2d& value) = 0;
  virtual Acad::ErrorStatus readPoint3d(AcGePoint3d* value) = 0;
  virtual Acad::ErrorStatus writePoint3d(const AcGePoint3d& value) = 0;
  virtual Acad::ErrorStatus readVector2d(AcGeVector2d* value) = 0;
  virtual Acad::ErrorStatus writeVector2d(const AcGeVector2d& value) = 0;
  virtual Acad::ErrorStatus readVector3d(AcGeVector3d* value) = 0;
  virtual Acad::ErrorStatus writeVector3d(const AcGeVector3d& value) = 0;
  virtual Acad::ErrorStatus readScale3d(AcGeScale3d* value) = 0;
  virtual Acad::ErrorStatus writeScale3d(const AcGeScale3d& value) = 0;
  virtual Acad::ErrorStatus readBytes(void* buffer, Adesk::UInt32 size) = 0;
  virtual Acad::ErrorStatus writeBytes(const void* buffer, Adesk::UInt32 size) = 0;
  virtual Acad::ErrorStatus readBinaryChunk(std::string& bytes) = 0;
  virtual Acad::ErrorStatus writeBinaryChunk(const void* buffer, Adesk::UInt32 size) = 0;
  // Ids travel as handles; a handle that does not resolve in the target
  // database reads as a null id with status eUnknownHandle (13).
  virtual Acad::ErrorStatus readHardPointerId(AcDbHardPointerId* id) = 0;
  virtual Acad::ErrorStatus writeHardPointerId(const AcDbHardPointerId& id) = 0;
  virtual Acad::ErrorStatus readSoftPointerId(AcDbSoftPointerId* id) = 0;
  virtual Acad::ErrorStatus writeSoftPointerId(const AcDbSoftPointerId& id) = 0;
  virtual Acad::ErrorStatus readHardOwnershipId(AcDbHardOwnershipId* id) = 0;
  virtual Acad::ErrorStatus writeHardOwnershipId(const AcDbHardOwnershipId& id) = 0;
  virtual Acad::ErrorStatus readSoftOwnershipId(AcDbSoftOwnershipId* id) = 0;
  virtual Acad::ErrorStatus writeSoftOwnershipId(const AcDbSoftOwnershipId& id) = 0;
};

class AcDbDxfFiler {
 public:
  virtual ~AcDbDxfFiler() = default;

  virtual AcDb::FilerType filerType() const = 0;
  virtual Acad::ErrorStatus filerStatus() const = 0;
  virtual void setFilerStatus(Acad::ErrorStatus es) = 0;
  virtual void resetFilerStatus() = 0;
  virtual AcDbDatabase* database() const = 0;

  // Reading: the next item as a result buffer (its restype is the group
  // code); eEndOfObject when the object's items are exhausted.
  virtual Acad::ErrorStatus readResBuf(resbuf* rb) = 0;
  virtual Acad::ErrorStatus readItem(resbuf* rb) { return readResBuf(rb); }
  // Puts the last item read back, so the next read returns it again.
  virtual void pushBackItem() = 0;
  virtual bool atEOF() = 0;
  // Skips to the subclass marker (100) with this name; false when absent.
  virtual bool atSubclassData(const char* subClassName) = 0;

  virtual Acad::ErrorStatus writeItem(int code, const char* value) = 0;
  virtual Acad::ErrorStatus writeItem(int code, const std::string& value) { return writeItem(code, value.c_str()); }
  virtual Acad::ErrorStatus writeItem(int code, double value) = 0;
  virtual Acad::ErrorStatus writeItem(int code, int value) = 0;  // 16- or 32-bit by code range
  virtual Acad::ErrorStatus writeItem(int code, const AcGePoint3d& value) = 0;
  virtual Acad::ErrorStatus writeItem(int code, const AcGePoint2d& value) = 0;
  virtual Acad::ErrorStatus writeItem(int code, const AcGeVector3d& value) = 0;
  virtual Acad::ErrorStatus writeItem(int code, const AcDbObjectId& id) = 0;
  virtual Acad::ErrorStatus writeBool(int code, bool value) = 0;
  virtual Acad::ErrorStatus writeBinaryChunk(int code, const void* bytes, Adesk::UInt32 size) = 0;
  virtual Acad::ErrorStatus writeResBuf(const resbuf& rb) = 0;
  // Writes the subclass marker (group 100).
  virtual Acad::ErrorStatus writeSubclassMarker(const char* name) { return writeItem(100, name); }
};
