// Output to the command line (Runtime::print) or to files opened with (open),
// file input, and loading LISP files.
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "lisp/builtins_common.h"

namespace qs::lisp::detail {

namespace {

const File& fileArg(const Call& c, std::size_t i, bool forWriting) {
  const Value& v = c.args.at(i);
  if (!is(v, Kind::File)) badType("streamp", v);
  const auto& f = as<File>(v);
  if (!f.fp || (forWriting ? f.mode == 'r' : f.mode != 'r')) badType("streamp", v);
  return f;
}

// Writes to the file argument at index i when there is one, else to the command line.
void emit(const Call& c, std::size_t i, const std::string& text) {
  if (hasArg(c, i) && c.args[i]) {
    std::fwrite(text.data(), 1, text.size(), fileArg(c, i, true).fp);
  } else if (c.runtime.print) {
    c.runtime.print(text);
  }
}

std::string resolve(Runtime& rt, const std::string& name) {
  if (rt.findFile) return rt.findFile(name);
  std::error_code ec;
  return std::filesystem::is_regular_file(name, ec) ? name : std::string();
}

}  // namespace

void installIo(Runtime& rt) {
  // (princ) and (prin1) with no argument return a symbol with an empty name,
  // which prints as nothing: the usual quiet ending of a command function.
  auto printer = [](const char* before, bool escape, const char* after) {
    return [before, escape, after](Call& c) {
      checkArity(c, 0, 2);
      if (c.args.empty()) return c.runtime.intern("");
      emit(c, 1, before + (escape ? toPrin1(c.args[0]) : toPrinc(c.args[0])) + after);
      return c.args[0];
    };
  };
  rt.defineBuiltin("princ", printer("", false, ""));
  rt.defineBuiltin("prin1", printer("", true, ""));
  rt.defineBuiltin("print", printer("\n", true, " "));
  rt.defineBuiltin("prompt", [](Call& c) -> Value {
    checkArity(c, 1, 1);
    emit(c, 1, argStr(c, 0));
    return nullptr;
  });
  rt.defineBuiltin("terpri", [](Call& c) -> Value {
    checkArity(c, 0, 1);
    emit(c, 0, "\n");
    return nullptr;
  });
  rt.defineBuiltin("write-line", [](Call& c) {
    checkArity(c, 1, 2);
    emit(c, 1, argStr(c, 0) + "\n");
    return c.args[0];
  });
  rt.defineBuiltin("write-char", [](Call& c) {
    checkArity(c, 1, 2);
    emit(c, 1, std::string(1, static_cast<char>(argInt(c, 0))));
    return c.args[0];
  });
  rt.defineBuiltin("read-line", [](Call& c) -> Value {
    checkArity(c, 0, 1);
    if (!hasArg(c, 0)) return nullptr;  // no keyboard to read from
    std::FILE* fp = fileArg(c, 0, false).fp;
    std::string line;
    int ch;
    bool any = false;
    while ((ch = std::fgetc(fp)) != EOF) {
      any = true;
      if (ch == '\n') break;
      // A line longer than the longest string (a binary file, a device that
      // never ends a line) stops here, not when memory runs out.
      if (line.size() > kMaxStringLength) throw LispError("string too long");
      line += static_cast<char>(ch);
    }
    if (!any) return nullptr;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return makeString(std::move(line));
  });
  rt.defineBuiltin("read-char", [](Call& c) -> Value {
    checkArity(c, 0, 1);
    if (!hasArg(c, 0)) return nullptr;
    int ch = std::fgetc(fileArg(c, 0, false).fp);
    return ch == EOF ? nullptr : makeInt(ch);
  });
  rt.defineBuiltin("open", [](Call& c) -> Value {
    checkArity(c, 2, 3);
    const std::string& path = argStr(c, 0);
    const std::string& mode = argStr(c, 1);
    char m = mode.size() == 1 ? static_cast<char>(std::tolower(static_cast<unsigned char>(mode[0]))) : 0;
    if (m != 'r' && m != 'w' && m != 'a') badValue(c.args[1]);
    const char* fopenMode = m == 'r' ? "rb" : m == 'w' ? "wb" : "ab";
    std::FILE* fp = std::fopen(path.c_str(), fopenMode);
    if (!fp) return nullptr;
    return std::make_shared<File>(fp, path, m);
  });
  rt.defineBuiltin("close", [](Call& c) -> Value {
    checkArity(c, 1, 1);
    const Value& v = c.args[0];
    if (!is(v, Kind::File) || !as<File>(v).fp) badType("streamp", v);
    std::fclose(as<File>(v).fp);
    as<File>(v).fp = nullptr;
    return nullptr;
  });
  rt.defineBuiltin("findfile", [](Call& c) -> Value {
    checkArity(c, 1, 1);
    std::string found = resolve(c.runtime, argStr(c, 0));
    return found.empty() ? nullptr : makeString(found);
  });
  rt.defineBuiltin("load", [](Call& c) -> Value {
    checkArity(c, 1, 2);
    const std::string& name = argStr(c, 0);
    std::string path = resolve(c.runtime, name);
    if (path.empty() && std::filesystem::path(name).extension().empty()) path = resolve(c.runtime, name + ".lsp");
    if (path.empty()) {
      if (!hasArg(c, 1)) throw LispError("LOAD failed: \"" + name + "\"");
      // The failure value is returned as is, unless it is a function to call.
      const Value& onFailure = c.args[1];
      bool function = is(onFailure, Kind::Builtin) || is(onFailure, Kind::Lambda) || is(onFailure, Kind::External);
      return function ? c.ns.apply(onFailure, {}) : onFailure;
    }
    return c.ns.evalFile(path);
  });
  rt.defineBuiltin("getenv", [](Call& c) -> Value {
    checkArity(c, 1, 1);
    const char* v = std::getenv(argStr(c, 0).c_str());
    return v ? makeString(v) : nullptr;
  });
  rt.defineBuiltin("vl-file-delete", [](Call& c) {
    checkArity(c, 1, 1);
    std::error_code ec;
    return truth(c, std::filesystem::remove(argStr(c, 0), ec));
  });
  rt.defineBuiltin("vl-file-rename", [](Call& c) {
    checkArity(c, 2, 2);
    const std::string& from = argStr(c, 0);
    const std::string& to = argStr(c, 1);
    std::error_code ec;
    // Never replaces an existing file.
    if (!std::filesystem::exists(from, ec) || std::filesystem::exists(to, ec)) return Value();
    std::filesystem::rename(from, to, ec);
    return truth(c, !ec);
  });
}

}  // namespace qs::lisp::detail
