// The component factory: class ids resolve to a factory registered in code,
// or to a shared library that exports qsCreateComponent. Libraries are looked
// up in the registry: built-in entries for the host's own components (their
// libraries sit beside libqshost), then the lines of the registry file
// "components.txt" beside libqshost ("CLASSID PATH", '#' starts a comment,
// a relative PATH is taken from the file's folder).
#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "com/component.h"
#include "com/project_database.h"

namespace qs::com {

namespace {

namespace fs = std::filesystem;

using CreateFn = IUnknown* (*)(const char*);

// The folder of the library this code is linked into (libqshost).
fs::path hostLibraryDir() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&hostLibraryDir), &info) == 0 || info.dli_fname == nullptr) return {};
  std::error_code ec;
  fs::path self = fs::canonical(info.dli_fname, ec);
  return ec ? fs::path(info.dli_fname).parent_path() : self.parent_path();
}

class Registry {
 public:
  static Registry& instance() {
    static Registry r;
    return r;
  }

  IUnknown* create(const std::string& classId, std::string* error) {
    std::function<IUnknown*()> factory;
    std::string library;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (auto f = factories_.find(classId); f != factories_.end()) factory = f->second;
      if (auto l = libraries_.find(classId); l != libraries_.end()) library = l->second;
    }
    if (factory) return factory();
    if (library.empty()) {
      if (error != nullptr) *error = "class " + classId + " is not registered";
      return nullptr;
    }
    CreateFn create = entryOf(library, error);
    if (create == nullptr) return nullptr;
    IUnknown* object = create(classId.c_str());
    if (object == nullptr && error != nullptr) *error = library + " does not make class " + classId;
    return object;
  }

  void addClass(const std::string& classId, std::function<IUnknown*()> factory) {
    std::lock_guard<std::mutex> lock(mutex_);
    factories_[classId] = std::move(factory);
  }

  void addLibrary(const std::string& classId, const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    factories_.erase(classId);
    libraries_[classId] = path;
  }

 private:
  Registry() {
    const fs::path dir = hostLibraryDir();
    libraries_[kProjectDatabaseClassId] = (dir / "libqsdbserver.so").string();
    readRegistryFile(dir / "components.txt");
  }

  void readRegistryFile(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
      std::istringstream words(line);
      std::string classId;
      std::string path;
      if (!(words >> classId >> path)) continue;
      fs::path p(path);
      if (p.is_relative()) p = file.parent_path() / p;
      libraries_[classId] = p.string();
    }
  }

  // Libraries stay loaded for the life of the process: their objects may be
  // alive anywhere.
  CreateFn entryOf(const std::string& path, std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = entries_.find(path);
    if (found != entries_.end()) return found->second;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      if (error != nullptr) *error = "cannot load " + path + ": " + dlerror();
      return nullptr;
    }
    auto create = reinterpret_cast<CreateFn>(dlsym(handle, "qsCreateComponent"));
    if (create == nullptr) {
      if (error != nullptr) *error = path + " has no qsCreateComponent entry";
      return nullptr;
    }
    entries_[path] = create;
    return create;
  }

  std::mutex mutex_;
  std::map<std::string, std::function<IUnknown*()>> factories_;
  std::map<std::string, std::string> libraries_;
  std::map<std::string, CreateFn> entries_;
};

}  // namespace

IUnknown* createInstance(const std::string& classId, std::string* error) {
  return Registry::instance().create(classId, error);
}

void registerClass(const std::string& classId, std::function<IUnknown*()> factory) {
  Registry::instance().addClass(classId, std::move(factory));
}

void registerLibrary(const std::string& classId, const std::string& libraryPath) {
  Registry::instance().addLibrary(classId, libraryPath);
}

}  // namespace qs::com
