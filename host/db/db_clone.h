// Copying objects through their records: deep clones inside one database
// (COPY and the like) and copies from another database (inserting a drawing
// as a block). Objects are copied by writing their record and reading it into
// a new object of the same class, with the ids of everything copied along
// mapped to the new objects.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "db/db_database.h"

namespace qs::db {

// A filer that only listens for the ids an object writes: what it refers to
// and what it owns.
class IdCollector : public AcDbDwgFiler {
 public:
  enum class Kind { HardPointer, SoftPointer, HardOwnership, SoftOwnership };
  struct Ref {
    AcDbObjectId id;
    Kind kind;
  };
  explicit IdCollector(AcDbDatabase* db) : db_(db) {}

  const std::vector<Ref>& refs() const { return refs_; }
  bool contains(const AcDbObjectId& id) const;

  AcDb::FilerType filerType() const override { return AcDb::kIdFiler; }
  Acad::ErrorStatus filerStatus() const override { return Acad::eOk; }
  void setFilerStatus(Acad::ErrorStatus) override {}
  void resetFilerStatus() override {}
  AcDbDatabase* database() const override { return db_; }

  Acad::ErrorStatus readBool(bool*) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeBool(bool) override { return Acad::eOk; }
  Acad::ErrorStatus readInt8(Adesk::Int8*) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeInt8(Adesk::Int8) override { return Acad::eOk; }
  Acad::ErrorStatus readInt16(Adesk::Int16*) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeInt16(Adesk::Int16) override { return Acad::eOk; }
  Acad::ErrorStatus readInt32(Adesk::Int32*) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeInt32(Adesk::Int32) override { return Acad::eOk; }
  Acad::ErrorStatus readInt64(Adesk::Int64*) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeInt64(Adesk::Int64) override { return Acad::eOk; }
  Acad::ErrorStatus readUInt8(Adesk::UInt8*) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeUInt8(Adesk::UInt8) override { return Acad::eOk; }
  Acad::ErrorStatus readUInt16(Adesk::UInt16*) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeUInt16(Adesk::UInt16) override { return Acad::eOk; }
  Acad::ErrorStatus readUInt32(Adesk::UInt32*) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeUInt32(Adesk::UInt32) override { return Acad::eOk; }
  Acad::ErrorStatus readDouble(double*) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeDouble(double) override { return Acad::eOk; }
  Acad::ErrorStatus readString(std::string&) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeString(const std::string&) override { return Acad::eOk; }
  Acad::ErrorStatus readPoint2d(AcGePoint2d*) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writePoint2d(const AcGePoint2d&) override { return Acad::eOk; }
  Acad::ErrorStatus readPoint3d(AcGePoint3d*) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writePoint3d(const AcGePoint3d&) override { return Acad::eOk; }
  Acad::ErrorStatus readVector2d(AcGeVector2d*) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeVector2d(const AcGeVector2d&) override { return Acad::eOk; }
  Acad::ErrorStatus readVector3d(AcGeVector3d*) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeVector3d(const AcGeVector3d&) override { return Acad::eOk; }
  Acad::ErrorStatus readScale3d(AcGeScale3d*) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeScale3d(const AcGeScale3d&) override { return Acad::eOk; }
  Acad::ErrorStatus readBytes(void*, Adesk::UInt32) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeBytes(const void*, Adesk::UInt32) override { return Acad::eOk; }
  Acad::ErrorStatus readBinaryChunk(std::string&) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeBinaryChunk(const void*, Adesk::UInt32) override { return Acad::eOk; }
  Acad::ErrorStatus readHardPointerId(AcDbHardPointerId*) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeHardPointerId(const AcDbHardPointerId& id) override { return add(id, Kind::HardPointer); }
  Acad::ErrorStatus readSoftPointerId(AcDbSoftPointerId*) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeSoftPointerId(const AcDbSoftPointerId& id) override { return add(id, Kind::SoftPointer); }
  Acad::ErrorStatus readHardOwnershipId(AcDbHardOwnershipId*) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeHardOwnershipId(const AcDbHardOwnershipId& id) override {
    return add(id, Kind::HardOwnership);
  }
  Acad::ErrorStatus readSoftOwnershipId(AcDbSoftOwnershipId*) override { return Acad::eNotApplicable; }
  Acad::ErrorStatus writeSoftOwnershipId(const AcDbSoftOwnershipId& id) override {
    return add(id, Kind::SoftOwnership);
  }

 private:
  Acad::ErrorStatus add(const AcDbObjectId& id, Kind kind) {
    if (!id.isNull()) refs_.push_back({id, kind});
    return Acad::eOk;
  }
  AcDbDatabase* db_;
  std::vector<Ref> refs_;
};

// Copies entities into a block of their own database under new handles;
// idMap receives old id -> new id for everything copied (the entities and
// the objects they own). References between copied objects point at the
// copies; other references are kept.
Acad::ErrorStatus deepCloneObjects(const AcDbObjectIdArray& ids, AcDbObjectId ownerBlockId,
                                   std::map<AcDbObjectId, AcDbObjectId>& idMap);

// Copies objects of one database into another. idMap comes in with the
// objects already matched (the source's model space to the receiving block,
// tables to tables) and is completed with every copy. Symbol table records
// the copies refer to are matched by name in the receiving database, and
// copied when it has no record of that name (a block with its entities).
Acad::ErrorStatus wblockCloneObjects(const std::vector<AcDbObjectId>& ids, AcDbDatabase* dest,
                                     std::map<AcDbObjectId, AcDbObjectId>& idMap, std::string* error = nullptr);

}  // namespace qs::db
