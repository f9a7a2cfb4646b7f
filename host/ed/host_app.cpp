#include "ed/host_app.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "db/db_proxy.h"
#include "dxf/dxf_common.h"
#include "dxf/dxf_file.h"
#include "lisp/resbuf_bridge.h"

namespace qs {

void installEditorBuiltins(lisp::Runtime& rt);
void installProjectDatabaseBuiltins(lisp::Runtime& rt);
void installDatabaseBuiltins(lisp::Runtime& rt);
void installViewBuiltins(lisp::Runtime& rt);
void installCommandBuiltins(lisp::Runtime& rt);
void installInputBuiltins(lisp::Runtime& rt);
void installDialogBuiltins(lisp::Runtime& rt);
void installBlockBuiltins(lisp::Runtime& rt);
void installDrawingInsertBuiltins(lisp::Runtime& rt);

namespace {
// Ties the class-owner mark and the current module to a scope, so a throw from
// a plug-in never leaves the host believing the plug-in is still running.
class ModuleScope {
 public:
  ModuleScope(rx::LoadedModule*& slot, rx::LoadedModule* m) : slot_(slot), previous_(slot) {
    slot_ = m;
    rx::setClassOwner(m);
  }
  ~ModuleScope() {
    slot_ = previous_;
    rx::setClassOwner(previous_);
  }
  ModuleScope(const ModuleScope&) = delete;
  ModuleScope& operator=(const ModuleScope&) = delete;

 private:
  rx::LoadedModule*& slot_;
  rx::LoadedModule* previous_;
};
}  // namespace

HostApp& HostApp::instance() {
  // Built in two steps so the installers below may reach the host record
  // through instance() while they register. Lives until the process ends.
  static HostApp* app = nullptr;
  if (app == nullptr) {
    app = new HostApp();
    app->installBuiltins();
  }
  return *app;
}

void HostApp::installBuiltins() {
  // Every class of drawing files is in the class dictionary from the start,
  // so LISP can make entities by their type names before any file is read.
  dxf::registerFileClasses();
  installEditorBuiltins(*runtime_);
  installProjectDatabaseBuiltins(*runtime_);
  installDatabaseBuiltins(*runtime_);
  installCommandBuiltins(*runtime_);
  installInputBuiltins(*runtime_);
  installDialogBuiltins(*runtime_);
  installBlockBuiltins(*runtime_);
  installDrawingInsertBuiltins(*runtime_);
  installViewBuiltins(*runtime_);
}

HostApp::HostApp()
    : runtime_(std::make_unique<lisp::Runtime>()),
      editor_(std::make_unique<AcEditor>()),
      docs_(std::make_unique<AcApDocManager>()) {
  acrxSysRegistry()->atPut("AcEditor", editor_.get());
  runtime_->print = [this](std::string_view text) { print(text); };
  runtime_->callExternal = [this](lisp::Namespace& ns, const lisp::External& fn, const std::vector<lisp::Value>& args) {
    return callExternal(ns, fn, args);
  };
  runtime_->getvar = [this](std::string_view name) { return sysvars_.get(name); };
  installSysVars();
  readDrawing = [](AcDbDatabase& db, const std::string& path) -> std::string {
    std::string error;
    if (db.readDwgFile(path.c_str(), &error) == Acad::eOk) return {};
    return error.empty() ? "cannot read \"" + path + "\"" : error;
  };
  writeDrawing = [](AcDbDatabase& db, const std::string& path) -> std::string {
    std::string error;
    if (db.saveAs(path.c_str(), &error) == Acad::eOk) return {};
    return error.empty() ? "cannot write \"" + path + "\"" : error;
  };
}

void HostApp::print(std::string_view text) {
  if (!text.empty()) atLineStart_ = text.back() == '\n';
  if (output_) {
    output_(text);
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
}

bool HostApp::printsToTerminal() const { return !output_ && isatty(STDOUT_FILENO) != 0; }

void HostApp::setOutput(std::function<void(std::string_view)> sink) { output_ = std::move(sink); }

void HostApp::installSysVars() {
  using lisp::makeInt;
  using lisp::makeReal;
  using lisp::makeString;
  sysvars_.define("LUNITS", makeInt(2));
  sysvars_.define("LUPREC", makeInt(4));
  sysvars_.define("AUNITS", makeInt(0));
  sysvars_.define("AUPREC", makeInt(0));
  sysvars_.define("DIMZIN", makeInt(0));
  sysvars_.define("UNITMODE", makeInt(0));
  sysvars_.define("CMDECHO", makeInt(1));
  sysvars_.define("OSMODE", makeInt(0));
  sysvars_.define("ORTHOMODE", makeInt(0));
  sysvars_.define("FILEDIA", makeInt(0));
  // 1: saves add plain copies of plug-in objects for programs that ignore
  // proxies (qscad drops them again on opening).
  sysvars_.defineAccessor(
      "PLAINCOPIES", []() -> lisp::Value { return lisp::makeInt(dxf::savePlainCopies() ? 1 : 0); },
      [](const lisp::Value& v) -> std::string {
        if (!lisp::is(v, lisp::Kind::Int)) return "bad value type";
        const double n = lisp::toDouble(v);
        if (n != 0.0 && n != 1.0) return "value out of range";
        dxf::savePlainCopies() = n != 0.0;
        return {};
      });
  sysvars_.define("ACADVER", makeString("24.0 qscad"), true);
  sysvars_.define("PRODUCT", makeString("qscad"), true);
  // Milliseconds since the host started: timers in LISP subtract two readings.
  sysvars_.defineAccessor("MILLISECS", []() -> lisp::Value {
    static const auto start = std::chrono::steady_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return lisp::makeInt(static_cast<std::int32_t>(ms.count()));
  });
  // Drawing settings live in the current drawing's header.
  const auto realSetting = [this](const char* name, double (AcDbDatabase::*get)() const,
                                  Acad::ErrorStatus (AcDbDatabase::*set)(double)) {
    sysvars_.defineAccessor(
        name,
        [this, get]() -> lisp::Value {
          AcApDocument* d = docs_->curDocument();
          return d ? lisp::makeReal((d->database()->*get)()) : nullptr;
        },
        [this, set](const lisp::Value& v) -> std::string {
          AcApDocument* d = docs_->curDocument();
          if (d == nullptr) return "no drawing is open";
          if (!lisp::isNumber(v)) return "bad value type";
          if ((d->database()->*set)(lisp::toDouble(v)) != Acad::eOk) return "value out of range";
          return {};
        });
  };
  realSetting("DIMSCALE", &AcDbDatabase::dimscale, &AcDbDatabase::setDimscale);
  realSetting("LTSCALE", &AcDbDatabase::ltscale, &AcDbDatabase::setLtscale);
  realSetting("TEXTSIZE", &AcDbDatabase::textsize, &AcDbDatabase::setTextsize);
  sysvars_.defineAccessor(
      "INSUNITS",
      [this]() -> lisp::Value {
        AcApDocument* d = docs_->curDocument();
        return d ? lisp::makeInt(d->database()->insunits()) : nullptr;
      },
      [this](const lisp::Value& v) -> std::string {
        AcApDocument* d = docs_->curDocument();
        if (d == nullptr) return "no drawing is open";
        if (!lisp::is(v, lisp::Kind::Int)) return "bad value type";
        return d->database()->setInsunits(lisp::as<lisp::Int>(v).value) == Acad::eOk ? std::string()
                                                                                      : "value out of range";
      });
  sysvars_.defineAccessor("DWGNAME", [this]() -> lisp::Value {
    AcApDocument* d = docs_->curDocument();
    return d ? makeString(d->docTitle()) : nullptr;
  });
  sysvars_.defineAccessor("DWGPREFIX", [this]() -> lisp::Value {
    AcApDocument* d = docs_->curDocument();
    if (d == nullptr) return nullptr;
    std::string folder = std::filesystem::path(d->fileName()).parent_path().string();
    return makeString(folder + "/");
  });
  // The automatic-save file of the current drawing; a plug-in compares a
  // saved name with it to tell an automatic save from the user's save.
  sysvars_.defineAccessor("SAVEFILE", [this]() -> lisp::Value {
    AcApDocument* d = docs_->curDocument();
    if (d == nullptr) return makeString("");
    auto dir = std::filesystem::temp_directory_path() / "qscad-autosave";
    auto stem = std::filesystem::path(d->fileName()).stem().string();
    return makeString((dir / (stem + ".sv$")).string());
  });
}

// --- modules -------------------------------------------------------------------

rx::LoadedModule* HostApp::findModule(const void* appId) const {
  for (const auto& m : modules_) {
    if (m.get() == appId) return m.get();
  }
  return nullptr;
}

std::vector<std::string> HostApp::loadedModules() const {
  std::vector<std::string> names;
  for (const auto& m : modules_) names.push_back(m->name());
  return names;
}

AcRx::AppRetCode HostApp::sendMessage(rx::LoadedModule& m, AcRx::AppMsgCode msg, AcApDocument* doc) {
  AcApDocument* previous = docs_->setWorkingDocument(doc);
  ModuleScope scope(currentModule_, &m);
  AcRx::AppRetCode rc = AcRx::kRetError;
  try {
    rc = m.send(msg);
  } catch (const std::exception& e) {
    print(std::string("\nModule ") + m.name() + " failed: " + e.what() + "\n");
  } catch (...) {
    print(std::string("\nModule ") + m.name() + " failed with an unknown exception\n");
  }
  docs_->setWorkingDocument(previous);
  return rc;
}

bool HostApp::loadModule(const std::string& path, std::string& error) {
  std::error_code ec;
  const std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
  for (const auto& m : modules_) {
    if (m->path() == full) return true;  // loading twice is harmless
  }
  auto loaded = rx::LoadedModule::open(path, error);
  if (!loaded) return false;
  rx::LoadedModule* m = loaded.get();
  modules_.push_back(std::move(loaded));
  AcRx::AppRetCode rc;
  if (OdRxModule* obj = m->moduleObject()) {
    initialising_ = m;
    initResult_ = AcRx::kRetError;
    initCalled_ = false;
    {
      ModuleScope scope(currentModule_, m);
      obj->initApp();
    }
    initialising_ = nullptr;
    rc = initCalled_ ? initResult_ : sendMessage(*m, AcRx::kInitAppMsg, docs_->mdiActiveDocument());
  } else {
    rc = sendMessage(*m, AcRx::kInitAppMsg, docs_->mdiActiveDocument());
  }
  if (rc != AcRx::kRetOK) {
    error = "cannot load module \"" + path + "\": its initialisation failed";
    removeDefinitionsOf(m);
    eraseHandlers(m);
    modules_.pop_back();
    return false;
  }
  // Drawings read before the module came keep its objects as proxies; now
  // that the classes are here they come back to life, so that a save writes
  // live objects rather than freezing them as proxies.
  for (AcApDocument* doc : docs_->documents()) {
    std::vector<std::string> problems;
    db::reviveProxies(*doc->database(), &problems);
    for (const std::string& p : problems) print("\nObject " + p + "; it stays a proxy.\n");
  }
  for (AcApDocument* doc : docs_->documents()) sendMessage(*m, AcRx::kLoadDwgMsg, doc);
  return true;
}

int HostApp::moduleInitCallback(const char* modulePath) {
  if (initialising_ == nullptr || modulePath == nullptr) return 0;
  initCalled_ = true;
  initResult_ = sendMessage(*initialising_, AcRx::kInitAppMsg, docs_->mdiActiveDocument());
  return initResult_ == AcRx::kRetOK ? 1 : 0;
}

int HostApp::moduleUninitCallback(const char* modulePath) {
  if (unloading_ == nullptr || modulePath == nullptr) return 0;
  uninitCalled_ = true;
  sendMessage(*unloading_, AcRx::kUnloadAppMsg, docs_->mdiActiveDocument());
  return 1;
}

bool HostApp::unloadModule(const std::string& nameOrPath, std::string& error) {
  std::error_code ec;
  const std::string full = std::filesystem::absolute(nameOrPath, ec).lexically_normal().string();
  auto it = std::find_if(modules_.begin(), modules_.end(),
                         [&](const auto& m) { return m->name() == nameOrPath || m->path() == full; });
  if (it == modules_.end()) {
    error = "module \"" + nameOrPath + "\" is not loaded";
    return false;
  }
  rx::LoadedModule* m = it->get();
  for (AcApDocument* doc : docs_->documents()) sendMessage(*m, AcRx::kUnloadDwgMsg, doc);
  if (OdRxModule* obj = m->moduleObject()) {
    unloading_ = m;
    uninitCalled_ = false;
    {
      ModuleScope scope(currentModule_, m);
      obj->uninitApp();
    }
    unloading_ = nullptr;
    if (!uninitCalled_) sendMessage(*m, AcRx::kUnloadAppMsg, docs_->mdiActiveDocument());
  } else {
    sendMessage(*m, AcRx::kUnloadAppMsg, docs_->mdiActiveDocument());
  }
  // Whatever the module left defined must not outlive its code.
  removeDefinitionsOf(m);
  eraseHandlers(m);
  modules_.erase(std::find_if(modules_.begin(), modules_.end(), [&](const auto& p) { return p.get() == m; }));
  return true;
}

void HostApp::documentLoaded(AcApDocument* doc) {
  for (const auto& m : modules_) sendMessage(*m, AcRx::kLoadDwgMsg, doc);
  for (const std::string& file : autoLoads_) loadLispFile(*doc, file);
}

bool HostApp::loadLispFile(AcApDocument& doc, const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    print("\nCannot read \"" + path + "\"\n");
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  AcApDocument::BusyScope busy(doc);
  return doc.lispNamespace().evalTopLevel(text.str(), path);
}

void HostApp::documentUnloading(AcApDocument* doc) {
  for (const auto& m : modules_) sendMessage(*m, AcRx::kUnloadDwgMsg, doc);
  // Plug-in functions that the module did not remove die with the namespace.
  std::erase_if(definitions_, [&](const Definition& d) { return d.ns == &doc->lispNamespace(); });
  std::erase_if(handlers_, [&](const auto& entry) { return entry.first.second == &doc->lispNamespace(); });
}

bool HostApp::evalInDocument(AcApDocument& doc, std::string_view source, std::string_view origin,
                             lisp::Value* result) {
  bool ok;
  {
    AcApDocument::BusyScope busy(doc);
    ok = doc.lispNamespace().evalTopLevel(source, origin, result);
  }
  docs_->freeRetired();
  return ok;
}

void HostApp::addAutoLoad(const std::string& path) {
  autoLoads_.push_back(path);
  for (AcApDocument* doc : docs_->documents()) loadLispFile(*doc, path);
}

void HostApp::shutdown() {
  docs_->closeAll();
  while (!modules_.empty()) {
    std::string error;
    unloadModule(modules_.back()->path(), error);
  }
  definitions_.clear();
  handlers_.clear();
}

// --- LISP functions of plug-ins -----------------------------------------------

lisp::Namespace* HostApp::currentNamespace() {
  if (Call* c = currentCall()) return c->ns;
  AcApDocument* d = docs_->curDocument();
  return d ? &d->lispNamespace() : nullptr;
}

int HostApp::defun(const char* name, short code) {
  AcApDocument* doc = docs_->curDocument();
  if (name == nullptr || *name == '\0' || doc == nullptr || currentModule_ == nullptr) return RTERROR;
  lisp::Namespace& ns = doc->lispNamespace();
  const lisp::Symbol* sym = runtime_->symbol(name);
  ns.set(sym, std::make_shared<lisp::External>(sym->name, currentModule_, code));
  std::erase_if(definitions_, [&](const Definition& d) { return d.ns == &ns && d.symbol == sym; });
  definitions_.push_back({&ns, sym, currentModule_, code});
  return RTNORM;
}

int HostApp::undef(const char* name, short code) {
  AcApDocument* doc = docs_->curDocument();
  if (name == nullptr || doc == nullptr || currentModule_ == nullptr) return RTERROR;
  lisp::Namespace& ns = doc->lispNamespace();
  const lisp::Symbol* sym = runtime_->symbol(name);
  auto it = std::find_if(definitions_.begin(), definitions_.end(), [&](const Definition& d) {
    return d.ns == &ns && d.symbol == sym && d.module == currentModule_ && d.code == code;
  });
  if (it == definitions_.end()) return RTERROR;
  definitions_.erase(it);
  ns.unbind(sym);
  return RTNORM;
}

int HostApp::regFunc(AcedRegFunc handler, int code) {
  if (currentModule_ == nullptr) return RTERROR;
  lisp::Namespace* ns = currentNamespace();
  if (ns == nullptr) return RTERROR;
  auto& table = handlers_[{currentModule_, ns}];
  if (handler == nullptr) {
    table.erase(code);
  } else {
    table[code] = handler;
  }
  return RTNORM;
}

void HostApp::eraseHandlers(const rx::LoadedModule* m) {
  std::erase_if(handlers_, [&](const auto& entry) { return entry.first.first == m; });
}

void HostApp::removeDefinitionsOf(const rx::LoadedModule* m) {
  for (const Definition& d : definitions_) {
    if (d.module == m) {
      lisp::Value v = d.ns->get(d.symbol);
      if (lisp::is(v, lisp::Kind::External) && lisp::as<lisp::External>(v).app == m) d.ns->unbind(d.symbol);
    }
  }
  std::erase_if(definitions_, [&](const Definition& d) { return d.module == m; });
}

lisp::Value HostApp::runAsCall(const std::vector<lisp::Value>& args, const std::function<int()>& body, int* status) {
  Call call;
  call.ns = currentNamespace();
  call.args = &args;
  calls_.push_back(&call);
  struct Pop {
    std::vector<Call*>& calls;
    ~Pop() { calls.pop_back(); }
  } pop{calls_};
  const int rc = body();
  if (status != nullptr) *status = rc;
  return call.result;
}

lisp::Value HostApp::callExternal(lisp::Namespace& ns, const lisp::External& fn, const std::vector<lisp::Value>& args) {
  rx::LoadedModule* m = findModule(fn.app);
  if (m == nullptr) throw lisp::LispError("no function definition: " + fn.name);
  AcedRegFunc handler = nullptr;
  if (auto t = handlers_.find({m, &ns}); t != handlers_.end()) {
    if (auto h = t->second.find(fn.code); h != t->second.end()) handler = h->second;
  }
  Call call;
  call.module = m;
  call.code = fn.code;
  call.ns = &ns;
  call.args = &args;
  calls_.push_back(&call);
  struct Pop {
    std::vector<Call*>& calls;
    ~Pop() { calls.pop_back(); }
  } pop{calls_};
  ModuleScope scope(currentModule_, m);
  int rc;
  try {
    // A function defined without a handler is served by the module's entry
    // point, which asks for the function code.
    rc = handler ? handler() : static_cast<int>(m->send(AcRx::kInvkSubrMsg));
  } catch (const lisp::LispError&) {
    throw;
  } catch (const std::exception& e) {
    throw lisp::LispError(fn.name + ": " + e.what());
  } catch (...) {
    throw lisp::LispError(fn.name + ": exception in function");
  }
  if (rc == RSERR) throw lisp::LispError(fn.name + ": function failed");
  return call.result;
}

}  // namespace qs

extern "C" {

int onLoadArxApp(const char* modulePath) { return qs::HostApp::instance().moduleInitCallback(modulePath); }
int onUnloadArxApp(const char* modulePath) { return qs::HostApp::instance().moduleUninitCallback(modulePath); }

bool acrxUnlockApplication(void* appId) {
  auto* m = qs::HostApp::instance().findModule(appId);
  if (m == nullptr) return false;
  m->unlocked = true;
  return true;
}

bool acrxRegisterAppMDIAware(void* appId) {
  auto* m = qs::HostApp::instance().findModule(appId);
  if (m == nullptr) return false;
  m->mdiAware = true;
  return true;
}

bool acrxApplicationIsMDIAware(void* appId) {
  auto* m = qs::HostApp::instance().findModule(appId);
  return m != nullptr && m->mdiAware;
}

}  // extern "C"
