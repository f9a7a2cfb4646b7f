// What the reader and writer of drawing files agree on beyond the tags:
// which classes the file format knows by their own object types, how proxy
// records are numbered, and the symbol tables in file order.
#pragma once

#include <string>

#include "db/db_database.h"
#include "db/db_proxy.h"

namespace qs::dxf {

// Proxy entity and proxy object class ids, and the first application class
// id: a proxy's class is CLASSES entry (id - kFirstClassId).
constexpr int kProxyEntityClassId = 498;
constexpr int kProxyObjectClassId = 499;
constexpr int kFirstClassId = 500;

// The dictionary of plot style names under the named-object dictionary, and
// the name every drawing has in it.
inline constexpr const char* kPlotStyleDictionary = "ACAD_PLOTSTYLENAME";
inline constexpr const char* kDefaultPlotStyle = "Normal";

// How an object is written.
enum class Form {
  Native,    // under its own object type, with its own DXF items
  Custom,    // a plug-in class: a proxy record of its own record
  Proxy,     // a proxy read from a record: written back as the proxy it was
  Verbatim,  // a proxy of an object type the host does not know: its items as read
};
Form formOf(const AcDbObject& obj);

// Registers the host's entity and object classes in the class dictionary so
// lookups by DXF name find them before any instance exists.
void registerFileClasses();

// The symbol tables in the order a file lists them.
struct TableKind {
  const char* name;  // the table and record object type
  AcDbObjectId AcDbDatabase::Store::*field;
  AcDbSymbolTable* (*makeTable)();
  AcRxClass* (*recordClass)();
};
const TableKind* tableKinds(size_t& count);

// The upper-case DXF name a class is written under (its class name when it
// declares none).
std::string dxfNameOf(const AcRxClass* cls);

}  // namespace qs::dxf
