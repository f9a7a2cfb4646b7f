// What the fuzz programs share: where they find what was built beside them,
// a scratch folder of their own, and a LISP runtime that cannot touch files
// outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "lisp/runtime.h"

namespace qs::fuzz {

// The folder of the running fuzz program (libqshost, the module, the
// companion files and qscad are built there).
std::filesystem::path executableDir();

// A folder for this process only, made on first use and emptied at exit.
const std::filesystem::path& scratchDir();

// Replaces the builtins that write, delete, rename or load files by ones
// that work only inside the scratch folder, so fuzzed LISP cannot harm the
// machine it runs on, nor read a device that never ends.
void confineFiles(lisp::Runtime& rt);

// Writes bytes to a file in the scratch folder and returns its path.
std::string writeScratchFile(std::string_view name, const std::uint8_t* data, std::size_t size);

// Ends the process with a message: a finding of the fuzzer, not a LISP error.
[[noreturn]] void fault(const std::string& what);

}  // namespace qs::fuzz
