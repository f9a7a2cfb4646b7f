// Runtime classes: every host and plug-in object that takes part in the
// class system derives from AcRxObject and answers isA() with its class
// descriptor. Class descriptors live in the class dictionary of the system
// registry, so a plug-in can find host classes by name and register its own.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class AcRxClass;

class AcRxObject {
 public:
  virtual ~AcRxObject() = default;

  static AcRxClass* desc();
  static AcRxObject* cast(const AcRxObject* p) { return const_cast<AcRxObject*>(p); }
  virtual AcRxClass* isA() const;
  bool isKindOf(const AcRxClass* cls) const;
};

// Declares the class-system members of a class derived from AcRxObject.
// The matching definition is QS_RX_DEFINE_MEMBERS (host classes, created on
// first use) or, for plug-in classes, a call of newAcRxClass at load time
// whose result is stored in CLASS::gpDesc.
#define QS_RX_DECLARE_MEMBERS(CLASS)                                                  \
 public:                                                                              \
  static AcRxClass* gpDesc;                                                           \
  static AcRxClass* desc();                                                           \
  static CLASS* cast(const AcRxObject* p) {                                           \
    return (p != nullptr && p->isKindOf(CLASS::desc())) ? const_cast<CLASS*>(        \
                                                              static_cast<const CLASS*>(p)) \
                                                        : nullptr;                    \
  }                                                                                   \
  AcRxClass* isA() const override;                                                    \
                                                                                      \
 private:

using AcRxPseudoConstructor = AcRxObject* (*)();

// A class descriptor: the name, the parent, the versions and proxy flags
// that drawing files record, how to make an empty instance, and the DXF name
// and application string that proxies of the class carry.
class AcRxClass : public AcRxObject {
 public:
  AcRxClass(std::string name, AcRxClass* parent, int dwgVersion, int maintenanceVersion, int proxyFlags,
            AcRxPseudoConstructor constructor, std::string dxfName, std::string appName);

  static AcRxClass* desc();
  static AcRxClass* cast(const AcRxObject* p) {
    return (p != nullptr && p->isKindOf(desc())) ? const_cast<AcRxClass*>(static_cast<const AcRxClass*>(p)) : nullptr;
  }
  AcRxClass* isA() const override;

  const char* name() const { return name_.c_str(); }
  const char* dxfName() const { return dxfName_.c_str(); }
  const char* appName() const { return appName_.c_str(); }
  AcRxClass* myParent() const { return parent_; }
  const std::string& parentName() const { return parentName_; }
  int dwgVersion() const { return dwgVersion_; }
  int maintenanceVersion() const { return maintenanceVersion_; }
  int proxyFlags() const { return proxyFlags_; }
  AcRxPseudoConstructor constructor() const { return constructor_; }
  AcRxObject* create() const { return constructor_ ? constructor_() : nullptr; }
  bool isDerivedFrom(const AcRxClass* other) const;

  // The application (loaded plug-in) that created the class; null for host
  // classes. Lets the host tell which classes go away with a plug-in.
  const void* owner() const { return owner_; }

 private:
  friend AcRxClass* newAcRxClass(const char*, const char*, int, int, int, AcRxPseudoConstructor, const char*,
                                 const char*);
  friend void acrxBuildClassHierarchy();
  friend void deleteAcRxClass(AcRxClass*);
  std::string name_;
  AcRxClass* parent_;
  std::string parentName_;
  int dwgVersion_;
  int maintenanceVersion_;
  int proxyFlags_;
  AcRxPseudoConstructor constructor_;
  std::string dxfName_;
  std::string appName_;
  const void* owner_ = nullptr;
};

// A dictionary of named objects. The dictionary does not own its entries.
class AcRxDictionary : public AcRxObject {
 public:
  static AcRxClass* desc();
  static AcRxDictionary* cast(const AcRxObject* p) {
    return (p != nullptr && p->isKindOf(desc())) ? const_cast<AcRxDictionary*>(static_cast<const AcRxDictionary*>(p))
                                                  : nullptr;
  }
  AcRxClass* isA() const override;

  AcRxObject* at(const char* key) const;
  // Stores an entry and returns the one it replaced (or null).
  AcRxObject* atPut(const char* key, AcRxObject* obj);
  AcRxObject* remove(const char* key);
  bool has(const char* key) const { return at(key) != nullptr; }
  std::uint32_t numEntries() const { return static_cast<std::uint32_t>(entries_.size()); }
  const std::map<std::string, AcRxObject*>& entries() const { return entries_; }

 private:
  std::map<std::string, AcRxObject*> entries_;
};

// The system registry: "ClassDictionary" holds every class descriptor,
// "AcEditor" the editor object.
AcRxDictionary* acrxSysRegistry();
AcRxDictionary* acrxClassDictionary();

// Creates a class descriptor and enters it in the class dictionary. The
// parent is looked up by name; a parent that is not registered yet is
// resolved later by acrxBuildClassHierarchy. Returns the existing class when
// one of that name is already registered (the caller checks for a mismatch).
AcRxClass* newAcRxClass(const char* className, const char* parentClassName, int dwgVersion,
                        int maintenanceVersion, int proxyFlags, AcRxPseudoConstructor constructor,
                        const char* dxfName, const char* appName);
// Removes a class descriptor from the class dictionary and frees it.
void deleteAcRxClass(AcRxClass* cls);
// Links every class to its parent by name.
void acrxBuildClassHierarchy();
// Finds a class by its name or by its DXF name.
AcRxClass* acrxFindClass(const char* name);
AcRxClass* acrxFindClassByDxfName(const char* dxfName);

// Prints the message and ends the host at once with a non-zero status.
[[noreturn]] void acrx_abort(const char* format, ...);

namespace qs::rx {
// Marks classes created from now on as owned by a plug-in (null: the host).
void setClassOwner(const void* owner);
// Registers a host class descriptor (used by QS_RX_DEFINE_MEMBERS).
AcRxClass* registerHostClass(const char* name, AcRxClass* parent, AcRxPseudoConstructor constructor,
                             const char* dxfName);
}  // namespace qs::rx

// Defines the members declared by QS_RX_DECLARE_MEMBERS for a host class.
#define QS_RX_DEFINE_MEMBERS(CLASS, PARENT, DXFNAME, CONSTRUCTOR)                       \
  AcRxClass* CLASS::gpDesc = nullptr;                                                   \
  AcRxClass* CLASS::desc() {                                                            \
    if (gpDesc == nullptr) gpDesc = qs::rx::registerHostClass(#CLASS, PARENT::desc(), CONSTRUCTOR, DXFNAME); \
    return gpDesc;                                                                      \
  }                                                                                     \
  AcRxClass* CLASS::isA() const { return CLASS::desc(); }

// Defines the members declared by QS_RX_DECLARE_MEMBERS for a plug-in class:
// the plug-in creates the descriptor with newAcRxClass when it loads and
// stores it in CLASS::gpDesc.
#define QS_RX_DEFINE_PLUGIN_MEMBERS(CLASS)                     \
  AcRxClass* CLASS::gpDesc = nullptr;                          \
  AcRxClass* CLASS::desc() { return gpDesc; }                  \
  AcRxClass* CLASS::isA() const { return CLASS::desc(); }
