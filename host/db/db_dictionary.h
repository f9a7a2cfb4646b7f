// Dictionaries: named objects owned by a dictionary (the named-object
// dictionary of a drawing, groups, plug-in data), and xrecords, the plain
// data objects plug-ins keep in them.
#pragma once

#include <string>
#include <vector>

#include "db/db_object.h"
#include "db/db_resbuf.h"

class AcDbDictionaryIterator;

// Keys compare without regard to case and iterate in sorted order. The
// dictionary owns its entries: erasing it erases them. Erased entries are
// not found.
class AcDbDictionary : public AcDbObject {
  QS_RX_DECLARE_MEMBERS(AcDbDictionary)
 public:
  AcDbDictionary();
  ~AcDbDictionary() override;

  Acad::ErrorStatus getAt(const char* key, AcDbObjectId& id) const;
  Acad::ErrorStatus getAt(const char* key, AcDbObject*& obj, AcDb::OpenMode mode) const;
  Acad::ErrorStatus nameAt(AcDbObjectId id, std::string& key) const;
  bool has(const char* key) const;
  bool has(AcDbObjectId id) const;
  Adesk::UInt32 numEntries() const;

  // Stores an object under a key (the dictionary must be open for write and
  // in a database). An object not yet in the database becomes resident and
  // stays open for write for the caller to close. An entry already under the
  // key is erased and replaced.
  Acad::ErrorStatus setAt(const char* key, AcDbObject* obj, AcDbObjectId& id);
  // Takes the entry out of the dictionary; the object stays, without owner.
  Acad::ErrorStatus remove(const char* key);
  Acad::ErrorStatus remove(const char* key, AcDbObjectId& id);
  Acad::ErrorStatus remove(AcDbObjectId id);
  Acad::ErrorStatus setName(const char* oldName, const char* newName);

  // The caller deletes the iterator.
  AcDbDictionaryIterator* newIterator() const;

  Acad::ErrorStatus subErase(bool erasing) override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

  struct Entry {
    std::string key;
    AcDbObjectId id;
  };

 private:
  std::vector<Entry>::const_iterator find(const char* key) const;
  void insertSorted(Entry e);
  std::vector<Entry> entries_;
};

class AcDbDictionaryIterator {
 public:
  explicit AcDbDictionaryIterator(std::vector<AcDbDictionary::Entry> entries);
  const char* name() const;
  AcDbObjectId objectId() const;
  Acad::ErrorStatus getObject(AcDbObject*& obj, AcDb::OpenMode mode) const;
  // Moves to the next entry; false when there is none.
  bool next();
  bool done() const { return pos_ >= entries_.size(); }

 private:
  void skipErased();
  std::vector<AcDbDictionary::Entry> entries_;
  size_t pos_ = 0;
};

// Data of any group codes, kept as a result-buffer chain.
class AcDbXrecord : public AcDbObject {
  QS_RX_DECLARE_MEMBERS(AcDbXrecord)
 public:
  AcDbXrecord();
  ~AcDbXrecord() override;

  // A copy of the data; the caller releases it with acutRelRb.
  Acad::ErrorStatus rbChain(resbuf** chain, AcDbDatabase* auxDb = nullptr) const;
  // Replaces the data (eInvalidInput for a buffer type that is not a group
  // code the host keeps).
  Acad::ErrorStatus setFromRbChain(const resbuf& chain, AcDbDatabase* auxDb = nullptr);

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 private:
  qs::db::RbChain data_;
};
