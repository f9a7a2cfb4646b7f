// Symbol tables and their records: blocks, layers, linetypes, text styles,
// registered applications, dimension styles, viewports, views and UCSs. A
// table owns its records; names compare without regard to case.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/db_entity.h"

// Base of all nine record kinds declared below; its only state is the name, which the owning table
// indexes for lookups. Each derived record adds its own fields and overrides some or all of the
// filer methods.
class AcDbSymbolTableRecord : public AcDbObject {
  QS_RX_DECLARE_MEMBERS(AcDbSymbolTableRecord)
 public:
  // There are two readers of the same name_. This one copies into the caller's string and reports
  // a status. The inline one below returns a reference that lives only as long as the record does.
  Acad::ErrorStatus getName(std::string& name) const;
  const std::string& getName() const { return name_; }
  Acad::ErrorStatus setName(const char* name);
  // Always false here: no record of these classes reports itself as dependent.
  bool isDependent() const { return false; }

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 private:
  std::string name_;
};

class AcDbSymbolTableIterator;

// Holds the ids of its records in records_ and a name index built on demand. Each concrete table
// below overrides only recordClass, which fixes the kind of record that table accepts.
class AcDbSymbolTable : public AcDbObject {
  QS_RX_DECLARE_MEMBERS(AcDbSymbolTable)
 public:
  bool has(const char* name) const;
  bool has(AcDbObjectId id) const;
  // getErased defaults to false, so a caller that must also see an erased record of the name has
  // to ask for it.
  Acad::ErrorStatus getAt(const char* name, AcDbObjectId& id, bool getErased = false) const;
  // Opens the record of that name.
  Acad::ErrorStatus getAt(const char* name, AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                          bool openErased = false) const;
  // Adds a new record (the table must be open for write); the table takes it
  // into the database. eDuplicateKey when the name is taken.
  Acad::ErrorStatus add(AcDbSymbolTableRecord* record);
  // Same as add above, and also hands back the id the new record got.
  Acad::ErrorStatus add(AcDbObjectId& id, AcDbSymbolTableRecord* record);
  // The iterator's constructor takes its id list by value, so an iterator walks a list it holds
  // itself rather than the table's vector.
  Acad::ErrorStatus newIterator(AcDbSymbolTableIterator*& it, bool atBeginning = true, bool skipDeleted = true) const;
  // Record ids in the order they were added.
  const std::vector<AcDbObjectId>& recordIds() const { return records_; }

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;

 protected:
  // The class of record this table accepts.
  virtual AcRxClass* recordClass() const = 0;

 private:
  // The iterator and Internals reach records_ and index_ directly, bypassing the public readers.
  friend class AcDbSymbolTableIterator;
  friend class qs::db::Internals;
  // Ids in the order they were added; recordIds exposes this vector by reference.
  std::vector<AcDbObjectId> records_;
  // Records by name, made when a name is looked up and remade after any
  // record's name or any table's list changed.
  struct NameIndex;
  // This is mutable because the const lookups (has, getAt) build the index on demand. shared_ptr
  // lets NameIndex stay an incomplete type in this header.
  mutable std::shared_ptr<NameIndex> index_;
};

// Steps through its own copy of a record id list. pos_ is the current position in ids_, and
// skipDeleted_ holds the choice of whether erased records are passed over, which start and step
// can reset.
class AcDbSymbolTableIterator {
 public:
  AcDbSymbolTableIterator(std::vector<AcDbObjectId> ids, bool skipDeleted);
  void start(bool atBeginning = true, bool skipDeleted = true);
  bool done() const;
  void step(bool forward = true, bool skipDeleted = true);
  Acad::ErrorStatus getRecordId(AcDbObjectId& id) const;
  Acad::ErrorStatus getRecord(AcDbSymbolTableRecord*& record, AcDb::OpenMode mode, bool openErased = false) const;

 private:
  void skip(bool forward);
  std::vector<AcDbObjectId> ids_;
  // Starts at the first id.
  int pos_ = 0;
  bool skipDeleted_ = true;
};

// --- blocks -------------------------------------------------------------------

class AcDbBlockTableRecordIterator;
class AcDbBlockReference;

// A block definition: entity ids in drawing order plus origin, comments and the file handles of
// the definition's start and end. AcDbDatabase and Internals are friends and reach entities_
// directly.
class AcDbBlockTableRecord : public AcDbSymbolTableRecord {
  QS_RX_DECLARE_MEMBERS(AcDbBlockTableRecord)
 public:
  AcDbBlockTableRecord();
  ~AcDbBlockTableRecord() override;
  // Appends an entity (the record must be open for write, or a new record);
  // the entity becomes resident and is left open for write.
  Acad::ErrorStatus appendAcDbEntity(AcDbEntity* entity);
  // Same as the append above, and also hands back the entity's new id.
  Acad::ErrorStatus appendAcDbEntity(AcDbObjectId& id, AcDbEntity* entity);
  // As with the table's iterator, the iterator's constructor takes its ids by value, so it walks
  // its own list rather than entities_ itself.
  Acad::ErrorStatus newIterator(AcDbBlockTableRecordIterator*& it, bool atBeginning = true,
                                bool skipDeleted = true) const;
  // Entity ids in drawing order.
  const std::vector<AcDbObjectId>& entityIds() const { return entities_; }

  AcGePoint3d origin() const { return origin_; }
  Acad::ErrorStatus setOrigin(const AcGePoint3d& p);
  std::string comments() const { return comments_; }
  Acad::ErrorStatus setComments(const char* text);
  bool isLayout() const;  // *Model_Space, *Paper_Space...
  bool isAnonymous() const;
  bool hasAttributeDefinitions() const;
  // The handles of the start and the end of the definition in a file.
  const qs::db::FileHandle& beginHandle() const { return beginHandle_; }
  // These are returned by const reference, yet FileHandle::set is const. A holder of a const
  // record can therefore still store the handle a file gave, which changes no record data and
  // records no undo.
  const qs::db::FileHandle& endHandle() const { return endHandle_; }
  // directOnly defaults to true, so a caller wanting more than direct references must pass false.
  Acad::ErrorStatus getBlockReferenceIds(AcDbObjectIdArray& ids, bool directOnly = true) const;

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 private:
  friend class AcDbDatabase;
  friend class qs::db::Internals;
  // Returned by reference from entityIds.
  std::vector<AcDbObjectId> entities_;
  AcGePoint3d origin_;
  std::string comments_;
  qs::db::FileHandle beginHandle_;
  qs::db::FileHandle endHandle_;
};

// Has the same shape as AcDbSymbolTableIterator, but yields entities of one block rather than
// table records.
class AcDbBlockTableRecordIterator {
 public:
  explicit AcDbBlockTableRecordIterator(std::vector<AcDbObjectId> ids, bool skipDeleted);
  void start(bool atBeginning = true, bool skipDeleted = true);
  bool done() const;
  void step(bool forward = true, bool skipDeleted = true);
  Acad::ErrorStatus getEntityId(AcDbObjectId& id) const;
  Acad::ErrorStatus getEntity(AcDbEntity*& entity, AcDb::OpenMode mode, bool openErased = false) const;

 private:
  void skip(bool forward);
  std::vector<AcDbObjectId> ids_;
  int pos_ = 0;
  bool skipDeleted_ = true;
};

// These are the names of the two layout blocks. Because table names compare without regard to
// case, a lookup finds them written in any case.
#define ACDB_MODEL_SPACE "*Model_Space"
#define ACDB_PAPER_SPACE "*Paper_Space"

// Block tables differ from the base only in the record class they accept.
class AcDbBlockTable : public AcDbSymbolTable {
  QS_RX_DECLARE_MEMBERS(AcDbBlockTable)
 protected:
  AcRxClass* recordClass() const override;
};

// --- layers ---------------------------------------------------------------------

class AcDbLayerTableRecord : public AcDbSymbolTableRecord {
  // Every setter here calls assertWriteEnabled before touching its field, so a record opened only
  // for read is caught before anything changes.
  QS_RX_DECLARE_MEMBERS(AcDbLayerTableRecord)
 public:
  AcCmColor color() const { return color_; }
  void setColor(const AcCmColor& c) { assertWriteEnabled(); color_ = c; }
  bool isOff() const { return off_; }
  void setIsOff(bool v) { assertWriteEnabled(); off_ = v; }
  bool isFrozen() const { return frozen_; }
  // Always returns eOk; it returns a status while setIsOff and setIsLocked return nothing.
  Acad::ErrorStatus setIsFrozen(bool v) { assertWriteEnabled(); frozen_ = v; return Acad::eOk; }
  bool isLocked() const { return locked_; }
  void setIsLocked(bool v) { assertWriteEnabled(); locked_ = v; }
  bool isPlottable() const { return plottable_; }
  Acad::ErrorStatus setIsPlottable(bool v) { assertWriteEnabled(); plottable_ = v; return Acad::eOk; }
  AcDbObjectId linetypeObjectId() const { return linetype_; }
  void setLinetypeObjectId(AcDbObjectId id) { assertWriteEnabled(); linetype_ = id; }
  AcDb::LineWeight lineWeight() const { return lineWeight_; }
  Acad::ErrorStatus setLineWeight(AcDb::LineWeight w) { assertWriteEnabled(); lineWeight_ = w; return Acad::eOk; }
  std::string plotStyleName() const { return plotStyleName_; }
  Acad::ErrorStatus setPlotStyleName(const char* name);

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 private:
  // New layers start at palette index 7, not at the by-layer index 256 that a default AcCmColor
  // carries.
  AcCmColor color_ = AcCmColor::fromIndex(7);
  bool off_ = false;
  bool frozen_ = false;
  bool locked_ = false;
  // Layers are plottable unless cleared; every other flag starts false.
  bool plottable_ = true;
  AcDbObjectId linetype_;
  // Starts at kLnWtByLwDefault (-3), not at a fixed width.
  AcDb::LineWeight lineWeight_ = AcDb::kLnWtByLwDefault;
  std::string plotStyleName_;
};

class AcDbLayerTable : public AcDbSymbolTable {
  QS_RX_DECLARE_MEMBERS(AcDbLayerTable)
 protected:
  AcRxClass* recordClass() const override;
};

// --- linetypes ------------------------------------------------------------------

class AcDbLinetypeTableRecord : public AcDbSymbolTableRecord {
  // Holds a comment and a dash pattern. Each entry of dashes_ is one dash length, and numDashes is
  // simply its size.
  QS_RX_DECLARE_MEMBERS(AcDbLinetypeTableRecord)
 public:
  std::string comments() const { return comments_; }
  Acad::ErrorStatus setComments(const char* text);
  double patternLength() const;
  int numDashes() const { return static_cast<int>(dashes_.size()); }
  // Uses vector::at, so an index outside 0..numDashes()-1 throws std::out_of_range. For example,
  // with dashes {0.5, -0.25}, index 1 gives -0.25 and index 2 throws.
  double dashLengthAt(int i) const { return dashes_.at(static_cast<size_t>(i)); }
  // Positive dashes draw, negative ones are gaps, 0 a dot.
  void setDashes(std::vector<double> dashes) { assertWriteEnabled(); dashes_ = std::move(dashes); }

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 private:
  // Kept only as text; it plays no part in the pattern.
  std::string comments_;
  std::vector<double> dashes_;
};

class AcDbLinetypeTable : public AcDbSymbolTable {
  QS_RX_DECLARE_MEMBERS(AcDbLinetypeTable)
 protected:
  AcRxClass* recordClass() const override;
};

// --- text styles ------------------------------------------------------------------

class AcDbTextStyleTableRecord : public AcDbSymbolTableRecord {
  // Font file names and sizing for text. A new record names the font file "txt", has x scale 1, no
  // obliquing, text size 0 and prior size 0.2.
  QS_RX_DECLARE_MEMBERS(AcDbTextStyleTableRecord)
 public:
  std::string fileName() const { return fileName_; }
  Acad::ErrorStatus setFileName(const char* name);
  std::string bigFontFileName() const { return bigFontFileName_; }
  Acad::ErrorStatus setBigFontFileName(const char* name);
  double textSize() const { return textSize_; }
  Acad::ErrorStatus setTextSize(double size);
  double xScale() const { return xScale_; }
  Acad::ErrorStatus setXScale(double scale);
  double obliquingAngle() const { return oblique_; }
  Acad::ErrorStatus setObliquingAngle(double angle);
  double priorSize() const { return priorSize_; }
  Acad::ErrorStatus setPriorSize(double size);

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 private:
  std::string fileName_ = "txt";
  std::string bigFontFileName_;
  double textSize_ = 0.0;
  double xScale_ = 1.0;
  double oblique_ = 0.0;
  double priorSize_ = 0.2;
};

class AcDbTextStyleTable : public AcDbSymbolTable {
  QS_RX_DECLARE_MEMBERS(AcDbTextStyleTable)
 protected:
  AcRxClass* recordClass() const override;
};

// --- registered applications, dimension styles, viewports, views, UCSs --------

class AcDbRegAppTableRecord : public AcDbSymbolTableRecord {
  // Has no fields of its own; only the DXF readers and writers are overridden, so DWG filing stays
  // the base record's.
  QS_RX_DECLARE_MEMBERS(AcDbRegAppTableRecord)
 public:
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
};
class AcDbRegAppTable : public AcDbSymbolTable {
  QS_RX_DECLARE_MEMBERS(AcDbRegAppTable)
 protected:
  AcRxClass* recordClass() const override;
};

// Declares no fields; only the DXF filing is overridden.
class AcDbDimStyleTableRecord : public AcDbSymbolTableRecord {
  QS_RX_DECLARE_MEMBERS(AcDbDimStyleTableRecord)
 public:
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
};
class AcDbDimStyleTable : public AcDbSymbolTable {
  QS_RX_DECLARE_MEMBERS(AcDbDimStyleTable)
 protected:
  AcRxClass* recordClass() const override;
};

// Center and size of a viewport, 10 by 10 by default. Unlike the layer setters, these setters
// assign without calling assertWriteEnabled.
class AcDbViewportTableRecord : public AcDbSymbolTableRecord {
  QS_RX_DECLARE_MEMBERS(AcDbViewportTableRecord)
 public:
  AcGePoint2d centerPoint() const { return center_; }
  void setCenterPoint(const AcGePoint2d& p) { center_ = p; }
  double height() const { return height_; }
  void setHeight(double h) { height_ = h; }
  double width() const { return width_; }
  void setWidth(double w) { width_ = w; }
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 private:
  AcGePoint2d center_;
  double height_ = 10.0;
  double width_ = 10.0;
};
class AcDbViewportTable : public AcDbSymbolTable {
  QS_RX_DECLARE_MEMBERS(AcDbViewportTable)
 protected:
  AcRxClass* recordClass() const override;
};

// A named view: the part of model space it shows (plots can use it as their
// area).
class AcDbViewTableRecord : public AcDbSymbolTableRecord {
  // Same fields as the viewport record, but a new view has zero width and height.
  QS_RX_DECLARE_MEMBERS(AcDbViewTableRecord)
 public:
  AcGePoint2d centerPoint() const { return center_; }
  void setCenterPoint(const AcGePoint2d& p) { center_ = p; }
  double height() const { return height_; }
  void setHeight(double h) { height_ = h; }
  double width() const { return width_; }
  void setWidth(double w) { width_ = w; }
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 private:
  AcGePoint2d center_;
  double height_ = 0.0;
  double width_ = 0.0;
};
class AcDbViewTable : public AcDbSymbolTable {
  QS_RX_DECLARE_MEMBERS(AcDbViewTable)
 protected:
  AcRxClass* recordClass() const override;
};

// Declares no fields; only the DXF filing is overridden.
class AcDbUCSTableRecord : public AcDbSymbolTableRecord {
  QS_RX_DECLARE_MEMBERS(AcDbUCSTableRecord)
 public:
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
};
class AcDbUCSTable : public AcDbSymbolTable {
  QS_RX_DECLARE_MEMBERS(AcDbUCSTable)
 protected:
  AcRxClass* recordClass() const override;
};
