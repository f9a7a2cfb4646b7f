#include "oneline/oneline_lisp.h"

#include <cstdint>
#include <string>

#include "core/block_lookup.h"
#include "core/drawing_utils.h"
#include "core/lisp_framework.h"
#include "db/db_database.h"
#include "db/db_symbol_tables.h"
#include "oneline/oneline_entities.h"
#include "oneline/oneline_lisp_support.h"
#include "oneline/oneline_panel_lisp.h"

namespace qs::elec {

using namespace olisp;

namespace {

// The optional text settings shared by both inserts.
struct TextSettings {
  AcDbObjectId style, layer, leaderLayer;
  std::string leaderName;
};

bool readTextSettings(const resbuf*& c, TextSettings& out) {
  std::string style, layer, leaderLayer;
  if (!readString(c, style) || !readString(c, layer) || !readString(c, leaderLayer) ||
      !readString(c, out.leaderName)) {
    return false;
  }
  out.style = styleNamed(style);
  out.layer = layerNamed(layer);
  out.leaderLayer = layerNamed(leaderLayer);
  return true;
}

int appendAndReturn(oneLineDevice* device) {
  AcDbObjectId id;
  if (!appendToModelSpace(device, id)) {
    delete device;
    return kStatusOk;
  }
  device->close();
  returnEntity(id);
  return kStatusOk;
}

}  // namespace

int oneLineInsertBlock() {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  std::string table, blockName;
  std::int32_t index = 0;
  AcGePoint3d at;
  double textScale = 0.0;
  if (!readString(c, table) || !readInt(c, index) || !readPoint(c, at) || !readString(c, blockName) ||
      !readReal(c, textScale)) {
    return kStatusWrongType;
  }
  TextSettings text;
  double leaderSize = 0.0;
  if (c != nullptr && c->restype == RTSTR && (!readTextSettings(c, text) || !readReal(c, leaderSize))) {
    return kStatusWrongType;
  }
  const AcDbObjectId block = blockNamed(blockName);
  if (block.isNull()) return kStatusOk;
  auto* device = new oneLineBlock(at, block);
  device->setDatabaseLink(table, index);
  device->setTextScale(textScale);
  device->setTextStyle(text.style);
  device->setTextLayer(text.layer);
  device->setLeaderSettings(text.leaderLayer, text.leaderName, leaderSize);
  return appendAndReturn(device);
}

int oneLineInsertPanel() {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  std::string table;
  std::int32_t index = 0;
  AcGePoint3d a, b;
  AcDbObjectId top, bottom, main;
  bool verticalAllowed = false;
  if (!readString(c, table) || !readInt(c, index) || !readPoint(c, a) || !readPoint(c, b) ||
      !readBlockArgument(c, top) || !readBlockArgument(c, bottom) || !readBlockArgument(c, main) ||
      !readBool(c, verticalAllowed)) {
    return kStatusWrongType;
  }
  TextSettings text;
  double inset = 0.0, scale = 1.0, leaderSize = 0.0;
  bool hasBus = true, startsAtTop = true;
  if (c != nullptr && c->restype == RTSTR) {
    if (!readTextSettings(c, text) || !readReal(c, inset) || !readReal(c, scale) || !readReal(c, leaderSize) ||
        !readBool(c, hasBus) || !readBool(c, startsAtTop)) {
      return kStatusWrongType;
    }
  }
  auto* panel = new oneLinePanel(a, b, top, bottom, main, verticalAllowed, inset, scale, hasBus, startsAtTop);
  panel->setDatabaseLink(table, index);
  panel->setTextStyle(text.style);
  panel->setTextLayer(text.layer);
  panel->setLeaderSettings(text.leaderLayer, text.leaderName, leaderSize);
  return appendAndReturn(panel);
}

int oneLineSetReference() {
  return withOpened<oneLineDevice>(AcDb::kForWrite, [](Opened<oneLineDevice>& device, const resbuf*& c) {
    std::string table;
    std::int32_t index = 0;
    if (!readString(c, table) || !readInt(c, index)) return kStatusWrongType;
    if (device.p == nullptr) return kStatusBadData;
    device->setDatabaseLink(table, index);
    acedRetT();
    return kStatusOk;
  });
}

int oneLineGetDefaultInPoint() {
  return withOpened<oneLineDevice>(AcDb::kForRead, [](Opened<oneLineDevice>& device, const resbuf*& c) {
    std::int32_t circuit = 1;
    if (c != nullptr && !readInt(c, circuit)) return kStatusWrongType;
    if (device.p == nullptr) return kStatusBadData;
    returnPoint(device->inPoint(circuit));
    return kStatusOk;
  });
}

int oneLineGetDefaultOutPoint() {
  return withOpened<oneLineDevice>(AcDb::kForRead, [](Opened<oneLineDevice>& device, const resbuf*&) {
    if (device.p == nullptr) return kStatusBadData;
    returnPoint(device->outPoint());
    return kStatusOk;
  });
}

int oneLineGetDefaultInDirection() {
  return withOpened<oneLineDevice>(AcDb::kForRead, [](Opened<oneLineDevice>& device, const resbuf*& c) {
    std::int32_t circuit = 1;
    if (c != nullptr && !readInt(c, circuit)) return kStatusWrongType;
    if (device.p == nullptr) return kStatusBadData;
    acedRetStr(device->inDirection(circuit).c_str());
    return kStatusOk;
  });
}

int oneLineGetDefaultOutDirection() {
  return withOpened<oneLineDevice>(AcDb::kForRead, [](Opened<oneLineDevice>& device, const resbuf*&) {
    if (device.p == nullptr) return kStatusBadData;
    acedRetStr(device->outDirection().c_str());
    return kStatusOk;
  });
}

int oneLineGetPanelPoints() {
  return withOpened<oneLinePanel>(AcDb::kForRead, [](Opened<oneLinePanel>& panel, const resbuf*&) {
    if (panel.p == nullptr) return kStatusBadData;
    ResultList out;
    out.beginList();
    out.addValue(panel->cornerTopLeft());
    out.addValue(panel->cornerBottomRight());
    out.finishList();
    return kStatusOk;
  });
}

int oneLineGetBusPoints() {
  return withOpened<oneLinePanel>(AcDb::kForRead, [](Opened<oneLinePanel>& panel, const resbuf*&) {
    if (panel.p == nullptr) return kStatusBadData;
    oneLinePanel::BusPoints bus;
    if (!panel->getBusPoints(bus)) return kStatusOk;
    ResultList out;
    out.beginList();
    addBusPointPairs(out, bus);
    out.finishList();
    return kStatusOk;
  });
}

int oneLineIncludeBus() {
  return withOpened<oneLinePanel>(AcDb::kForRead, [](Opened<oneLinePanel>& panel, const resbuf*&) {
    if (panel.p == nullptr) return kStatusBadData;
    if (panel->hasBus()) acedRetT();
    return kStatusOk;
  });
}

int oneLineDrawBus() {
  return withOpened<oneLinePanel>(AcDb::kForWrite, [](Opened<oneLinePanel>& panel, const resbuf*& c) {
    bool show = false;
    if (!readBool(c, show)) return kStatusWrongType;
    if (panel.p == nullptr) return kStatusBadData;
    if (show) {
      panel->showBus();
    } else {
      panel->hideBus();
    }
    acedRetT();
    return kStatusOk;
  });
}

int oneLinePanelInsertMeter() {
  return withOpened<oneLinePanel>(AcDb::kForWrite, [](Opened<oneLinePanel>& panel, const resbuf*& c) {
    std::string name;
    if (!readString(c, name)) return kStatusWrongType;
    AcGePoint3d at;
    bool hasPoint = false;
    bool flip = false;
    if (c != nullptr && c->restype != RTNIL) {
      if (!readPoint(c, at) || !readBool(c, flip)) return kStatusWrongType;
      hasPoint = true;
    }
    if (panel.p == nullptr) return kStatusBadData;
    const AcDbObjectId block = blockNamed(name);
    if (block.isNull()) return kStatusOk;
    panel->setMeterBlock(block);
    if (hasPoint) panel->setMeterPoint(at, flip);
    acedRetT();
    return kStatusOk;
  });
}

int oneLinePanelRemoveMeter() {
  return withOpened<oneLinePanel>(AcDb::kForWrite, [](Opened<oneLinePanel>& panel, const resbuf*&) {
    if (panel.p == nullptr) return kStatusBadData;
    panel->removeMeter();
    acedRetT();
    return kStatusOk;
  });
}

int oneLinePanelGetMeterBlock() {
  return withOpened<oneLinePanel>(AcDb::kForRead, [](Opened<oneLinePanel>& panel, const resbuf*&) {
    if (panel.p == nullptr) return kStatusBadData;
    acedRetStr(panel->meterBlockName().c_str());
    return kStatusOk;
  });
}

int oneLineGetPanelBumpPoints() {
  return withOpened<oneLinePanel>(AcDb::kForRead, [](Opened<oneLinePanel>& panel, const resbuf*&) {
    if (panel.p == nullptr) return kStatusBadData;
    if (!panel->hasBump()) return kStatusOk;
    AcGePoint3d p1, p2;
    panel->getBump(p1, p2);
    ResultList out;
    out.beginList();
    out.addValue(p1);
    out.addValue(p2);
    out.addValue(panel->bumpSide());
    out.finishList();
    return kStatusOk;
  });
}

int oneLineSetPanelBumpPoints() {
  return withOpened<oneLinePanel>(AcDb::kForWrite, [](Opened<oneLinePanel>& panel, const resbuf*& c) {
    AcGePoint3d p, q;
    std::int32_t side = -1;
    if (!readPoint(c, p) || !readPoint(c, q) || !readInt(c, side)) return kStatusWrongType;
    if (panel.p == nullptr) return kStatusBadData;
    panel->setBump(p, q, side);
    acedRetT();
    return kStatusOk;
  });
}

int oneLineGetBlockName() {
  return withOpened<oneLineBlock>(AcDb::kForRead, [](Opened<oneLineBlock>& device, const resbuf*&) {
    if (device.p == nullptr) return kStatusBadData;
    AcDbBlockTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, device->symbol().blockTableRecord(), AcDb::kForRead) != Acad::eOk) return kStatusOk;
    acedRetStr(rec->getName().c_str());
    rec->close();
    return kStatusOk;
  });
}

int oneLineSetBlockScale() {
  return withOpened<oneLineDevice>(AcDb::kForWrite, [](Opened<oneLineDevice>& device, const resbuf*& c) {
    double scale = 0.0;
    if (!readReal(c, scale)) return kStatusWrongType;
    if (device.p == nullptr) return kStatusBadData;
    device->setBlockScale(scale);
    acedRetT();
    return kStatusOk;
  });
}

int oneLineHighlightDevice() {
  return withOpened<oneLineDevice>(AcDb::kForRead, [](Opened<oneLineDevice>& device, const resbuf*& c) {
    bool on = false;
    if (!readBool(c, on)) return kStatusWrongType;
    if (device.p == nullptr) return kStatusBadData;
    if (on) {
      device->highlight();
    } else {
      device->unhighlight();
    }
    acedRetT();
    return kStatusOk;
  });
}

int oneLineExtents() {
  return withOpened<AcDbEntity>(AcDb::kForRead, [](Opened<AcDbEntity>& entity, const resbuf*&) {
    if (entity.p == nullptr) return kStatusBadData;
    AcGePoint3d lo, hi;
    if (const oneLinePanel* panel = oneLinePanel::cast(entity.p)) {
      lo = panel->cornerTopLeft();
      hi = panel->cornerBottomRight();
    } else {
      AcDbExtents ext;
      if (entity->getGeomExtents(ext) != Acad::eOk || ext.isEmpty()) return kStatusOk;
      lo = ext.minPoint();
      hi = ext.maxPoint();
    }
    ResultList out;
    out.beginList();
    out.addValue(lo);
    out.addValue(hi);
    out.finishList();
    return kStatusOk;
  });
}

}  // namespace qs::elec
