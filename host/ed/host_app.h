// The host application record: the one place that holds process-wide host
// state — the LISP runtime, the documents, the editor, the system variables,
// the loaded plug-in modules and where command-line output goes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ed/document.h"
#include "ed/sysvars.h"
#include "lisp/ads.h"
#include "lisp/runtime.h"
#include "rx/rx_module.h"

namespace qs {

class HostApp {
 public:
  static HostApp& instance();

  lisp::Runtime& lisp() { return *runtime_; }
  AcApDocManager& documents() { return *docs_; }
  AcEditor& editor() { return *editor_; }
  SysVars& sysvars() { return sysvars_; }

  // Command-line output: standard output unless redirected (tests capture it).
  void print(std::string_view text);
  void setOutput(std::function<void(std::string_view)> sink);
  // True when the last text printed ended a line (or nothing was printed).
  bool atLineStart() const { return atLineStart_; }
  // Whether printed text goes straight to a terminal (no sink set and the
  // standard output is one).
  bool printsToTerminal() const;
  // QUIT asked the session to end: the command line reads no more.
  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // --- plug-in modules -----------------------------------------------------
  // Loads a module file: init message once, then the load-drawing message
  // for every open drawing. False with the reason in error on failure.
  bool loadModule(const std::string& path, std::string& error);
  // Unloads by file name or path: unload-drawing for every open drawing, then
  // the unload message.
  bool unloadModule(const std::string& nameOrPath, std::string& error);
  std::vector<std::string> loadedModules() const;
  rx::LoadedModule* findModule(const void* appId) const;
  // The module whose entry point or LISP function handler is running now.
  rx::LoadedModule* currentModule() const { return currentModule_; }
  // Sends a message to one module with the given document as the current one.
  AcRx::AppRetCode sendMessage(rx::LoadedModule& m, AcRx::AppMsgCode msg, AcApDocument* doc);
  // Called by the document manager around a document's creation and close.
  void documentLoaded(AcApDocument* doc);
  void documentUnloading(AcApDocument* doc);

  // Evaluates LISP source in a document as the command line does: an error
  // is printed and abandons this evaluation only. False on error.
  bool evalInDocument(AcApDocument& doc, std::string_view source, std::string_view origin,
                      lisp::Value* result = nullptr);

  // LISP files loaded into every drawing after the modules' load-drawing
  // message (for example a plug-in's companion LISP files).
  void addAutoLoad(const std::string& path);
  bool loadLispFile(AcApDocument& doc, const std::string& path);

  // --- LISP functions defined by plug-ins ----------------------------------
  int defun(const char* name, short code);
  int undef(const char* name, short code);
  int regFunc(AcedRegFunc handler, int code);

  // The call a plug-in function handler is serving: its arguments and the
  // result it sets. Nested when a handler calls back into LISP.
  struct Call {
    rx::LoadedModule* module = nullptr;
    int code = 0;
    lisp::Namespace* ns = nullptr;
    const std::vector<lisp::Value>* args = nullptr;
    lisp::Value result;
  };
  Call* currentCall() { return calls_.empty() ? nullptr : calls_.back(); }
  // Runs code as if it were a plug-in function called from LISP with these
  // arguments in the current document: its acedGetArgs/acedRet... calls
  // work, and what it returned to LISP is the result. For hosts and tests.
  lisp::Value runAsCall(const std::vector<lisp::Value>& args, const std::function<int()>& body, int* status = nullptr);
  // The namespace LISP calls from plug-ins evaluate in.
  lisp::Namespace* currentNamespace();

  // --- drawing files ---------------------------------------------------------
  // The drawing layer installs how a database is read from and written to a
  // file. Error text on failure, empty on success.
  std::function<std::string(AcDbDatabase&, const std::string& path)> readDrawing;
  std::function<std::string(AcDbDatabase&, const std::string& path)> writeDrawing;

  // Closes every document and unloads every module: the end of a session.
  void shutdown();

  // A module object hands control back through these during its initApp and
  // uninitApp.
  int moduleInitCallback(const char* modulePath);
  int moduleUninitCallback(const char* modulePath);

 private:
  HostApp();
  lisp::Value callExternal(lisp::Namespace& ns, const lisp::External& fn, const std::vector<lisp::Value>& args);
  void removeDefinitionsOf(const rx::LoadedModule* m);
  void installSysVars();
  void installBuiltins();

  std::unique_ptr<lisp::Runtime> runtime_;
  std::unique_ptr<AcEditor> editor_;
  std::unique_ptr<AcApDocManager> docs_;
  SysVars sysvars_;
  std::function<void(std::string_view)> output_;
  bool atLineStart_ = true;
  bool quitRequested_ = false;
  std::vector<std::unique_ptr<rx::LoadedModule>> modules_;
  rx::LoadedModule* currentModule_ = nullptr;
  rx::LoadedModule* initialising_ = nullptr;
  rx::LoadedModule* unloading_ = nullptr;
  bool initCalled_ = false;
  bool uninitCalled_ = false;
  AcRx::AppRetCode initResult_ = AcRx::kRetError;
  std::vector<std::string> autoLoads_;
  std::vector<Call*> calls_;

  struct Definition {
    lisp::Namespace* ns;
    const lisp::Symbol* symbol;
    const rx::LoadedModule* module;
    int code;
  };
  std::vector<Definition> definitions_;
  // Handlers are registered in the drawing being worked on, like the
  // functions themselves, so a module that unregisters them when one drawing
  // closes leaves the other drawings' functions working.
  using HandlerKey = std::pair<const rx::LoadedModule*, const lisp::Namespace*>;
  std::map<HandlerKey, std::map<int, AcedRegFunc>> handlers_;
  void eraseHandlers(const rx::LoadedModule* m);
};

}  // namespace qs
