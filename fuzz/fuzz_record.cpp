// The record filer on any bytes, as the proxy data of a drawing file hands
// them to an object of a registered class (the module's entities and the
// host's own). The input is "ClassName\n" then the record; an input without
// a known class name picks a class by its first byte. A record that reads
// must write out and read back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/db_database.h"
#include "db/db_entity.h"
#include "db/db_proxy.h"
#include "ed/host_app.h"
#include "fuzz_support.h"
#include "rx/rx_object.h"

namespace {

// Every class with a constructor whose objects can live in a drawing.
std::vector<AcRxClass*> recordClasses() {
  qs::HostApp& host = qs::HostApp::instance();
  host.setOutput([](std::string_view) {});
  std::string error;
  if (!host.loadModule((qs::fuzz::executableDir() / "qs_duzuVir23i64.arx").string(), error))
    qs::fuzz::fault("cannot load the module: " + error);
  std::vector<AcRxClass*> classes;
  for (const auto& [name, object] : acrxClassDictionary()->entries()) {
    AcRxClass* cls = AcRxClass::cast(object);
    if (cls == nullptr || cls->constructor() == nullptr || !cls->isDerivedFrom(AcDbObject::desc())) continue;
    if (cls->isDerivedFrom(AcDbProxyEntity::desc()) || cls->isDerivedFrom(AcDbProxyObject::desc())) continue;
    classes.push_back(cls);
  }
  return classes;
}

AcDbObject* readRecord(const AcRxClass* cls, const std::string& bytes, AcDbDatabase& db, std::string& why) {
  const bool entity = cls->isDerivedFrom(AcDbEntity::desc());
  return qs::db::makeObjectFromRecord(cls->name(), cls->dxfName(), cls->appName(), cls->proxyFlags(), bytes, &db,
                                      &why, entity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<AcRxClass*> classes = recordClasses();
  if (size == 0 || classes.empty()) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const AcRxClass* cls = nullptr;
  std::string bytes;
  if (const auto nl = input.find('\n'); nl != std::string::npos && nl < 80) {
    cls = acrxFindClass(input.substr(0, nl).c_str());
    if (cls != nullptr && std::find(classes.begin(), classes.end(), cls) == classes.end()) cls = nullptr;
    if (cls != nullptr) bytes = input.substr(nl + 1);
  }
  if (cls == nullptr) {
    cls = classes[data[0] % classes.size()];
    bytes = input.substr(1);
  }
  AcDbDatabase db(false);
  std::string why;
  std::unique_ptr<AcDbObject> obj(readRecord(cls, bytes, db, why));
  if (obj == nullptr) return 0;
  if (auto* entity = AcDbEntity::cast(obj.get())) {
    AcDbExtents extents;
    (void)entity->getGeomExtents(extents);
  }
  // What a drawing file would carry for it: its record as it writes it, or
  // for a record too new for its class (read as a proxy) the bytes as read.
  const std::string record = qs::db::recordOf(*obj);
  std::unique_ptr<AcDbObject> again(readRecord(cls, record, db, why));
  if (again == nullptr) qs::fuzz::fault(std::string("a record of ") + cls->name() + " does not read back: " + why);
  return 0;
}
