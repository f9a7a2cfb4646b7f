// The module's LISP functions with argument lists built from the input, in
// the starter drawing of a fresh project (its project database open), with
// the companion layer loaded, as a script would call them. Each call answers
// a value or a LISP error; prompts find no answers and are cancelled.
//
// Input: one byte picks the function, the rest builds its arguments, one
// value after another (see nextValue).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "db/db_database.h"
#include "ed/host_app.h"
#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;
using qs::lisp::Value;

const char* const kFunctions[] = {
#include "module_functions.inc"
};

// Texts the functions understand, so the fuzzer reaches past their first
// checks: keywords, layer and table names, field names.
const char* const kWords[] = {"",        "Area",     "Run",   "Level 1", "0",      "1",     "*",
                              "ROOM",    "LIGHTING", "Walls", "QS-LIGHT-2X4", "Name", "Index",
                              "lambertian.ies", "T",  "nil",   "E-LITE",  "DX",     "DY",   "Office"};

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  template <class T>
  T raw() {
    T v{};
    const std::size_t n = std::min(sizeof v, size_ - std::min(pos_, size_));
    std::memcpy(&v, data_ + pos_, n);
    pos_ += n;
    return v;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The entity names of the drawing, walked from the first.
std::vector<Value> drawingEntities(qs::lisp::Namespace& ns) {
  std::vector<Value> names;
  try {
    for (Value e = ns.callByName("entnext", {}); e && names.size() < 64; e = ns.callByName("entnext", {e}))
      names.push_back(e);
  } catch (const qs::lisp::LispError&) {
  }
  return names;
}

double number(Input& in) {
  switch (in.byte() % 4) {
    case 0: return static_cast<std::int8_t>(in.byte());
    case 1: return static_cast<std::int8_t>(in.byte()) / 8.0;
    case 2: return in.raw<double>();  // anything, NaN and infinities too
    default: return static_cast<std::int16_t>(in.raw<std::int16_t>()) * 10.0;
  }
}

Value nextValue(Input& in, qs::lisp::Namespace& ns, const std::vector<Value>& entities, int depth) {
  using namespace qs::lisp;
  switch (in.byte() % 14) {
    case 0: return nullptr;
    case 1: return ns.runtime().t();
    case 2: return makeInt(static_cast<std::int8_t>(in.byte()));
    case 3: return makeInt(in.raw<std::int32_t>());
    case 4: return makeReal(number(in));
    case 5: return makeString(kWords[in.byte() % std::size(kWords)]);
    case 6: {
      std::string s;
      for (int n = in.byte() % 24; n > 0 && !in.empty(); --n) s += static_cast<char>(in.byte());
      return makeString(std::move(s));
    }
    case 7: return list({makeReal(number(in)), makeReal(number(in))});
    case 8: return list({makeReal(number(in)), makeReal(number(in)), makeReal(number(in))});
    case 9: return entities.empty() ? nullptr : entities[in.byte() % entities.size()];
    case 10: return ns.runtime().intern(kWords[in.byte() % std::size(kWords)]);
    case 11: return cons(makeInt(in.byte() % 100), depth < 3 ? nextValue(in, ns, entities, depth + 1) : nullptr);
    default: {
      if (depth >= 3) return nullptr;
      std::vector<Value> items;
      for (int n = in.byte() % 6; n > 0 && !in.empty(); --n) items.push_back(nextValue(in, ns, entities, depth + 1));
      return listFromVector(items);
    }
  }
}

struct Session {
  Session() {
    const fs::path exe = qs::fuzz::executableDir();
    const fs::path project = qs::fuzz::scratchDir() / "project";
    const std::string make = "'" + (exe / "qscad").string() + "' new-project '" + project.string() + "' --name plan >/dev/null";
    if (std::system(make.c_str()) != 0) qs::fuzz::fault("qscad new-project failed");
    // Whatever the functions write lands in the scratch folder.
    fs::current_path(qs::fuzz::scratchDir());
    qs::HostApp& host = qs::HostApp::instance();
    host.setOutput([](std::string_view) {});
    std::string error;
    AcApDocument* doc = host.documents().openDocument((project / "plan.dxf").string(), error);
    if (doc == nullptr) qs::fuzz::fault("cannot open the starter drawing: " + error);
    host.documents().activateDocument(doc);
    if (!host.loadModule((exe / "qs_duzuVir23i64.arx").string(), error)) qs::fuzz::fault("cannot load the module: " + error);
    acdbHostApplicationServices()->supportPath.push_back((exe / "symbols").string());
    std::vector<fs::path> companion;
    for (const auto& e : fs::directory_iterator(exe / "companion"))
      if (e.path().extension() == ".lsp") companion.push_back(e.path());
    std::sort(companion.begin(), companion.end());
    for (const auto& f : companion) host.addAutoLoad(f.string());
    qs::fuzz::confineFiles(host.lisp());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Session session;
  if (size == 0) return 0;
  qs::HostApp& host = qs::HostApp::instance();
  AcApDocument* doc = host.documents().mdiActiveDocument();
  qs::lisp::Namespace& ns = doc->lispNamespace();
  Input in(data, size);
  const char* function = kFunctions[in.byte() % std::size(kFunctions)];
  const std::vector<Value> entities = drawingEntities(ns);
  std::vector<Value> args;
  while (!in.empty() && args.size() < 8) args.push_back(nextValue(in, ns, entities, 0));
  // The arguments travel in symbols, so the call goes the way a typed one does.
  std::string source = std::string("(") + function;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string name = "%fuzz-arg" + std::to_string(i);
    ns.set(name, args[i]);
    source += " " + name;
  }
  source += ")";
  host.lisp().steps = 0;
  host.lisp().stepLimit = 2'000'000;
  host.evalInDocument(*doc, source, "fuzz");
  host.lisp().stepLimit = 0;
  return 0;
}
