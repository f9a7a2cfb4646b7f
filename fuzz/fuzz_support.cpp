#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "lisp/builtins_common.h"

namespace qs::fuzz {

namespace fs = std::filesystem;

fs::path executableDir() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : self.parent_path();
}

const fs::path& scratchDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("qs-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(d);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(scratchDir(), ec);
    });
    return d;
  }();
  return dir;
}

namespace {

// A path inside the scratch folder: only the last component of the name
// counts, so "../x" and "/etc/x" both land in the scratch folder.
std::string confined(std::string_view name) {
  std::string leaf = fs::path(std::string(name)).filename().string();
  if (leaf.empty() || leaf == "." || leaf == "..") leaf = "unnamed";
  return (scratchDir() / leaf).string();
}

}  // namespace

void confineFiles(lisp::Runtime& rt) {
  using lisp::Call;
  using lisp::Value;
  const Value open = rt.builtin(rt.symbol("open"));
  rt.defineBuiltin("open", [open](Call& c) -> Value {
    if (c.args.empty() || !lisp::is(c.args[0], lisp::Kind::String)) return lisp::as<lisp::Builtin>(open).fn(c);
    std::vector<Value> args = c.args;
    args[0] = lisp::makeString(confined(lisp::as<lisp::String>(c.args[0]).value));
    Call inside{c.runtime, c.ns, c.name, args};
    return lisp::as<lisp::Builtin>(open).fn(inside);
  });
  for (const char* name : {"vl-file-delete", "vl-file-rename", "load", "findfile"}) {
    const Value original = rt.builtin(rt.symbol(name));
    rt.defineBuiltin(name, [original](Call& c) -> Value {
      std::vector<Value> args = c.args;
      for (auto& a : args) {
        if (lisp::is(a, lisp::Kind::String)) a = lisp::makeString(confined(lisp::as<lisp::String>(a).value));
      }
      Call inside{c.runtime, c.ns, c.name, args};
      return lisp::as<lisp::Builtin>(original).fn(inside);
    });
  }
}

std::string writeScratchFile(std::string_view name, const std::uint8_t* data, std::size_t size) {
  const fs::path path = scratchDir() / std::string(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path.string();
}

void fault(const std::string& what) {
  std::fprintf(stderr, "\n==fuzz fault== %s\n", what.c_str());
  std::abort();
}

}  // namespace qs::fuzz
