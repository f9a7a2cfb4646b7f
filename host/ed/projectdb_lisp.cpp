// LISP builtins over project databases, for the companion layer and users:
// open and close a database, run selects and action statements with bound
// values, read and write project options, repair a damaged file. They reach
// the database through the project database component, as the module does.
//
// An open database is a handle, a small integer; a closed or unknown handle
// is refused on every use.
#include <cctype>
#include <filesystem>
#include <map>
#include <string>

#include "lisp/builtin_args.h"
#include "com/project_database.h"
#include "com/project_database_tools.h"
#include "ed/host_app.h"

namespace qs {

namespace {

using com::ComPtr;
using com::Variant;
using lisp::Call;
using lisp::LispError;
using lisp::Value;

struct OpenDatabase {
  ComPtr<com::IProjectDatabase> db;
  ComPtr<com::IProjectDatabaseTools> tools;
};

struct Handles {
  std::map<std::int32_t, OpenDatabase> open;
  std::int32_t next = 1;
};

Handles& handles() {
  static Handles h;
  return h;
}

// The builtin's name as users write it, for messages.
std::string who(const Call& c) {
  std::string name(c.name);
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return name;
}



OpenDatabase& databaseArg(Call& c, size_t i) {
  if (!lisp::is(c.args[i], lisp::Kind::Int)) throw LispError("bad argument type: fixnump: " + lisp::toPrin1(c.args[i]));
  const std::int32_t handle = lisp::as<lisp::Int>(c.args[i]).value;
  auto found = handles().open.find(handle);
  if (found == handles().open.end()) throw LispError(who(c) + ": no open project database " + std::to_string(handle));
  return found->second;
}

// "(number) description" of the component's pending error, or fallback.
std::string pendingError(com::IProjectDatabase& db, const std::string& fallback) {
  long pending = 0;
  db.ErrorPending(pending);
  if (pending == 0) return fallback;
  long number = 0;
  std::string description;
  db.LastError(number, description);
  return "(" + std::to_string(number) + ") " + description;
}

void check(com::HRESULT hr, const char* what) {
  if (com::failed(hr)) throw LispError(std::string(what) + ": the project database refused the call");
}

void raiseIfPending(Call& c, com::IProjectDatabase& db) {
  long pending = 0;
  db.ErrorPending(pending);
  if (pending != 0) throw LispError(who(c) + ": " + pendingError(db, ""));
}

OpenDatabase createComponent(Call& c) {
  std::string error;
  com::IUnknown* unknown = com::createInstance(com::kProjectDatabaseClassId, &error);
  if (unknown == nullptr) throw LispError(who(c) + ": " + error);
  ComPtr<com::IUnknown> holder(unknown);
  void* db = nullptr;
  void* tools = nullptr;
  if (com::failed(unknown->QueryInterface(com::kProjectDatabaseInterfaceId, &db)) ||
      com::failed(unknown->QueryInterface(com::kProjectDatabaseToolsInterfaceId, &tools))) {
    if (db != nullptr) static_cast<com::IProjectDatabase*>(db)->Release();
    throw LispError(who(c) + ": the project database component lacks an interface");
  }
  return {ComPtr<com::IProjectDatabase>(static_cast<com::IProjectDatabase*>(db)),
          ComPtr<com::IProjectDatabaseTools>(static_cast<com::IProjectDatabaseTools*>(tools))};
}

// A folder stands for the one project database file ("*.qs") in it.
std::string databaseFile(Call& c, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return path;
  std::string found;
  int count = 0;
  for (const auto& entry : fs::directory_iterator(path, ec)) {
    std::string ext = entry.path().extension().string();
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext != ".qs" || !entry.is_regular_file(ec)) continue;
    found = entry.path().string();
    ++count;
  }
  if (count != 1) {
    throw LispError(who(c) + ": " + (count == 0 ? "no" : "more than one") +
                    " project database in \"" + path + "\"");
  }
  return found;
}

Variant variantOf(Call& c, const Value& v) {
  if (lisp::isNil(v)) return Variant::null();
  switch (v->kind) {
    case lisp::Kind::Int:
      return Variant::i4(lisp::as<lisp::Int>(v).value);
    case lisp::Kind::Real:
      return Variant::r8(lisp::as<lisp::Real>(v).value);
    case lisp::Kind::String:
      return Variant::string(lisp::as<lisp::String>(v).value);
    case lisp::Kind::Symbol:
      if (v == c.runtime.t()) return Variant::i2(com::kVariantTrue);
      break;
    default:
      break;
  }
  throw LispError(who(c) + ": a value must be a number, a string, T or nil: " + lisp::toPrin1(v));
}

Variant parametersArg(Call& c, size_t i) {
  com::SafeArray values;
  if (i < c.args.size()) {
    if (!lisp::isNil(c.args[i]) && !lisp::is(c.args[i], lisp::Kind::Cons)) {
      throw LispError("bad argument type: listp " + lisp::toPrin1(c.args[i]));
    }
    for (const Value& v : lisp::vectorFromList(c.args[i])) values.push_back(variantOf(c, v));
  }
  return Variant::array(std::move(values));
}

Value valueOf(const Variant& v) {
  switch (v.type()) {
    case com::VT_I2:
    case com::VT_I4:
    case com::VT_UI1:
    case com::VT_BOOL:
      return lisp::makeInt(static_cast<std::int32_t>(v.integer()));
    case com::VT_I8:
      if (v.integer() >= INT32_MIN && v.integer() <= INT32_MAX) return lisp::makeInt(static_cast<std::int32_t>(v.integer()));
      return lisp::makeReal(static_cast<double>(v.integer()));
    case com::VT_R4:
    case com::VT_R8:
    case com::VT_DATE:
      return lisp::makeReal(v.real());
    case com::VT_BSTR:
      return lisp::makeString(v.text());
    default:
      return nullptr;
  }
}

// The rows of a select as a list of association lists.
Value rowsOf(const Variant& rows) {
  std::vector<Value> out;
  std::vector<Value> row;
  bool inRow = false;
  const com::SafeArray& items = rows.items();
  for (size_t i = 0; i < items.size();) {
    if (items[i].type() == com::VT_BSTR && items[i].text() == "*NewRecord*") {
      if (inRow) out.push_back(lisp::listFromVector(row));
      row.clear();
      inRow = true;
      ++i;
      continue;
    }
    if (i + 1 >= items.size()) break;
    row.push_back(lisp::cons(lisp::makeString(items[i].text()), valueOf(items[i + 1])));
    i += 2;
  }
  if (inRow) out.push_back(lisp::listFromVector(row));
  return lisp::listFromVector(out);
}

Value select(Call& c, OpenDatabase& d, const std::string& sql, const Variant& params) {
  Variant rows;
  short any = 0;
  check(d.tools->SelectWith(sql, params, rows, any), who(c).c_str());
  raiseIfPending(c, *d.db.get());
  return rowsOf(rows);
}

long execute(Call& c, OpenDatabase& d, const std::string& sql, const Variant& params) {
  long changes = 0;
  long lastKey = 0;
  check(d.tools->ExecuteWith(sql, params, changes, lastKey), who(c).c_str());
  raiseIfPending(c, *d.db.get());
  return changes;
}

}  // namespace

void installProjectDatabaseBuiltins(lisp::Runtime& rt) {
  rt.defineBuiltin("projectdb-open", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 1);
    const std::string path = databaseFile(c, lisp::argStr(c, 0));
    OpenDatabase d = createComponent(c);
    std::string status;
    check(d.db->Open(path, 0, 0, status), "projectdb-open");
    if (status == "*REPAIR*") {
      throw LispError("projectdb-open: \"" + path + "\" is damaged; repair it with projectdb-repair");
    }
    if (status.empty()) throw LispError("projectdb-open: " + pendingError(*d.db.get(), "cannot open \"" + path + "\""));
    Handles& h = handles();
    const std::int32_t handle = h.next++;
    h.open.emplace(handle, std::move(d));
    return lisp::makeInt(handle);
  });

  rt.defineBuiltin("projectdb-close", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 1);
    OpenDatabase& d = databaseArg(c, 0);
    long result = 0;
    d.db->Close(result);
    handles().open.erase(lisp::as<lisp::Int>(c.args[0]).value);
    return c.runtime.t();
  });

  rt.defineBuiltin("projectdb-path", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 1);
    std::string path;
    databaseArg(c, 0).db->DatabasePath(path);
    return lisp::makeString(path);
  });

  rt.defineBuiltin("projectdb-select", [](Call& c) -> Value {
    lisp::checkArity(c, 2, 3);
    OpenDatabase& d = databaseArg(c, 0);
    return select(c, d, lisp::argStr(c, 1), parametersArg(c, 2));
  });

  rt.defineBuiltin("projectdb-exec", [](Call& c) -> Value {
    lisp::checkArity(c, 2, 3);
    OpenDatabase& d = databaseArg(c, 0);
    return lisp::makeInt(static_cast<std::int32_t>(execute(c, d, lisp::argStr(c, 1), parametersArg(c, 2))));
  });

  // Project options are rows of tblGlobal: a numeric one answers its
  // number, any other its text (nil when none).
  rt.defineBuiltin("projectdb-option", [](Call& c) -> Value {
    lisp::checkArity(c, 2, 2);
    OpenDatabase& d = databaseArg(c, 0);
    const Value rows = select(c, d, "SELECT bNumeric, sText, dNumber FROM tblGlobal WHERE sKey = ?",
                              Variant::array({Variant::string(lisp::argStr(c, 1))}));
    if (lisp::isNil(rows)) return nullptr;
    const std::vector<Value> row = lisp::vectorFromList(lisp::as<lisp::Cons>(rows).car);
    const Value numeric = lisp::as<lisp::Cons>(row[0]).cdr;
    const bool isNumeric = lisp::is(numeric, lisp::Kind::Int) && lisp::as<lisp::Int>(numeric).value != 0;
    return lisp::as<lisp::Cons>(row[isNumeric ? 2 : 1]).cdr;
  });

  rt.defineBuiltin("projectdb-set-option", [](Call& c) -> Value {
    lisp::checkArity(c, 3, 3);
    OpenDatabase& d = databaseArg(c, 0);
    const std::string& key = lisp::argStr(c, 1);
    const Value& value = c.args[2];
    const bool numeric = lisp::isNumber(value);
    if (!numeric && !lisp::is(value, lisp::Kind::String) && !lisp::isNil(value)) {
      throw LispError("bad argument type: stringp " + lisp::toPrin1(value));
    }
    const Variant v = numeric ? Variant::r8(lisp::toDouble(value)) : variantOf(c, value);
    const char* field = numeric ? "dNumber" : "sText";
    const long changed = execute(c, d, std::string("UPDATE tblGlobal SET ") + field + " = ? WHERE sKey = ?",
                                 Variant::array({v, Variant::string(key)}));
    if (changed == 0) {
      execute(c, d, std::string("INSERT INTO tblGlobal (sKey, bNumeric, ") + field + ") VALUES (?, ?, ?)",
              Variant::array({Variant::string(key), Variant::i2(numeric ? com::kVariantTrue : com::kVariantFalse), v}));
    }
    return value;
  });

  // Rebuilds a damaged file from what can still be read; the answer is the
  // report of what was kept.
  rt.defineBuiltin("projectdb-repair", [](Call& c) -> Value {
    lisp::checkArity(c, 1, 1);
    const std::string& path = lisp::argStr(c, 0);
    OpenDatabase d = createComponent(c);
    std::string report;
    long done = 0;
    check(d.tools->Repair(path, report, done), "projectdb-repair");
    if (done == 0) throw LispError("projectdb-repair: " + pendingError(*d.db.get(), "cannot repair \"" + path + "\""));
    return lisp::makeString(report);
  });
}

}  // namespace qs
