// LISP builtins of the editor: system variables, plug-in modules and drawings.
#include <string>

#include "lisp/builtin_args.h"
#include "ed/host_app.h"
#include "gi/render.h"

namespace qs {

namespace {

using lisp::Call;
using lisp::LispError;
using lisp::Value;



AcApDocument* documentArg(Call& c, size_t i) {
  HostApp& host = HostApp::instance();
  if (i >= c.args.size()) {
    AcApDocument* d = host.documents().mdiActiveDocument();
    if (d == nullptr) throw LispError("no drawing is open");
    return d;
  }
  const std::string& path = lisp::argStr(c, i);
  for (AcApDocument* d : host.documents().documents()) {
    if (d->fileName() == path || d->docTitle() == path) return d;
  }
  throw LispError("no open drawing \"" + path + "\"");
}

}  // namespace

void installEditorBuiltins(lisp::Runtime& rt) {
  rt.defineBuiltin("getvar", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 1);
    return HostApp::instance().sysvars().get(lisp::argStr(c, 0));
  });
  rt.defineBuiltin("setvar", [](Call& c) -> Value {
    lisp::checkArity(c, 2, 2);
    const std::string& name = lisp::argStr(c, 0);
    std::string why = HostApp::instance().sysvars().set(name, c.args[1]);
    if (!why.empty()) {
      throw LispError("variable setting rejected: \"" + name + "\" " + lisp::toPrin1(c.args[1]) + " (" + why + ")");
    }
    return HostApp::instance().sysvars().get(name);
  });

  // (terminal-output-p): T when printed text goes to a terminal, where a
  // progress bar redrawn in place makes sense.
  rt.defineBuiltin("terminal-output-p", [](Call& c) -> Value {
    lisp::checkArity(c, 0, 0);
    return HostApp::instance().printsToTerminal() ? c.runtime.t() : Value();
  });

  // (arxload "file" [onfailure]) loads a plug-in module into the host.
  rt.defineBuiltin("arxload", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 2);
    const std::string& path = lisp::argStr(c, 0);
    std::string error;
    if (HostApp::instance().loadModule(path, error)) return c.args[0];
    if (c.args.size() == 2) return c.args[1];
    throw LispError(error);
  });
  rt.defineBuiltin("arxunload", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 2);
    const std::string& name = lisp::argStr(c, 0);
    std::string error;
    if (HostApp::instance().unloadModule(name, error)) return c.args[0];
    if (c.args.size() == 2) return c.args[1];
    throw LispError(error);
  });
  rt.defineBuiltin("arx", [](Call& c) -> Value {
    lisp::checkArity(c, 0, 0);
    std::vector<Value> names;
    for (const std::string& n : HostApp::instance().loadedModules()) names.push_back(lisp::makeString(n));
    return lisp::listFromVector(names);
  });

  // Drawings. Paths are kept absolute; a drawing is named by its path or its
  // file name.
  rt.defineBuiltin("dwg-open", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 1);
    std::string error;
    AcApDocument* d = HostApp::instance().documents().openDocument(lisp::argStr(c, 0), error);
    if (d == nullptr) throw LispError(error);
    return lisp::makeString(d->fileName());
  });
  rt.defineBuiltin("dwg-activate", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 1);
    AcApDocument* d = documentArg(c, 0);
    HostApp::instance().documents().activateDocument(d);
    return lisp::makeString(d->fileName());
  });
  rt.defineBuiltin("dwg-save", [](Call& c) -> Value {
    lisp::checkArity(c, 0, 0);
    AcApDocument* d = documentArg(c, 0);
    std::string error;
    const std::string path = d->fileName();
    if (!HostApp::instance().documents().saveDocumentAs(d, path, error)) throw LispError(error);
    return lisp::makeString(d->fileName());
  });
  rt.defineBuiltin("dwg-saveas", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 1);
    AcApDocument* d = documentArg(c, 1);
    std::string error;
    if (!HostApp::instance().documents().saveDocumentAs(d, lisp::argStr(c, 0), error)) throw LispError(error);
    return lisp::makeString(d->fileName());
  });
  rt.defineBuiltin("dwg-close", [](Call& c) -> Value {
    lisp::checkArity(c, 0, 1);
    HostApp::instance().documents().closeDocument(documentArg(c, 0));
    return c.runtime.t();
  });
  // (dwg-eval "drawing" 'form) evaluates a form in another drawing's own
  // LISP namespace, with that drawing as the one being worked on.
  rt.defineBuiltin("dwg-eval", [](Call& c) -> Value {
    lisp::checkArity(c, 2, 2);
    AcApDocument* d = documentArg(c, 0);
    AcApDocManager& docs = HostApp::instance().documents();
    AcApDocument* previous = docs.setWorkingDocument(d);
    struct Restore {
      AcApDocManager& docs;
      AcApDocument* previous;
      ~Restore() { docs.setWorkingDocument(previous); }
    } restore{docs, previous};
    AcApDocument::BusyScope busy(*d);
    return d->lispNamespace().eval(c.args[1]);
  });
  // (dwg-render "out.png" ["drawing"]) draws model space to an SVG, PNG or
  // PDF file (by its extension): the view ZOOM and PAN set, else all of it;
  // returns the path.
  rt.defineBuiltin("dwg-render", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 2);
    AcApDocument* d = documentArg(c, 1);
    qs::gi::RenderOptions options;
    if (const auto& v = d->view()) options.window = qs::gi::Box{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
    const std::string error = qs::gi::renderModelSpace(*d->database(), lisp::argStr(c, 0), options);
    if (!error.empty()) throw LispError(error);
    return c.args[0];
  });
  rt.defineBuiltin("dwg-list", [](Call& c) -> Value {
    lisp::checkArity(c, 0, 0);
    std::vector<Value> paths;
    for (AcApDocument* d : HostApp::instance().documents().documents()) paths.push_back(lisp::makeString(d->fileName()));
    return lisp::listFromVector(paths);
  });
  rt.defineBuiltin("dwg-active", [](Call& c) -> Value {
    lisp::checkArity(c, 0, 0);
    AcApDocument* d = HostApp::instance().documents().mdiActiveDocument();
    return d ? lisp::makeString(d->fileName()) : nullptr;
  });
}

}  // namespace qs
