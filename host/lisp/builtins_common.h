// Internal helpers shared by the runtime's source files: argument checking for
// builtins, value comparison, the catch-all error object and the installers of
// each builtin family. Not part of the runtime's public interface.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "lisp/builtin_args.h"
#include "lisp/runtime.h"

namespace qs::lisp::detail {

// Argument checks live in lisp/builtin_args.h; the runtime's own files use
// them under their short names.
using lisp::argInt;
using lisp::argList;
using lisp::argNum;
using lisp::argStr;
using lisp::argSym;
using lisp::badType;
using lisp::badValue;
using lisp::checkArity;
constexpr std::size_t kAny = kAnyCount;
inline Value truth(const Call& c, bool b) { return b ? c.runtime.t() : nullptr; }
inline bool hasArg(const Call& c, std::size_t i) { return c.args.size() > i; }

// Something that Namespace::apply can call: a builtin, a user function, a
// plug-in function, a symbol naming one, or a lambda / defun-q list.
bool isCallable(const Value& v);

// --- comparison ---------------------------------------------------------
// eq: identity, except that integers, entity names and selection sets are
// compared by value (they are immediate values for LISP code).
bool eqValues(const Value& a, const Value& b);
// equal: structural; numbers compare numerically within fuzz.
bool equalValues(const Value& a, const Value& b, double fuzz = 0.0);

// --- the result of a failed vl-catch-all-apply -------------------------
// A cons of a private, uninterned symbol and the message string. Nothing the
// reader produces can be eq to the tag, so LISP code can only recognise the
// object through vl-catch-all-error-p.
Value makeCatchAllError(std::string message);
bool isCatchAllError(const Value& v);
const std::string& catchAllMessage(const Value& v);

// --- numbers as text -----------------------------------------------------
// Locale-independent on purpose: the host may switch the C locale to one with
// a decimal comma, and LISP text must not change with it.
std::string formatDouble(double v, std::chars_format format, int precision);
// The longest number at the start of the text (after blanks and a sign), as
// atof reads it; 0.0 when there is none. A number too large for a real sets
// overflow (when given) and reads as 0.0; one too small to tell from zero
// reads as 0.0.
double leadingDouble(std::string_view text, bool* overflow = nullptr);
// LispError "floating-point overflow: TEXT" (TEXT shortened when long).
[[noreturn]] void realOverflow(std::string_view text);
std::string formatReal(double d);  // the printed form of a real

// --- reading ------------------------------------------------------------
// Reads forms one at a time so that (load) evaluates every form before a
// syntax error further down, as the command line does.
class FormReader {
 public:
  FormReader(Runtime& rt, std::string_view source, std::string_view origin);
  // False at the end of the input.
  bool next(Value& form);

 private:
  [[noreturn]] void fail(const char* what, int line) const;
  void skipBlank();
  Value readString();
  Value readAtom();

  Runtime& rt_;
  std::string_view src_;
  std::string_view origin_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// --- builtin families ---------------------------------------------------
void installSpecialForms(Runtime& rt);
void installArithmetic(Runtime& rt);
void installLists(Runtime& rt);
void installStrings(Runtime& rt);
void installConversions(Runtime& rt);
void installGeometry(Runtime& rt);
void installIo(Runtime& rt);

// Shell-style pattern match with the wcmatch syntax.
bool wildcardMatch(std::string_view text, std::string_view pattern);

}  // namespace qs::lisp::detail
