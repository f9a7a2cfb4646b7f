// LISP values of the host's AutoLISP-compatible runtime.
//
// A value is a shared pointer to an immutable object; the null pointer is nil.
// Lists are chains of immutable cons cells, so reference counting never sees a
// cycle: symbols keep their values in a namespace, not inside the cells.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qs::lisp {

enum class Kind : std::uint8_t {
  Int,       // 32-bit integer
  Real,      // double
  String,    // UTF-8 text
  Symbol,    // interned, upper-case name; T is the symbol "T"
  Cons,      // list cell or dotted pair
  Ename,     // drawing entity name: two 64-bit words
  PickSet,   // selection set: a number the host's selection registry knows
  File,      // open file descriptor of (open ...)
  Builtin,   // function implemented by the host (SUBR)
  Lambda,    // user function from defun or lambda (USUBR)
  External,  // function registered by a plug-in through acedDefun (EXRXSUBR)
};

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  const Kind kind;
};

using Value = std::shared_ptr<const Object>;

struct Int final : Object {
  explicit Int(std::int32_t v) : Object(Kind::Int), value(v) {}
  std::int32_t value;
};

struct Real final : Object {
  explicit Real(double v) : Object(Kind::Real), value(v) {}
  double value;
};

struct String final : Object {
  explicit String(std::string v) : Object(Kind::String), value(std::move(v)) {}
  std::string value;
};

// Symbols are interned by the runtime, so two symbols are the same symbol
// exactly when their pointers are equal.
struct Symbol final : Object {
  Symbol(std::string n, std::uint32_t i) : Object(Kind::Symbol), name(std::move(n)), id(i) {}
  std::string name;  // upper case
  // Dense number given at interning: namespaces and the builtin table keep a
  // symbol's value at this index, so a lookup is an array access.
  std::uint32_t id;
  // The id of a symbol made outside any runtime (a private tag); it can be
  // read but never bound.
  static constexpr std::uint32_t kUninterned = 0xFFFFFFFFu;
};

struct Cons final : Object {
  Cons(Value a, Value d) : Object(Kind::Cons), car(std::move(a)), cdr(std::move(d)) {}
  // Releases the cells it solely owns one by one, so dropping a long or deeply
  // nested list never recurses once per cell.
  ~Cons() override;
  Value car;
  Value cdr;
};

struct Ename final : Object {
  Ename(std::int64_t a, std::int64_t b) : Object(Kind::Ename), words{a, b} {}
  std::int64_t words[2];
};

struct PickSet final : Object {
  explicit PickSet(std::int64_t n) : Object(Kind::PickSet), id(n) {}
  std::int64_t id;
};

// A file opened by (open ...). Closing is explicit through (close ...); a file
// that is dropped while still open is closed by the destructor so no handle leaks.
struct File final : Object {
  File(std::FILE* f, std::string p, char m) : Object(Kind::File), path(std::move(p)), mode(m), fp(f) {}
  ~File() override;
  std::string path;
  char mode;                      // 'r', 'w' or 'a'
  mutable std::FILE* fp;          // null once closed
};

class Namespace;
class Runtime;

// Arguments of a builtin call, already evaluated.
struct Call {
  Runtime& runtime;
  Namespace& ns;
  std::string_view name;        // the builtin's own name, for error messages
  std::vector<Value>& args;
};

using BuiltinFn = std::function<Value(Call&)>;

// A special form receives its argument forms unevaluated.
using SpecialFn = std::function<Value(Namespace&, const Value& forms)>;

struct Builtin final : Object {
  Builtin(std::string n, BuiltinFn f) : Object(Kind::Builtin), name(std::move(n)), fn(std::move(f)) {}
  Builtin(std::string n, SpecialFn f) : Object(Kind::Builtin), name(std::move(n)), special(std::move(f)) {}
  std::string name;
  BuiltinFn fn;        // set for ordinary functions
  SpecialFn special;   // set for special forms
};

// (defun name (args / locals) body...) or (lambda (args / locals) body...).
struct Lambda final : Object {
  Lambda(std::string n, std::vector<const Symbol*> p, std::vector<const Symbol*> l, Value b)
      : Object(Kind::Lambda), name(std::move(n)), params(std::move(p)), locals(std::move(l)), body(std::move(b)) {}
  std::string name;  // empty for an anonymous lambda
  std::vector<const Symbol*> params;
  std::vector<const Symbol*> locals;
  Value body;  // list of forms
};

// A function a plug-in registered in one document with acedDefun. The runtime
// does not know how to run it; it hands the call to Runtime::callExternal.
struct External final : Object {
  External(std::string n, const void* a, int c) : Object(Kind::External), name(std::move(n)), app(a), code(c) {}
  std::string name;
  const void* app;  // the loaded application that defined it
  int code;         // its function code
};

// A LISP error: aborts the current top-level evaluation. The message is what
// follows "; error: " on the command line.
class LispError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The longest LISP string: making a longer one is the LISP error "string
// too long", so a runaway loop of strcat stops long before memory does.
constexpr std::size_t kMaxStringLength = std::size_t{16} << 20;

// --- construction and inspection helpers -------------------------------
Value makeInt(std::int32_t v);
Value makeReal(double v);
Value makeString(std::string v);  // LispError "string too long" past kMaxStringLength
Value cons(Value car, Value cdr);
Value makeEname(std::int64_t a, std::int64_t b);
Value list(std::initializer_list<Value> items);
Value listFromVector(const std::vector<Value>& items, Value tail = nullptr);
std::vector<Value> vectorFromList(const Value& list);  // throws LispError on an improper list

inline bool isNil(const Value& v) { return v == nullptr; }
inline bool is(const Value& v, Kind k) { return v && v->kind == k; }
template <class T>
const T& as(const Value& v) { return static_cast<const T&>(*v); }
inline bool isNumber(const Value& v) { return is(v, Kind::Int) || is(v, Kind::Real); }
double toDouble(const Value& v);  // Int or Real, else throws LispError("bad argument type: numberp: ...")

}  // namespace qs::lisp
