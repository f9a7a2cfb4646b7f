#include "rx/rx_object.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The registry and its class dictionary belong to the host process; they are
// created on first use so host classes can register from any translation unit.
struct Registry {
  AcRxDictionary system;
  AcRxDictionary classes;
  std::vector<std::unique_ptr<AcRxClass>> hostClasses;
  const void* currentOwner = nullptr;
  Registry() { system.atPut("ClassDictionary", &classes); }
};

Registry& registry() {
  static Registry r;
  return r;
}

AcRxClass* rootClass() {
  static AcRxClass* root = [] {
    auto cls = std::make_unique<AcRxClass>("AcRxObject", nullptr, 0, 0, 0, nullptr, "", "");
    AcRxClass* p = cls.get();
    registry().classes.atPut("AcRxObject", p);
    registry().hostClasses.push_back(std::move(cls));
    return p;
  }();
  return root;
}

}  // namespace

AcRxClass* AcRxObject::desc() { return rootClass(); }
AcRxClass* AcRxObject::isA() const { return rootClass(); }

bool AcRxObject::isKindOf(const AcRxClass* cls) const {
  const AcRxClass* mine = isA();
  return mine != nullptr && mine->isDerivedFrom(cls);
}

AcRxClass::AcRxClass(std::string name, AcRxClass* parent, int dwgVersion, int maintenanceVersion, int proxyFlags,
                     AcRxPseudoConstructor constructor, std::string dxfName, std::string appName)
    : name_(std::move(name)),
      parent_(parent),
      parentName_(parent ? parent->name() : ""),
      dwgVersion_(dwgVersion),
      maintenanceVersion_(maintenanceVersion),
      proxyFlags_(proxyFlags),
      constructor_(constructor),
      dxfName_(std::move(dxfName)),
      appName_(std::move(appName)) {}

AcRxClass* AcRxClass::desc() {
  static AcRxClass* cls = qs::rx::registerHostClass("AcRxClass", AcRxObject::desc(), nullptr, "");
  return cls;
}
AcRxClass* AcRxClass::isA() const { return AcRxClass::desc(); }

bool AcRxClass::isDerivedFrom(const AcRxClass* other) const {
  if (other == nullptr) return false;
  for (const AcRxClass* c = this; c != nullptr; c = c->parent_) {
    if (c == other) return true;
  }
  return false;
}

AcRxClass* AcRxDictionary::desc() {
  static AcRxClass* cls = qs::rx::registerHostClass("AcRxDictionary", AcRxObject::desc(), nullptr, "");
  return cls;
}
AcRxClass* AcRxDictionary::isA() const { return AcRxDictionary::desc(); }

AcRxObject* AcRxDictionary::at(const char* key) const {
  if (key == nullptr) return nullptr;
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : it->second;
}

AcRxObject* AcRxDictionary::atPut(const char* key, AcRxObject* obj) {
  if (key == nullptr) return nullptr;
  AcRxObject*& slot = entries_[key];
  AcRxObject* old = slot;
  slot = obj;
  return old;
}

AcRxObject* AcRxDictionary::remove(const char* key) {
  if (key == nullptr) return nullptr;
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  AcRxObject* old = it->second;
  entries_.erase(it);
  return old;
}

AcRxDictionary* acrxSysRegistry() {
  rootClass();
  return &registry().system;
}

AcRxDictionary* acrxClassDictionary() {
  rootClass();
  return &registry().classes;
}

AcRxClass* newAcRxClass(const char* className, const char* parentClassName, int dwgVersion, int maintenanceVersion,
                        int proxyFlags, AcRxPseudoConstructor constructor, const char* dxfName, const char* appName) {
  if (className == nullptr || *className == '\0') return nullptr;
  AcRxDictionary* dict = acrxClassDictionary();
  if (AcRxObject* existing = dict->at(className)) return AcRxClass::cast(existing);
  AcRxClass* parent = parentClassName ? acrxFindClass(parentClassName) : nullptr;
  auto* cls = new AcRxClass(className, parent, dwgVersion, maintenanceVersion, proxyFlags, constructor,
                            dxfName ? dxfName : "", appName ? appName : "");
  if (parent == nullptr && parentClassName != nullptr) cls->parentName_ = parentClassName;
  cls->owner_ = registry().currentOwner;
  dict->atPut(className, cls);
  return cls;
}

void deleteAcRxClass(AcRxClass* cls) {
  if (cls == nullptr) return;
  for (const auto& owned : registry().hostClasses) {
    if (owned.get() == cls) return;  // host classes live as long as the host
  }
  AcRxDictionary* dict = acrxClassDictionary();
  if (dict->at(cls->name()) == cls) dict->remove(cls->name());
  // A subclass removed after its parent must never follow a freed pointer; it
  // keeps the parent's name so a rebuilt hierarchy can link it again.
  for (const auto& [name, obj] : dict->entries()) {
    auto* other = static_cast<AcRxClass*>(obj);
    if (other->parent_ == cls) other->parent_ = nullptr;
  }
  delete cls;
}

void acrxBuildClassHierarchy() {
  for (const auto& [name, obj] : acrxClassDictionary()->entries()) {
    auto* cls = static_cast<AcRxClass*>(obj);
    if (cls->parent_ == nullptr && !cls->parentName_.empty()) {
      cls->parent_ = acrxFindClass(cls->parentName_.c_str());
    }
  }
}

AcRxClass* acrxFindClass(const char* name) {
  AcRxObject* obj = acrxClassDictionary()->at(name);
  return obj ? static_cast<AcRxClass*>(obj) : nullptr;
}

AcRxClass* acrxFindClassByDxfName(const char* dxfName) {
  if (dxfName == nullptr || *dxfName == '\0') return nullptr;
  for (const auto& [name, obj] : acrxClassDictionary()->entries()) {
    auto* cls = static_cast<AcRxClass*>(obj);
    if (std::string(cls->dxfName()) == dxfName) return cls;
  }
  return nullptr;
}

void acrx_abort(const char* format, ...) {
  std::fflush(stdout);
  std::va_list args;
  va_start(args, format);
  std::fputs("\nFatal error: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputs("\n", stderr);
  va_end(args);
  std::fflush(stderr);
  // No destructors: the process state is not trustworthy any more.
  std::_Exit(70);
}

namespace qs::rx {

void setClassOwner(const void* owner) { registry().currentOwner = owner; }

AcRxClass* registerHostClass(const char* name, AcRxClass* parent, AcRxPseudoConstructor constructor,
                             const char* dxfName) {
  Registry& r = registry();
  if (AcRxObject* existing = r.classes.at(name)) return static_cast<AcRxClass*>(existing);
  auto cls = std::make_unique<AcRxClass>(name, parent, 0, 0, 0, constructor, dxfName ? dxfName : "", "");
  AcRxClass* p = cls.get();
  r.classes.atPut(name, p);
  r.hostClasses.push_back(std::move(cls));
  return p;
}

}  // namespace qs::rx
