// The plug-in LISP interface (aced*/acut* calls) on top of the host record.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "ed/host_app.h"
#include "lisp/ads.h"
#include "lisp/resbuf_bridge.h"

using qs::HostApp;
namespace lisp = qs::lisp;

namespace {

// Sets the result of the running plug-in call; RTERROR outside a call.
int setResult(lisp::Value v) {
  HostApp::Call* call = HostApp::instance().currentCall();
  if (call == nullptr) return RTERROR;
  call->result = std::move(v);
  return RTNORM;
}

std::string format(const char* fmt, std::va_list ap) {
  std::va_list copy;
  va_copy(copy, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), fmt, ap);
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

extern "C" {

int acutPrintf(const char* fmt, ...) {
  if (fmt == nullptr) return 0;
  std::va_list ap;
  va_start(ap, fmt);
  std::string text = format(fmt, ap);
  va_end(ap);
  HostApp::instance().print(text);
  return static_cast<int>(text.size());
}

void acedPrompt(const char* text) {
  if (text != nullptr) HostApp::instance().print(text);
}

// The command line of this host is always a text window.
int acedTextScr() { return RTNORM; }
int acedGraphScr() { return RTNORM; }

int acedDefun(const char* name, short funcCode) { return HostApp::instance().defun(name, funcCode); }
int acedUndef(const char* name, short funcCode) { return HostApp::instance().undef(name, funcCode); }
int acedRegFunc(AcedRegFunc handler, int funcCode) { return HostApp::instance().regFunc(handler, funcCode); }

int acedGetFunCode() {
  HostApp::Call* call = HostApp::instance().currentCall();
  return call ? call->code : RTERROR;
}

resbuf* acedGetArgs() {
  HostApp::Call* call = HostApp::instance().currentCall();
  if (call == nullptr || call->args == nullptr) return nullptr;
  try {
    return lisp::argsToResbuf(*call->args);
  } catch (const lisp::LispError&) {
    return nullptr;
  }
}

int acedRetNil() { return setResult(nullptr); }
int acedRetT() { return setResult(HostApp::instance().lisp().t()); }
int acedRetVoid() { return setResult(nullptr); }
int acedRetInt(int value) { return setResult(lisp::makeInt(static_cast<short>(value))); }
int acedRetReal(ads_real value) { return setResult(lisp::makeReal(value)); }
int acedRetStr(const char* s) { return setResult(lisp::makeString(s ? s : "")); }

int acedRetPoint(const ads_point p) {
  if (p == nullptr) return RTERROR;
  return setResult(lisp::list({lisp::makeReal(p[0]), lisp::makeReal(p[1]), lisp::makeReal(p[2])}));
}

int acedRetName(const ads_name name, int type) {
  if (name == nullptr) return RTERROR;
  if (type == RTPICKS) return setResult(std::make_shared<lisp::PickSet>(name[0]));
  if (type != RTENAME) return RTERROR;
  return setResult(lisp::makeEname(name[0], name[1]));
}

int acedRetList(const resbuf* rb) {
  try {
    return setResult(lisp::listFromResbuf(HostApp::instance().lisp(), rb));
  } catch (const lisp::LispError&) {
    return RTERROR;
  }
}

int acedRetVal(const resbuf* rb) {
  try {
    return setResult(lisp::resultFromResbuf(HostApp::instance().lisp(), rb));
  } catch (const lisp::LispError&) {
    return RTERROR;
  }
}

int acedInvoke(const resbuf* args, resbuf** result) {
  if (result != nullptr) *result = nullptr;
  HostApp& host = HostApp::instance();
  lisp::Namespace* ns = host.currentNamespace();
  if (ns == nullptr || args == nullptr) return RTERROR;
  std::vector<lisp::Value> values;
  try {
    values = lisp::argsFromResbuf(host.lisp(), args);
  } catch (const lisp::LispError&) {
    return RTERROR;
  }
  if (values.empty() || !(lisp::is(values[0], lisp::Kind::String) || lisp::is(values[0], lisp::Kind::Symbol))) {
    return RTERROR;
  }
  const std::string name = lisp::is(values[0], lisp::Kind::String) ? lisp::as<lisp::String>(values[0]).value
                                                                    : lisp::as<lisp::Symbol>(values[0]).name;
  const lisp::Value fn = ns->get(host.lisp().symbol(name));
  if (!(lisp::is(fn, lisp::Kind::Lambda) || lisp::is(fn, lisp::Kind::Builtin) ||
        lisp::is(fn, lisp::Kind::External))) {
    return RTERROR;  // a missing function is the caller's fallback, not a message
  }
  values.erase(values.begin());
  lisp::Value value;
  try {
    value = ns->apply(fn, std::move(values));
  } catch (const lisp::LispError& e) {
    host.print(std::string("; error: ") + e.what() + "\n");
    return RTERROR;
  }
  if (result != nullptr) {
    try {
      *result = lisp::argsToResbuf({value});
    } catch (const lisp::LispError&) {
      return RTERROR;
    }
  }
  return RTNORM;
}

int acedGetVar(const char* name, resbuf* result) {
  if (name == nullptr || result == nullptr) return RTERROR;
  HostApp& host = HostApp::instance();
  if (!host.sysvars().has(name)) return RTERROR;
  resbuf* rb = nullptr;
  try {
    rb = lisp::argsToResbuf({host.sysvars().get(name)});
  } catch (const lisp::LispError&) {
    return RTERROR;
  }
  if (rb == nullptr) return RTERROR;
  // The caller owns the buffer it passed in; hand over the value and keep the
  // caller's link.
  resbuf* keepNext = result->rbnext;
  *result = *rb;
  result->rbnext = keepNext;
  rb->restype = RTNONE;  // the string (if any) now belongs to the caller's buffer
  acutRelRb(rb);
  return RTNORM;
}

int acedSetVar(const char* name, const resbuf* value) {
  if (name == nullptr || value == nullptr) return RTERROR;
  HostApp& host = HostApp::instance();
  lisp::Value v;
  try {
    v = lisp::resultFromResbuf(host.lisp(), value);
  } catch (const lisp::LispError&) {
    return RTERROR;
  }
  return host.sysvars().set(name, v).empty() ? RTNORM : RTERROR;
}

}  // extern "C"
