#include "core/class_registry.h"

#include <string>

#include "oneline/oneline_entities.h"
#include "raceways/raceway_entities.h"
#include "rooms/ltg_group_entity.h"
#include "rooms/room_entity.h"

QS_RX_DEFINE_PLUGIN_MEMBERS(elecRoom)
QS_RX_DEFINE_PLUGIN_MEMBERS(ltgGroup)
QS_RX_DEFINE_PLUGIN_MEMBERS(oneLineDevice)
QS_RX_DEFINE_PLUGIN_MEMBERS(oneLineBlock)
QS_RX_DEFINE_PLUGIN_MEMBERS(oneLinePanel)
QS_RX_DEFINE_PLUGIN_MEMBERS(oneLineConnection)
QS_RX_DEFINE_PLUGIN_MEMBERS(ElecConduit)
QS_RX_DEFINE_PLUGIN_MEMBERS(ElecCableTray)

namespace qs::elec {

namespace {

constexpr const char* kCompany = "Quillon Software, Inc";
constexpr const char* kWebAddress = "https://quillon.example/electrical";

std::string applicationString(const char* displayName) {
  return std::string("\"") + displayName + "|" + kCompany + "|" + kWebAddress + "\"";
}

template <class T>
AcRxObject* construct() {
  return new T();
}

struct ClassEntry {
  AcRxClass** desc;
  const char* name;
  const char* parent;
  AcRxPseudoConstructor constructor;
  const char* dxfName;
  const char* displayName;
};

// In registration order: a base class before the classes derived from it.
const ClassEntry kClasses[] = {
    {&elecRoom::gpDesc, "elecRoom", "AcDbEntity", construct<elecRoom>, "QS_ELECROOM", "Room"},
    {&ElecCableTray::gpDesc, "ElecCableTray", "AcDbCurve", construct<ElecCableTray>, "QSELECCABLETRAY",
     "Electrical Cable Tray Centerline"},
    {&ElecConduit::gpDesc, "ElecConduit", "AcDbCurve", construct<ElecConduit>, "QSELECCONDUIT",
     "Electrical Conduit Centerline"},
    {&ltgGroup::gpDesc, "ltgGroup", "AcDbEntity", construct<ltgGroup>, "QS_LTGGROUP", "Lighting Group"},
    {&oneLineDevice::gpDesc, "oneLineDevice", "AcDbEntity", construct<oneLineDevice>, "QS_ELECONELINEDEVICE",
     "qs_elec-oneLineDevice"},
    {&oneLineBlock::gpDesc, "oneLineBlock", "oneLineDevice", construct<oneLineBlock>, "QS_ELECONELINEBLOCK",
     "qs_elec-oneLineBlock"},
    {&oneLinePanel::gpDesc, "oneLinePanel", "oneLineDevice", construct<oneLinePanel>, "QS_ELECONELINEPANEL",
     "qs_elec-oneLinePanel"},
    {&oneLineConnection::gpDesc, "oneLineConnection", "AcDbEntity", construct<oneLineConnection>,
     "QS_ELECONELINECONNECTION", "oneLineWire"},
};

// Removal: derived classes before their base.
AcRxClass** const kRemovalOrder[] = {
    &elecRoom::gpDesc,     &ElecCableTray::gpDesc, &ElecConduit::gpDesc,   &ltgGroup::gpDesc,
    &oneLinePanel::gpDesc, &oneLineBlock::gpDesc,  &oneLineDevice::gpDesc, &oneLineConnection::gpDesc,
};

}  // namespace

void registerClasses() {
  for (const ClassEntry& c : kClasses) {
    AcRxObject* existing = acrxClassDictionary()->at(c.name);
    // Another module's class under our name would make every drawing
    // ambiguous: stop rather than corrupt them.
    if (existing != nullptr && existing != *c.desc) acrx_abort("Class mismatch");
    const std::string app = applicationString(c.displayName);
    *c.desc = newAcRxClass(c.name, c.parent, 1, 1, 1, c.constructor, c.dxfName, app.c_str());
  }
  acrxBuildClassHierarchy();
}

void removeClasses() {
  for (AcRxClass** desc : kRemovalOrder) {
    deleteAcRxClass(*desc);
    *desc = nullptr;
  }
}

}  // namespace qs::elec
