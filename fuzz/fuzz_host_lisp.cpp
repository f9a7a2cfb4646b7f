// LISP source evaluated in a drawing of the host, without the module: the
// drawing-database builtins (entmake, entmod, entget, ssget, tables and
// dictionaries), input and system variables, with a budget of steps. What
// would reach outside the scratch folder (commands, drawing files, plug-ins,
// the project database, user settings) is not available here.
//
// Each input runs in a drawing of its own: a drawing that grew over earlier
// inputs made every selection slower and a finding depend on what ran before.
//
// One input in eight (chosen by its bytes, so a finding repeats) also saves
// the drawing it left and reads it back: whatever LISP did, the file must
// read without a repair. Doing it for every input took 2.4 times as long.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "db/db_database.h"
#include "db/db_repairs.h"
#include "dxf/dxf_reader.h"
#include "dxf/dxf_writer.h"
#include "ed/host_app.h"
#include "fuzz_support.h"

namespace {

struct Session {
  Session() {
    // User settings land in the scratch folder too.
    setenv("HOME", qs::fuzz::scratchDir().c_str(), 1);
    std::filesystem::current_path(qs::fuzz::scratchDir());
    qs::HostApp& host = qs::HostApp::instance();
    host.setOutput([](std::string_view) {});
    qs::lisp::Runtime& rt = host.lisp();
    qs::fuzz::confineFiles(rt);
    for (const char* name : {"command", "command-s", "vl-cmdf", "arxload", "arxunload", "arx", "dwg-open", "dwg-save",
                             "dwg-saveas", "dwg-close", "dwg-render", "dwg-activate", "dwg-eval", "setting-write",
                             "projectdb-open", "projectdb-repair", "projectdb-exec", "getfiled"}) {
      rt.defineBuiltin(name, [](qs::lisp::Call& c) -> qs::lisp::Value {
        throw qs::lisp::LispError(std::string(c.name) + " is not available while fuzzing");
      });
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Session session;
  qs::HostApp& host = qs::HostApp::instance();
  std::string error;
  AcApDocument* doc = host.documents().openDocument((qs::fuzz::scratchDir() / "host.dxf").string(), error);
  if (doc == nullptr) qs::fuzz::fault("cannot start a drawing: " + error);
  host.documents().activateDocument(doc);
  host.lisp().steps = 0;
  // Smaller than the evaluator target's budget: what is looked for here is
  // the drawing builtins called in many ways, and a long loop making
  // thousands of entities, each then searched by filtered selections, made
  // most inputs slow without reaching any new code.
  host.lisp().stepLimit = 5000;
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  host.evalInDocument(*doc, source, "fuzz");
  host.lisp().stepLimit = 0;
  if (std::hash<std::string_view>{}(source) % 8 == 0) {
    AcDbDatabase again(false);
    if (qs::dxf::readDrawingText(again, qs::dxf::drawingText(*doc->database()), error) != Acad::eOk)
      qs::fuzz::fault("the drawing LISP left does not read back after writing: " + error);
    if (const auto& repairs = qs::db::readRepairs(again); !repairs.empty())
      qs::fuzz::fault("the drawing LISP left needed repairs when read back:\n" + qs::db::repairReport(repairs));
  }
  host.documents().closeDocument(doc);
  return 0;
}
