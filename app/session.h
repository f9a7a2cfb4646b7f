// What every way of starting qscad shares: its options, and the session they
// describe (modules loaded, companion LISP files, drawings opened).
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qs::app {

struct Options {
  std::string command;
  std::vector<std::string> modules;
  std::vector<std::string> lispFiles;
  // Drawings in the order named; true for one started new.
  std::vector<std::pair<std::string, bool>> drawings;
  std::vector<std::string> inputs;
  bool defaultModule = true;
  std::string script;
  std::string output;  // render and export-plain
  std::string name;    // new-project
  std::vector<std::pair<std::string, std::string>> plot;  // render: setting, value
  bool keepObjects = false;  // export-plain
};

// The folder of the running program.
std::filesystem::path executableDir();
// Reads argv[1] (the command) and the options after it; false with the reason.
bool parse(int argc, char** argv, Options& o, std::string& error);
// The modules named with --module, else the electrical module beside qscad
// (unless --no-module).
std::vector<std::string> modulesToLoad(const Options& o);
// Loads the modules, then opens the drawings; false (after printing why) when
// anything fails.
bool startSession(const Options& o);

}  // namespace qs::app
