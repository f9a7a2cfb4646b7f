// LISP builtins of the editor: system variables, plug-in modules and drawings.
#include <string>

#include "ed/host_app.h"
#include "gi/render.h"

namespace qs {

namespace {

using lisp::Call;
using lisp::LispError;
using lisp::Value;

const std::string& stringArg(Call& c, size_t i) {
  if (i >= c.args.size()) throw LispError("too few arguments");
  if (!lisp::is(c.args[i], lisp::Kind::String)) {
    throw LispError("bad argument type: stringp " + lisp::toPrin1(c.args[i]));
  }
  return lisp::as<lisp::String>(c.args[i]).value;
}

void argCount(Call& c, size_t min, size_t max) {
  if (c.args.size() < min) throw LispError("too few arguments");
  if (c.args.size() > max) throw LispError("too many arguments");
}

AcApDocument* documentArg(Call& c, size_t i) {
  HostApp& host = HostApp::instance();
  if (i >= c.args.size()) {
    AcApDocument* d = host.documents().mdiActiveDocument();
    if (d == nullptr) throw LispError("no drawing is open");
    return d;
  }
  const std::string& path = stringArg(c, i);
  for (AcApDocument* d : host.documents().documents()) {
    if (d->fileName() == path || d->docTitle() == path) return d;
  }
  throw LispError("no open drawing \"" + path + "\"");
}

}  // namespace

void installEditorBuiltins(lisp::Runtime& rt) {
  rt.defineBuiltin("getvar", [](Call& c) -> Value {
    argCount(c, 1, 1);
    return HostApp::instance().sysvars().get(stringArg(c, 0));
  });
  rt.defineBuiltin("setvar", [](Call& c) -> Value {
    argCount(c, 2, 2);
    const std::string& name = stringArg(c, 0);
    std::string why = HostApp::instance().sysvars().set(name, c.args[1]);
    if (!why.empty()) {
      throw LispError("variable setting rejected: \"" + name + "\" " + lisp::toPrin1(c.args[1]) + " (" + why + ")");
    }
    return HostApp::instance().sysvars().get(name);
  });

  // (arxload "file" [onfailure]) loads a plug-in module into the host.
  rt.defineBuiltin("arxload", [](Call& c) -> Value {
    argCount(c, 1, 2);
    const std::string& path = stringArg(c, 0);
    std::string error;
    if (HostApp::instance().loadModule(path, error)) return c.args[0];
    if (c.args.size() == 2) return c.args[1];
    throw LispError(error);
  });
  rt.defineBuiltin("arxunload", [](Call& c) -> Value {
    argCount(c, 1, 2);
    const std::string& name = stringArg(c, 0);
    std::string error;
    if (HostApp::instance().unloadModule(name, error)) return c.args[0];
    if (c.args.size() == 2) return c.args[1];
    throw LispError(error);
  });
  rt.defineBuiltin("arx", [](Call& c) -> Value {
    argCount(c, 0, 0);
    std::vector<Value> names;
    for (const std::string& n : HostApp::instance().loadedModules()) names.push_back(lisp::makeString(n));
    return lisp::listFromVector(names);
  });

  // Drawings. Paths are kept absolute; a drawing is named by its path or its
  // file name.
  rt.defineBuiltin("dwg-open", [](Call& c) -> Value {
    argCount(c, 1, 1);
    std::string error;
    AcApDocument* d = HostApp::instance().documents().openDocument(stringArg(c, 0), error);
    if (d == nullptr) throw LispError(error);
    return lisp::makeString(d->fileName());
  });
  rt.defineBuiltin("dwg-activate", [](Call& c) -> Value {
    argCount(c, 1, 1);
    AcApDocument* d = documentArg(c, 0);
    HostApp::instance().documents().activateDocument(d);
    return lisp::makeString(d->fileName());
  });
  rt.defineBuiltin("dwg-save", [](Call& c) -> Value {
    argCount(c, 0, 0);
    AcApDocument* d = documentArg(c, 0);
    std::string error;
    const std::string path = d->fileName();
    if (!HostApp::instance().documents().saveDocumentAs(d, path, error)) throw LispError(error);
    return lisp::makeString(d->fileName());
  });
  rt.defineBuiltin("dwg-saveas", [](Call& c) -> Value {
    argCount(c, 1, 1);
    AcApDocument* d = documentArg(c, 1);
    std::string error;
    if (!HostApp::instance().documents().saveDocumentAs(d, stringArg(c, 0), error)) throw LispError(error);
    return lisp::makeString(d->fileName());
  });
  rt.defineBuiltin("dwg-close", [](Call& c) -> Value {
    argCount(c, 0, 1);
    HostApp::instance().documents().closeDocument(documentArg(c, 0));
    return c.runtime.t();
  });
  // (dwg-eval "drawing" 'form) evaluates a form in another drawing's own
  // LISP namespace, with that drawing as the one being worked on.
  rt.defineBuiltin("dwg-eval", [](Call& c) -> Value {
    argCount(c, 2, 2);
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
  // PDF file (by its extension); returns the path.
  rt.defineBuiltin("dwg-render", [](Call& c) -> Value {
    argCount(c, 1, 2);
    AcApDocument* d = documentArg(c, 1);
    const std::string error = qs::gi::renderModelSpace(*d->database(), stringArg(c, 0));
    if (!error.empty()) throw LispError(error);
    return c.args[0];
  });
  rt.defineBuiltin("dwg-list", [](Call& c) -> Value {
    argCount(c, 0, 0);
    std::vector<Value> paths;
    for (AcApDocument* d : HostApp::instance().documents().documents()) paths.push_back(lisp::makeString(d->fileName()));
    return lisp::listFromVector(paths);
  });
  rt.defineBuiltin("dwg-active", [](Call& c) -> Value {
    argCount(c, 0, 0);
    AcApDocument* d = HostApp::instance().documents().mdiActiveDocument();
    return d ? lisp::makeString(d->fileName()) : nullptr;
  });
}

}  // namespace qs
