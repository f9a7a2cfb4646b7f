// Registration of the module's LISP functions in the current drawing.
#pragma once

namespace qs::elec {

constexpr int kFunctionCount = 164;

void registerLispFunctions();
void removeLispFunctions();
// The name registered under a function code ("" outside 0-163).
const char* functionName(int code);

}  // namespace qs::elec
