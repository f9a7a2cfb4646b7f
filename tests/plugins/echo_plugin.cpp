// A test plug-in that exercises the plug-in LISP interface: it echoes its
// arguments back through every result call, reports the buffer types it
// received, calls back into LISP, fails on request, and is served both by
// registered handlers and by its entry point. It exports a module object, so
// loading goes through initApp/onLoadArxApp.
#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>

#include "ed/document.h"
#include "lisp/ads.h"
#include "rx/rx_module.h"

namespace {

std::string modulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&modulePath), &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

// (echo-args ...) returns its arguments as a list, through acedRetList.
int echoArgs() {
  resbuf* args = acedGetArgs();
  if (args == nullptr) {
    acedRetNil();
    return RSRSLT;
  }
  acedRetList(args);
  acutRelRb(args);
  return RSRSLT;
}

// (echo-types ...) returns the type code of every buffer it received.
int echoTypes() {
  resbuf* args = acedGetArgs();
  resbuf* out = acutBuildList(RTLB, 0);
  resbuf* tail = out;
  for (resbuf* rb = args; rb != nullptr; rb = rb->rbnext) {
    tail->rbnext = acutBuildList(RTLONG, static_cast<std::int32_t>(rb->restype), 0);
    tail = tail->rbnext;
  }
  tail->rbnext = acutBuildList(RTLE, 0);
  acedRetList(out);
  acutRelRb(out);
  acutRelRb(args);
  return RSRSLT;
}

// (echo-ret "kind" value) returns the value through one particular result call.
int echoRet() {
  resbuf* args = acedGetArgs();
  if (args == nullptr || args->restype != RTSTR) {
    acutRelRb(args);
    return RSERR;
  }
  const std::string kind = args->resval.rstring;
  const resbuf* v = args->rbnext;
  int rc = RTNORM;
  if (kind == "nil") {
    rc = acedRetNil();
  } else if (kind == "t") {
    rc = acedRetT();
  } else if (kind == "void") {
    rc = acedRetVoid();
  } else if (kind == "int" && v && (v->restype == RTSHORT || v->restype == RTLONG)) {
    rc = acedRetInt(v->restype == RTSHORT ? v->resval.rint : v->resval.rlong);
  } else if (kind == "real" && v && v->restype == RTREAL) {
    rc = acedRetReal(v->resval.rreal);
  } else if (kind == "str" && v && v->restype == RTSTR) {
    rc = acedRetStr(v->resval.rstring);
  } else if (kind == "point" && v && (v->restype == RTPOINT || v->restype == RT3DPOINT)) {
    rc = acedRetPoint(v->resval.rpoint);
  } else if (kind == "name" && v && v->restype == RTENAME) {
    rc = acedRetName(v->resval.rlname, RTENAME);
  } else if (kind == "picks" && v && v->restype == RTPICKS) {
    rc = acedRetName(v->resval.rlname, RTPICKS);
  } else if (kind == "val" && v) {
    rc = acedRetVal(v);
  } else {
    rc = RTERROR;
  }
  acutRelRb(args);
  return rc == RTNORM ? RSRSLT : RSERR;
}

// (echo-invoke "function" args...) calls a LISP function through acedInvoke
// and returns (status result...).
int echoInvoke() {
  resbuf* args = acedGetArgs();
  resbuf* result = nullptr;
  const int status = acedInvoke(args, &result);
  resbuf* out = acutBuildList(RTLB, RTLONG, static_cast<std::int32_t>(status), 0);
  resbuf* tail = out->rbnext;
  tail->rbnext = result;
  while (tail->rbnext != nullptr) tail = tail->rbnext;
  tail->rbnext = acutBuildList(RTLE, 0);
  acedRetList(out);
  acutRelRb(out);
  acutRelRb(args);
  return RSRSLT;
}

int echoFail() {
  acutPrintf("\nEcho failed on purpose.\n");
  acedRetNil();
  return RSERR;
}

int echoThrow() { throw std::runtime_error("echo threw on purpose"); }

int echoCode() {
  acedRetInt(acedGetFunCode());
  return RSRSLT;
}

int echoPrintf() {
  acutPrintf("%s|%d|%.2f|%5s|", "text", 42, 3.14159, "ab");
  acedRetNil();
  return RSRSLT;
}

struct Fn {
  const char* name;
  AcedRegFunc handler;  // null: served by the entry point
};

const Fn kFunctions[] = {
    {"echo-args", echoArgs},   {"echo-types", echoTypes}, {"echo-ret", echoRet},     {"echo-invoke", echoInvoke},
    {"echo-fail", echoFail},   {"echo-throw", echoThrow}, {"echo-code", echoCode},   {"echo-printf", echoPrintf},
    {"echo-dispatch", nullptr},
};
constexpr int kCount = sizeof(kFunctions) / sizeof(kFunctions[0]);

// Drawings whose name contains "noecho" do not get the functions, so tests
// can show that a function lives only where it was defined.
bool wantedHere() {
  AcApDocument* doc = curDoc();
  return doc != nullptr && std::strstr(doc->fileName(), "noecho") == nullptr;
}

class EchoModule : public OdRxModule {
 public:
  void addRef() override { ++refs_; }
  void release() override { --refs_; }
  long numRefs() const override { return refs_; }
  void initApp() override { onLoadArxApp(modulePath().c_str()); }
  void uninitApp() override { onUnloadArxApp(modulePath().c_str()); }

 private:
  std::atomic<long> refs_{0};
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) OdRxModule* odrxCreateModuleObject() {
  static EchoModule module;
  return &module;
}

__attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxUnlockApplication(appId);
      acrxRegisterAppMDIAware(appId);
      acutPrintf("\necho: init");
      break;
    case AcRx::kLoadDwgMsg:
      if (!wantedHere()) break;
      for (int i = 0; i < kCount; ++i) {
        acedDefun(kFunctions[i].name, static_cast<short>(i));
        if (kFunctions[i].handler != nullptr) acedRegFunc(kFunctions[i].handler, i);
      }
      break;
    case AcRx::kUnloadDwgMsg:
      for (int i = 0; i < kCount; ++i) {
        acedRegFunc(nullptr, i);
        acedUndef(kFunctions[i].name, static_cast<short>(i));
      }
      break;
    case AcRx::kInvkSubrMsg:
      acedRetStr(("dispatched " + std::to_string(acedGetFunCode())).c_str());
      break;
    case AcRx::kUnloadAppMsg:
      acutPrintf("\necho: unload");
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}

}  // extern "C"
