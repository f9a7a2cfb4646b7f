// Argument checks for builtins, shared by the runtime and by every part of the
// host that defines LISP functions, so all of them word their errors alike:
// "too few arguments", "too many arguments", "bad argument type: stringp X".
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "lisp/value.h"

namespace qs::lisp {

// "bad argument type: PRED VALUE"; numberp and fixnump carry a colon after the
// predicate the way the command line shows them.
[[noreturn]] void badType(std::string_view predicate, const Value& v);
[[noreturn]] void badValue(const Value& v);  // "bad argument value: VALUE"

constexpr std::size_t kAnyCount = std::numeric_limits<std::size_t>::max();
void checkArity(const Call& c, std::size_t min, std::size_t max = kAnyCount);
std::int32_t argInt(const Call& c, std::size_t i);
double argNum(const Call& c, std::size_t i);
const std::string& argStr(const Call& c, std::size_t i);
const Symbol* argSym(const Call& c, std::size_t i);
const Value& argList(const Call& c, std::size_t i);  // nil or a cons

}  // namespace qs::lisp
