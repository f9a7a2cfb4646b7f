#include "rx/rx_module.h"

#include <dlfcn.h>

#include <filesystem>

namespace qs::rx {

std::unique_ptr<LoadedModule> LoadedModule::open(const std::string& path, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    error = "cannot load module \"" + path + "\": file not found";
    return nullptr;
  }
  // RTLD_NOW reports unresolved symbols here rather than at the first call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = "cannot load module \"" + path + "\": " + (why ? why : "unknown loader error");
    return nullptr;
  }
  auto entry = reinterpret_cast<AcRxEntryPointFn>(dlsym(handle, "acrxEntryPoint"));
  if (entry == nullptr) {
    dlclose(handle);
    error = "cannot load module \"" + path + "\": it has no acrxEntryPoint";
    return nullptr;
  }
  std::unique_ptr<LoadedModule> m(new LoadedModule());
  m->path_ = std::filesystem::absolute(path, ec).lexically_normal().string();
  m->name_ = std::filesystem::path(path).filename().string();
  m->handle_ = handle;
  m->entry_ = entry;
  if (auto create = reinterpret_cast<OdRxCreateModuleFn>(dlsym(handle, "odrxCreateModuleObject"))) {
    m->moduleObject_ = create();
    if (m->moduleObject_ != nullptr) m->moduleObject_->addRef();
  }
  return m;
}

LoadedModule::~LoadedModule() {
  if (moduleObject_ != nullptr) moduleObject_->release();
  if (handle_ != nullptr) dlclose(handle_);
}

AcRx::AppRetCode LoadedModule::send(AcRx::AppMsgCode msg) { return entry_(msg, this); }

}  // namespace qs::rx
