// Components: reference-counted objects created by class id through the
// host's component factory. A class id names a component class; the factory
// finds the shared library that implements it (its registry maps class ids
// to library files beside the host) and asks the library for an instance.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace qs::com {

// Call results: negative is failure, as automation servers answer.
using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline bool failed(HRESULT hr) { return hr < 0; }

class IUnknown {
 public:
  virtual long AddRef() = 0;
  virtual long Release() = 0;
  // The object as the interface with this id, with a new reference; null
  // (and E_NOINTERFACE) when it has no such interface.
  virtual HRESULT QueryInterface(const std::string& interfaceId, void** out) = 0;

 protected:
  virtual ~IUnknown() = default;
};

// A failing call raised as an exception, the way callers of automation
// servers see failures.
class ComError : public std::runtime_error {
 public:
  ComError(HRESULT hr, const std::string& what) : std::runtime_error(what), hr_(hr) {}
  HRESULT error() const { return hr_; }

 private:
  HRESULT hr_;
};

// Creates an instance of a component class with a new reference. Classes
// are registered in code (registerClass) or found through the registry
// file of library locations; null with the reason in error when neither
// knows the class or its library fails to load.
IUnknown* createInstance(const std::string& classId, std::string* error = nullptr);
// Registers a class that lives in the host process (tests, built-ins).
void registerClass(const std::string& classId, std::function<IUnknown*()> factory);
// Registers a class implemented by a shared library that exports
//   extern "C" qs::com::IUnknown* qsCreateComponent(const char* classId);
void registerLibrary(const std::string& classId, const std::string& libraryPath);

// A holder of one reference.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(T* p, bool addRef = false) : p_(p) {
    if (p_ && addRef) p_->AddRef();
  }
  ComPtr(const ComPtr& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr(ComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ComPtr& operator=(ComPtr o) {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() {
    if (p_) p_->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace qs::com
