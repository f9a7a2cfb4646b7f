// Proxies: stand-ins for objects whose class is not loaded (or that asked to
// be kept as proxies because their record is newer than the class knows).
// A proxy keeps what the drawing file had — the record bytes, the proxy
// graphics and the DXF items — unchanged, so saving the drawing gives the
// object back to a host that has the class.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/db_entity.h"
#include "db/dxf_items.h"

namespace qs::db {

struct ProxyData {
  std::string className;
  std::string dxfName;
  std::string appName;
  int proxyFlags = 0;
  int format = 0;        // the drawing format the record was written in (DXF group 95)
  std::string record;    // the original class's record, byte for byte
  std::string graphics;  // proxy graphics (entities)
  DxfItems items;        // the original class's own DXF items
};

}  // namespace qs::db

class AcDbProxyEntity : public AcDbEntity {
  QS_RX_DECLARE_MEMBERS(AcDbProxyEntity)
 public:
  enum ProxyFlags {
    kNoOperation = 0,
    kEraseAllowed = 0x1,
    kTransformAllowed = 0x2,
    kColorChangeAllowed = 0x4,
    kLayerChangeAllowed = 0x8,
    kLinetypeChangeAllowed = 0x10,
    kLinetypeScaleChangeAllowed = 0x20,
    kVisibilityChangeAllowed = 0x40,
    kCloningAllowed = 0x80,
    kLineWeightChangeAllowed = 0x100,
    kPlotStyleNameChangeAllowed = 0x200,
    kAllButCloningAllowed = 0x37F,
    kAllAllowedBits = 0x3FF,
  };
  int proxyFlags() const { return data_.proxyFlags; }
  const char* originalClassName() const { return data_.className.c_str(); }
  const char* originalDxfName() const { return data_.dxfName.c_str(); }
  const char* applicationDescription() const { return data_.appName.c_str(); }
  qs::db::ProxyData& proxyData() { return data_; }
  const qs::db::ProxyData& proxyData() const { return data_; }

  Acad::ErrorStatus subErase(bool erasing) override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 protected:
  // Draws the kept proxy graphics through the drawing layer's hook.
  bool subWorldDraw(AcGiWorldDraw* wd) const override;

 private:
  qs::db::ProxyData data_;
};

class AcDbProxyObject : public AcDbObject {
  QS_RX_DECLARE_MEMBERS(AcDbProxyObject)
 public:
  int proxyFlags() const { return data_.proxyFlags; }
  const char* originalClassName() const { return data_.className.c_str(); }
  const char* originalDxfName() const { return data_.dxfName.c_str(); }
  const char* applicationDescription() const { return data_.appName.c_str(); }
  qs::db::ProxyData& proxyData() { return data_; }
  const qs::db::ProxyData& proxyData() const { return data_; }

  Acad::ErrorStatus subErase(bool erasing) override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 private:
  qs::db::ProxyData data_;
};

namespace qs::db {

// The object a drawing file's record stands for: an object of the class
// when the class is registered and reads the record, a proxy keeping the
// bytes when the class is unknown or its reader answers eMakeMeProxy (301).
// isEntity says what an unknown class is (drawing files record it). A read
// that fails otherwise gives null, with the class and the position in error.
// The object is not in a database; db resolves the ids of the record.
AcDbObject* makeObjectFromRecord(const std::string& className, const std::string& dxfName,
                                 const std::string& appName, int proxyFlags, const std::string& bytes,
                                 AcDbDatabase* db, std::string* error = nullptr, bool isEntity = true);

// The record of an object as a drawing file keeps it: what its class's
// dwgOutFields writes, or for a proxy the bytes it was read from.
std::string recordOf(const AcDbObject& obj);

// Turns the proxies of every class that is registered now back into live
// objects of that class, in place: same ids, handles, owners and extended
// data. Proxies whose record the class cannot read (or asks to keep as a
// proxy) stay proxies; problems, when given, collects why for each such one.
// Answers how many objects came back.
int reviveProxies(AcDbDatabase& db, std::vector<std::string>* problems = nullptr);

}  // namespace qs::db
