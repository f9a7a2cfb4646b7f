// The companion layer's photometric file reader, through the LISP runtime:
// any file is read or refused with a reason, and never raises a LISP error.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "lisp/runtime.h"

namespace {

struct Reader {
  Reader() {
    rt.print = [](std::string_view) {};
    qs::fuzz::confineFiles(rt);
    const auto file = qs::fuzz::executableDir() / "companion" / "qs_elec_photometry.lsp";
    try {
      ns.evalFile(file.string());
    } catch (const qs::lisp::LispError& e) {
      qs::fuzz::fault(std::string("cannot load the photometry reader: ") + e.what());
    }
  }
  qs::lisp::Runtime rt;
  qs::lisp::Namespace ns{rt};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Reader reader;
  const std::string path = qs::fuzz::writeScratchFile("fuzz.ies", data, size);
  reader.rt.steps = 0;
  // Far more than the largest input takes; reaching it is a hang.
  reader.rt.stepLimit = 50'000'000;
  try {
    qs::lisp::Value d = reader.ns.callByName("photometry-readIES", {qs::lisp::makeString(path)});
    if (!d && !qs::lisp::is(reader.ns.callByName("photometry-lastError", {}), qs::lisp::Kind::String))
      qs::fuzz::fault("a refused file without a reason");
  } catch (const qs::lisp::LispError& e) {
    qs::fuzz::fault(std::string("the reader raised a LISP error: ") + e.what());
  }
  return 0;
}
