// The LISP reader and evaluator on any source text, in a fresh runtime per
// input with a budget of steps (so loops end) and files confined to a scratch
// folder. Every outcome is a value or a LISP error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "lisp/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qs::lisp::Runtime rt;
  rt.print = [](std::string_view) {};
  rt.stepLimit = 20000;
  qs::fuzz::confineFiles(rt);
  qs::lisp::Namespace ns(rt);
  qs::lisp::Value result;
  if (ns.evalTopLevel(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", &result)) {
    try {
      (void)qs::lisp::toPrin1(result);
    } catch (const qs::lisp::LispError&) {
      // Past the longest string: an answer, as the command line shows it.
    }
  }
  return 0;
}
