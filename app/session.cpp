#include "session.h"

#include <algorithm>
#include <iostream>

#include "db/db_database.h"
#include "ed/host_app.h"
#include "ed/input.h"

namespace fs = std::filesystem;

namespace qs::app {

fs::path executableDir() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : self.parent_path();
}

bool parse(int argc, char** argv, Options& o, std::string& error) {
  if (argc < 2) {
    error = "no command given";
    return false;
  }
  o.command = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::vector<std::string>& into) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      into.push_back(argv[++i]);
      return true;
    };
    if (a == "--module") {
      if (!value(o.modules)) return false;
    } else if (a == "--lisp") {
      if (!value(o.lispFiles)) return false;
    } else if (a == "--drawing" || a == "--new-drawing") {
      std::vector<std::string> path;
      if (!value(path)) return false;
      o.drawings.emplace_back(path.front(), a == "--new-drawing");
    } else if (a == "--input") {
      if (!value(o.inputs)) return false;
    } else if (a == "--name" && o.command == "new-project") {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      o.name = argv[++i];
    } else if (o.command == "render" &&
               (a == "--paper" || a == "--orientation" || a == "--scale" || a == "--margins" || a == "--window" ||
                a == "--view" || a == "--colors" || a == "--text" || a == "--dpi")) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      o.plot.emplace_back(a.substr(2), argv[++i]);
    } else if (a == "--keep-objects" && o.command == "export-plain") {
      o.keepObjects = true;
    } else if (a == "--no-module") {
      o.defaultModule = false;
    } else if (!a.empty() && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else if (o.command == "gui") {
      // The window opens every drawing named, the first one current.
      o.drawings.emplace_back(a, false);
    } else if (o.script.empty()) {
      o.script = a;
    } else if (o.output.empty() && (o.command == "render" || o.command == "export-plain")) {
      o.output = a;
    } else {
      error = "unexpected argument " + a;
      return false;
    }
  }
  return true;
}

std::vector<std::string> modulesToLoad(const Options& o) {
  std::vector<std::string> modules = o.modules;
  const fs::path electrical = executableDir() / "qs_duzuVir23i64.arx";
  std::error_code ec;
  if (o.defaultModule && o.modules.empty() && fs::exists(electrical, ec)) modules.push_back(electrical.string());
  return modules;
}

// Loads the modules, then opens the drawings; false (after printing why) when
// anything fails. Modules come first so that a drawing is read with their
// classes known: its objects come back live, and each module hears of each
// drawing as it does of drawings opened later.
bool startSession(const Options& o) {
  qs::HostApp& host = qs::HostApp::instance();
  std::error_code ec;
  for (const std::string& m : modulesToLoad(o)) {
    std::string error;
    if (!host.loadModule(m, error)) {
      std::cerr << "qscad: " << error << "\n";
      return false;
    }
    // A module's symbol drawings sit in "symbols" beside it.
    const fs::path symbols = fs::path(m).parent_path() / "symbols";
    if (fs::is_directory(symbols, ec)) acdbHostApplicationServices()->supportPath.push_back(symbols.string());
    // A module's companion LISP files sit in "companion" beside it.
    const fs::path companion = fs::path(m).parent_path() / "companion";
    if (fs::is_directory(companion, ec)) {
      std::vector<fs::path> files;
      for (const auto& e : fs::directory_iterator(companion, ec)) {
        if (e.path().extension() == ".lsp") files.push_back(e.path());
      }
      std::sort(files.begin(), files.end());
      for (const auto& f : files) host.addAutoLoad(f.string());
    }
  }
  for (const std::string& f : o.lispFiles) {
    if (!fs::exists(f, ec)) {
      std::cerr << "qscad: cannot read LISP file \"" << f << "\"\n";
      return false;
    }
    host.addAutoLoad(fs::absolute(f).string());
  }
  auto drawings = o.drawings;
  if (drawings.empty()) drawings.emplace_back((fs::current_path() / "Drawing1.dxf").string(), false);
  for (const auto& [path, isNew] : drawings) {
    // A mistyped name must not quietly become an empty drawing that a later
    // save writes beside the real one; and a new drawing must not be saved
    // over a file that is already there.
    const bool exists = fs::exists(path, ec);
    if (isNew && exists) {
      std::cerr << "qscad: \"" << path << "\" already exists; open it with --drawing\n";
      return false;
    }
    if (!isNew && !exists && !o.drawings.empty()) {
      std::cerr << "qscad: drawing \"" << path << "\" does not exist (use --new-drawing to start one)\n";
      return false;
    }
    std::string error;
    if (host.documents().openDocument(path, error) == nullptr) {
      std::cerr << "qscad: " << error << "\n";
      return false;
    }
  }
  // The first drawing named is the one the script works in.
  host.documents().activateDocument(host.documents().documents().front());
  for (const std::string& f : o.inputs) {
    std::string error;
    if (!qs::ed::inputSource().loadFile(f, error)) {
      std::cerr << "qscad: " << error << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace qs::app
