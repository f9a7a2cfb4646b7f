// The module's entry: the exports the host resolves, the module object, and
// the application messages (init, unload, load and unload of a drawing).
#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/class_registry.h"
#include "core/doc_state.h"
#include "core/lisp_framework.h"
#include "core/lisp_table.h"
#include "db/project_connection.h"
#include "lisp/ads.h"
#include "rx/rx_module.h"

namespace qs::elec {

constexpr const char* kVersion = "8.7.10 (26111)";

namespace {

std::string modulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&modulePath), &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

class CDrxModule : public OdRxModule {
 public:
  void addRef() override { refs_.fetch_add(1); }
  void release() override { refs_.fetch_sub(1); }
  long numRefs() const override { return refs_.load(); }
  void initApp() override { onLoadArxApp(modulePath().c_str()); }
  void uninitApp() override { onUnloadArxApp(modulePath().c_str()); }

 private:
  std::atomic<long> refs_{0};
};

void initialise(void* appId) {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  acrxUnlockApplication(appId);
  acrxRegisterAppMDIAware(appId);
  createApplication();
  if (qsPerDocData* doc = application()->currentDocData()) connectProject(*doc, false);
  registerClasses();
}

void unload() {
  destroyApplication();
  removeClasses();
}

void loadDrawing() {
  acutPrintf("\nQuillon Electrical %s loaded.", kVersion);
  acutPrintf("%s", "\nElectrical design tools are ready in this drawing.\n");
  registerLispFunctions();
}

// Every message runs under this guard: a failure is reported and answered
// with an error status, never allowed to reach the host's message loop.
template <class F>
AcRx::AppRetCode guarded(F&& f) {
  errno = 0;
  try {
    f();
    return AcRx::kRetOK;
  } catch (const FrameworkException& e) {
    acutPrintf("\nGeneral Error:  %s", e.what());
  } catch (...) {
    if (errno != 0) {
      acutPrintf("\nSystem error %u.\n", static_cast<unsigned>(errno));
    } else {
      acutPrintf("%s",
                 "\nQuillon error.\nClosing qscad and reopening it should fix this problem.\nIf that doesn't "
                 "work, try using the \"Database Utilities->Repair Database\" command.\n");
    }
  }
  return AcRx::kRetError;
}

}  // namespace

}  // namespace qs::elec

extern "C" {

__attribute__((visibility("default"))) OdRxModule* odrxCreateModuleObject() {
  static qs::elec::CDrxModule module;
  return &module;
}

__attribute__((visibility("default"))) int acrxGetApiVersion() { return 23; }
__attribute__((visibility("default"))) int odrxGetAPIVersion() { return 23; }

__attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  using namespace qs::elec;
  switch (msg) {
    case AcRx::kInitAppMsg:
      return guarded([&] { initialise(appId); });
    case AcRx::kUnloadAppMsg:
      return guarded([] { unload(); });
    case AcRx::kLoadDwgMsg:
      return guarded([] { loadDrawing(); });
    case AcRx::kUnloadDwgMsg:
      return guarded([] { removeLispFunctions(); });
    default:
      return AcRx::kRetOK;
  }
}

}  // extern "C"
