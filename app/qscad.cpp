// qscad: the host executable. Runs LISP scripts with drawings open and plug-in
// modules loaded, or reads LISP from the terminal like a CAD command line.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ed/host_app.h"

namespace fs = std::filesystem;

namespace {

const char* kUsage =
    "usage:\n"
    "  qscad run [options] SCRIPT.lsp   run a LISP script, exit non-zero on error\n"
    "  qscad repl [options]             read LISP and commands from the terminal\n"
    "  qscad --help                     this text\n"
    "options:\n"
    "  --module FILE     load a plug-in module (repeatable)\n"
    "  --no-module       do not load the electrical module found beside qscad\n"
    "  --lisp FILE       load a LISP file into every drawing (repeatable)\n"
    "  --drawing PATH    open a drawing, or start one saved under PATH (repeatable);\n"
    "                    without it a new drawing Drawing1.dxf in the current folder\n";

struct Options {
  std::string command;
  std::vector<std::string> modules;
  std::vector<std::string> lispFiles;
  std::vector<std::string> drawings;
  bool defaultModule = true;
  std::string script;
};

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
    } else if (a == "--drawing") {
      if (!value(o.drawings)) return false;
    } else if (a == "--no-module") {
      o.defaultModule = false;
    } else if (!a.empty() && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else if (o.script.empty()) {
      o.script = a;
    } else {
      error = "unexpected argument " + a;
      return false;
    }
  }
  return true;
}

// Opens the drawings and loads the modules; false (after printing why) when
// anything fails.
bool startSession(const Options& o) {
  qs::HostApp& host = qs::HostApp::instance();
  std::vector<std::string> drawings = o.drawings;
  if (drawings.empty()) drawings.push_back((fs::current_path() / "Drawing1.dxf").string());
  for (const std::string& path : drawings) {
    std::string error;
    if (host.documents().openDocument(path, error) == nullptr) {
      std::cerr << "qscad: " << error << "\n";
      return false;
    }
  }
  // The first drawing named is the one the script works in.
  host.documents().activateDocument(host.documents().documents().front());
  std::vector<std::string> modules = o.modules;
  const fs::path home = executableDir();
  const fs::path electrical = home / "qs_duzuVir23i64.arx";
  std::error_code ec;
  if (o.defaultModule && o.modules.empty() && fs::exists(electrical, ec)) modules.push_back(electrical.string());
  for (const std::string& m : modules) {
    std::string error;
    if (!host.loadModule(m, error)) {
      std::cerr << "qscad: " << error << "\n";
      return false;
    }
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
  return true;
}

int runScript(const Options& o) {
  if (o.script.empty()) {
    std::cerr << "qscad: run needs a script\n" << kUsage;
    return 2;
  }
  std::ifstream in(o.script);
  if (!in) {
    std::cerr << "qscad: cannot read script \"" << o.script << "\"\n";
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  qs::HostApp& host = qs::HostApp::instance();
  if (!startSession(o)) {
    host.shutdown();
    return 1;
  }
  bool ok = false;
  if (AcApDocument* doc = host.documents().mdiActiveDocument()) {
    ok = host.evalInDocument(*doc, text.str(), o.script);
  }
  host.print("\n");
  host.shutdown();
  return ok ? 0 : 1;
}

// Counts parentheses outside strings and comments, so a form typed over
// several lines is evaluated once it is complete.
int openParens(const std::string& text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == ';') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    }
  }
  return depth;
}

int runRepl(const Options& o) {
  qs::HostApp& host = qs::HostApp::instance();
  if (!startSession(o)) {
    host.shutdown();
    return 1;
  }
  const bool tty = isatty(STDIN_FILENO) != 0;
  std::string pending;
  std::string line;
  host.print("\nCommand: ");
  while (std::getline(std::cin, line)) {
    if (!tty) host.print(line + "\n");
    pending += line + "\n";
    if (openParens(pending) > 0) continue;
    std::string input = pending;
    pending.clear();
    const auto first = input.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
      host.print("\nCommand: ");
      continue;
    }
    if (input[first] == '(' || input[first] == '!' || input[first] == '\'') {
      if (input[first] == '!') input = input.substr(first + 1);
      AcApDocument* doc = host.documents().mdiActiveDocument();
      if (doc == nullptr) {
        host.print("No drawing is open.\n");
      } else {
        qs::lisp::Value result;
        if (host.evalInDocument(*doc, input, "command line", &result)) host.print(qs::lisp::toPrin1(result) + "\n");
      }
    } else {
      std::string word = input.substr(first);
      word.erase(word.find_last_not_of(" \t\r\n") + 1);
      std::string upper = word;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (upper == "QUIT" || upper == "EXIT") break;
      host.print("Unknown command \"" + word + "\".\n");
    }
    host.print("\nCommand: ");
  }
  host.print("\n");
  host.shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << kUsage;
    return 0;
  }
  Options o;
  std::string error;
  if (!parse(argc, argv, o, error)) {
    std::cerr << "qscad: " << error << "\n" << kUsage;
    return 2;
  }
  if (o.command == "run") return runScript(o);
  if (o.command == "repl") return runRepl(o);
  std::cerr << "qscad: unknown command \"" << o.command << "\"\n" << kUsage;
  return 2;
}
