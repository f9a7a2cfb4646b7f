// A second interface of the project database component, for the host's own
// LISP functions and for creating projects: statements with bound values,
// creating a database file and rebuilding a damaged one. Obtained from the
// component with QueryInterface; errors are pending errors as for the main
// interface (LastError / ErrorPending).
#pragma once

#include <string>

#include "com/component.h"
#include "com/variant.h"

namespace qs::com {

inline constexpr const char* kProjectDatabaseToolsInterfaceId = "{9B61A0E2-5C3D-4F7A-8E21-3D6C0F4B7A19}";

class IProjectDatabaseTools : public IUnknown {
 public:
  // Creates a database file that must not exist yet and opens it.
  virtual HRESULT Create(const std::string& path, long& done) = 0;
  // A select whose '?' placeholders take the values of params (an array of
  // Variants, or empty); rows in the layout of IProjectDatabase::Select.
  virtual HRESULT SelectWith(const std::string& sql, const Variant& params, Variant& rows, short& any) = 0;
  // One action statement with bound values: changes is the number of rows
  // it changed, lastKey the key of the last row inserted.
  virtual HRESULT ExecuteWith(const std::string& sql, const Variant& params, long& changes, long& lastKey) = 0;
  // Rebuilds a damaged database file: every row that can still be read goes
  // into a fresh file with the same tables and indexes, which then replaces
  // the file; the damaged file is kept beside it, its name ending in
  // ".damaged". report says where rows were lost. The file must not be open
  // in this component.
  virtual HRESULT Repair(const std::string& path, std::string& report, long& done) = 0;
};

}  // namespace qs::com
