#include "dxf/dxf_common.h"

#include <algorithm>
#include <cctype>

#include "db/db_dictionary.h"
#include "db/db_slot.h"
#include "db/entities.h"

namespace qs::dxf {

namespace {

// The classes whose objects a file carries under their own object type.
const std::vector<AcRxClass*>& nativeClasses() {
  static const std::vector<AcRxClass*> classes = {
      AcDbLine::desc(), AcDbPoint::desc(), AcDbCircle::desc(), AcDbArc::desc(), AcDbPolyline::desc(),
      AcDb2dPolyline::desc(), AcDb2dVertex::desc(), AcDbSequenceEnd::desc(), AcDbText::desc(),
      AcDbAttributeDefinition::desc(), AcDbAttribute::desc(), AcDbMText::desc(), AcDbBlockReference::desc(),
      AcDbLeader::desc(), AcDbDictionary::desc(), AcDbXrecord::desc(),
      AcDbBlockTable::desc(), AcDbLayerTable::desc(), AcDbLinetypeTable::desc(), AcDbTextStyleTable::desc(),
      AcDbRegAppTable::desc(), AcDbDimStyleTable::desc(), AcDbViewportTable::desc(), AcDbViewTable::desc(),
      AcDbUCSTable::desc(), AcDbBlockTableRecord::desc(), AcDbLayerTableRecord::desc(),
      AcDbLinetypeTableRecord::desc(), AcDbTextStyleTableRecord::desc(), AcDbRegAppTableRecord::desc(),
      AcDbDimStyleTableRecord::desc(), AcDbViewportTableRecord::desc(), AcDbViewTableRecord::desc(),
      AcDbUCSTableRecord::desc(),
  };
  return classes;
}

template <class T>
AcRxClass* descOf() {
  return T::desc();
}

// Tables have no pseudo-constructor of their own.
template <class T>
AcDbSymbolTable* newTable() {
  return new T;
}

const TableKind kTables[] = {
    {"VPORT", &AcDbDatabase::Store::viewportTable, newTable<AcDbViewportTable>, descOf<AcDbViewportTableRecord>},
    {"LTYPE", &AcDbDatabase::Store::linetypeTable, newTable<AcDbLinetypeTable>, descOf<AcDbLinetypeTableRecord>},
    {"LAYER", &AcDbDatabase::Store::layerTable, newTable<AcDbLayerTable>, descOf<AcDbLayerTableRecord>},
    {"STYLE", &AcDbDatabase::Store::textStyleTable, newTable<AcDbTextStyleTable>, descOf<AcDbTextStyleTableRecord>},
    {"VIEW", &AcDbDatabase::Store::viewTable, newTable<AcDbViewTable>, descOf<AcDbViewTableRecord>},
    {"UCS", &AcDbDatabase::Store::ucsTable, newTable<AcDbUCSTable>, descOf<AcDbUCSTableRecord>},
    {"APPID", &AcDbDatabase::Store::regAppTable, newTable<AcDbRegAppTable>, descOf<AcDbRegAppTableRecord>},
    {"DIMSTYLE", &AcDbDatabase::Store::dimStyleTable, newTable<AcDbDimStyleTable>, descOf<AcDbDimStyleTableRecord>},
    {"BLOCK_RECORD", &AcDbDatabase::Store::blockTable, newTable<AcDbBlockTable>, descOf<AcDbBlockTableRecord>},
};

}  // namespace

void registerFileClasses() {
  static const bool done = (db::registerDatabaseClasses(), nativeClasses(), true);
  (void)done;
}

Form formOf(const AcDbObject& obj) {
  if (const auto* p = AcDbProxyEntity::cast(&obj)) return p->proxyData().record.empty() ? Form::Verbatim : Form::Proxy;
  if (const auto* p = AcDbProxyObject::cast(&obj)) return p->proxyData().record.empty() ? Form::Verbatim : Form::Proxy;
  const auto& natives = nativeClasses();
  return std::find(natives.begin(), natives.end(), obj.isA()) != natives.end() ? Form::Native : Form::Custom;
}

const TableKind* tableKinds(size_t& count) {
  count = std::size(kTables);
  return kTables;
}

std::string dxfNameOf(const AcRxClass* cls) {
  std::string name = cls->dxfName();
  if (name.empty()) name = cls->name();
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace qs::dxf
