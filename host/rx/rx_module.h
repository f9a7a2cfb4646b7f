// Plug-in modules: the application messages the host sends to a module's
// entry point, the module object a module may export, and loading a module
// file with dlopen.
#pragma once

#include <memory>
#include <string>

namespace AcRx {
enum AppMsgCode {
  kNullMsg = 0,
  kInitAppMsg = 1,
  kUnloadAppMsg = 2,
  kLoadDwgMsg = 3,
  kUnloadDwgMsg = 4,
  kInvkSubrMsg = 5,
  kCfgMsg = 6,
  kEndMsg = 7,
  kQuitMsg = 8,
  kSaveMsg = 9,
  kDependencyMsg = 10,
  kNoDependencyMsg = 11,
  kOleUnloadAppMsg = 12,
  kPreQuitMsg = 13,
  kInitDialogMsg = 14,
  kEndDialogMsg = 15,
  kSuspendMsg = 16,
};
enum AppRetCode { kRetOK = 0, kRetError = 3 };
}  // namespace AcRx

// The module object a plug-in may export through odrxCreateModuleObject.
// The host holds one reference while the module is loaded; the module's
// initApp/uninitApp hand control back to the host through onLoadArxApp and
// onUnloadArxApp, which send the init and unload messages.
class OdRxModule {
 public:
  virtual ~OdRxModule() = default;
  virtual void addRef() = 0;
  virtual void release() = 0;
  virtual long numRefs() const = 0;
  virtual void initApp() = 0;
  virtual void uninitApp() = 0;
};

extern "C" {
using AcRxEntryPointFn = AcRx::AppRetCode (*)(AcRx::AppMsgCode msg, void* appId);
using OdRxCreateModuleFn = OdRxModule* (*)();
using AcRxApiVersionFn = int (*)();

// Called by a module object's initApp/uninitApp with the module's own path.
int onLoadArxApp(const char* modulePath);
int onUnloadArxApp(const char* modulePath);

// Application packet calls made from kInitAppMsg.
bool acrxUnlockApplication(void* appId);
bool acrxRegisterAppMDIAware(void* appId);
bool acrxApplicationIsMDIAware(void* appId);
}

namespace qs::rx {

// One loaded module file. Its address is the application id the entry point
// receives as its packet, and the owner recorded on the LISP functions and
// classes it registers.
class LoadedModule {
 public:
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // Opens the file and resolves its exports. On failure returns null and sets
  // error to a message naming the file and the loader's reason.
  static std::unique_ptr<LoadedModule> open(const std::string& path, std::string& error);

  const std::string& path() const { return path_; }
  // The name (arxunload) goes by: the file name without folder.
  const std::string& name() const { return name_; }
  AcRx::AppRetCode send(AcRx::AppMsgCode msg);
  OdRxModule* moduleObject() const { return moduleObject_; }
  bool unlocked = false;
  bool mdiAware = false;

 private:
  LoadedModule() = default;
  std::string path_;
  std::string name_;
  void* handle_ = nullptr;
  AcRxEntryPointFn entry_ = nullptr;
  OdRxModule* moduleObject_ = nullptr;
};

}  // namespace qs::rx
