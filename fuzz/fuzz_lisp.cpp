// The LISP reader and evaluator on any source text, in a fresh namespace per
// input with a budget of steps (so loops end) and files confined to a scratch
// folder. Every outcome is a value or a LISP error.
//
// Globals and functions an input defines live in its namespace, so inputs do
// not see each other's. The runtime (builtins and interned symbols) is shared:
// making it takes longer than running most inputs. It is made anew every so
// many inputs, so the symbols that inputs intern do not pile up.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "fuzz_support.h"
#include "lisp/runtime.h"

namespace {

std::unique_ptr<qs::lisp::Runtime> freshRuntime() {
  auto rt = std::make_unique<qs::lisp::Runtime>();
  rt->print = [](std::string_view) {};
  qs::fuzz::confineFiles(*rt);
  return rt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::unique_ptr<qs::lisp::Runtime> rt;
  static unsigned inputs = 0;
  if (!rt || ++inputs % 512 == 0) rt = freshRuntime();
  rt->steps = 0;
  rt->stepLimit = 20000;
  qs::lisp::Namespace ns(*rt);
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
