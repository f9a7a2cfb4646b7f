#include "oneline/oneline_feeder_lisp.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/block_lookup.h"
#include "core/doc_state.h"
#include "core/drawing_utils.h"
#include "core/lisp_framework.h"
#include "db/db_database.h"
#include "db/db_symbol_tables.h"
#include "db/project_connection.h"
#include "db/project_option.h"
#include "oneline/oneline_entities.h"
#include "oneline/oneline_feeder_jig.h"
#include "oneline/oneline_lisp_support.h"

namespace qs::elec {

using namespace olisp;

namespace {


void returnPoints(const std::vector<AcGePoint3d>& points) {
  if (points.empty()) return;
  ResultList out;
  out.beginList();
  for (const AcGePoint3d& p : points) out.addValue(p);
  out.finishList();
}

void returnIds(const std::vector<AcDbObjectId>& ids) {
  if (ids.empty()) return;
  ResultList out;
  out.beginList();
  for (const AcDbObjectId& id : ids) out.addValue(id);
  out.finishList();
}

// A point or nil; false for anything else.
bool readOptionalPoint(const resbuf*& c, AcGePoint3d& p, bool& present) {
  present = false;
  if (c == nullptr || c->restype == RTNIL || c->restype == RTLE) {
    if (c != nullptr && c->restype == RTNIL) c = c->rbnext;
    return true;
  }
  if (!readPoint(c, p)) return false;
  present = true;
  return true;
}

// A list of points (each a point or a list of numbers), or nil.
bool readPointList(const resbuf*& c, std::vector<AcGePoint3d>& points) {
  if (c != nullptr && c->restype == RTNIL) {
    c = c->rbnext;
    return true;
  }
  const resbuf* at = c;
  if (!enterList(at)) return false;
  while (at != nullptr && at->restype != RTLE) {
    AcGePoint3d p;
    if (!readListPoint(at, p)) return false;
    points.push_back(p);
  }
  if (!leaveList(at)) return false;
  c = at;
  return true;
}

// A string, or nil for none.
bool readOptionalString(const resbuf*& c, std::string& out) {
  if (c != nullptr && c->restype == RTNIL) {
    c = c->rbnext;
    out.clear();
    return true;
  }
  return readString(c, out);
}

// The feeder an interactive pick names, opened for write, and the picked
// point; false (nothing open) on a cancel or a pick of anything else.
bool pickFeeder(const char* prompt, Opened<oneLineConnection>& feeder, AcGePoint3d& at) {
  ads_name name;
  ads_point picked;
  if (acedEntSel(prompt, name, picked) != RTNORM) return false;
  AcDbObjectId id;
  if (acdbGetObjectId(id, name) != Acad::eOk) return false;
  if (acdbOpenObject(feeder.p, id, AcDb::kForWrite) != Acad::eOk) {
    feeder.p = nullptr;
    return false;
  }
  at.set(picked[0], picked[1], picked[2]);
  return true;
}

GlobalRecord* sharedGlobal() {
  qsPerDocData* doc = application() != nullptr ? application()->currentDocData() : nullptr;
  return doc != nullptr && doc->project() != nullptr ? doc->project()->sharedGlobal() : nullptr;
}

// One described feeder block: (blockName layerName type size [text value]).
struct BlockDescription {
  std::string block, layer, type, text;
  double size = 1.0, value = 0.0;
};

bool readBlockDescriptions(const resbuf*& c, std::vector<BlockDescription>& out) {
  if (c != nullptr && c->restype == RTNIL) {
    c = c->rbnext;
    return true;
  }
  const resbuf* at = c;
  if (!enterList(at)) return false;
  while (at != nullptr && at->restype != RTLE) {
    BlockDescription d;
    if (!enterList(at) || !readString(at, d.block) || !readOptionalString(at, d.layer) || !readString(at, d.type) ||
        !readReal(at, d.size)) {
      return false;
    }
    if (at != nullptr && at->restype != RTLE) {
      if (!readOptionalString(at, d.text)) return false;
      if (at != nullptr && at->restype != RTLE && !readReal(at, d.value)) return false;
    }
    if (!leaveList(at)) return false;
    out.push_back(d);
  }
  if (!leaveList(at)) return false;
  c = at;
  return true;
}

bool applyBlockDescription(oneLineConnection& feeder, const BlockDescription& d) {
  const AcDbObjectId block = blockNamed(d.block);
  if (block.isNull()) return false;
  if (!feeder.setFeederItem(d.type, block, d.size, false, nullptr, layerNamed(d.layer))) return false;
  // The item's own text and value travel with it for the LISP layer.
  feeder.setFeederItemData(d.type, d.text, d.value);
  return true;
}

}  // namespace

// --- creation and linking -------------------------------------------------------------------------

int feederConnect() {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  std::int32_t circuit = 0;
  AcDbObjectId up, down;
  if (!readInt(c, circuit) || !readObjectId(c, up)) return kStatusWrongType;
  // The argument between the two devices is not used: it is passed over
  // when the downstream device (or nil for none) follows it.
  if (c != nullptr && ((c->restype != RTENAME && c->restype != RTNIL) ||
                       (c->rbnext != nullptr && (c->rbnext->restype == RTENAME || c->rbnext->restype == RTNIL)))) {
    skipArgument(c);
  }
  bool hasDown = false;
  if (c != nullptr && c->restype == RTNIL) {
    c = c->rbnext;
  } else if (readObjectId(c, down)) {
    hasDown = true;
  } else {
    return kStatusWrongType;
  }
  std::int32_t slot = 1;
  std::vector<BlockDescription> blocks;
  std::string style;
  double height = 0.0;
  bool inLine = false;
  std::vector<AcGePoint3d> vertices;
  if (!readInt(c, slot) || !readBlockDescriptions(c, blocks) || !readOptionalString(c, style) ||
      !readReal(c, height) || !readBool(c, inLine) || (c != nullptr && !readPointList(c, vertices))) {
    return kStatusWrongType;
  }
  // Both devices must be one-line devices of this drawing.
  for (const AcDbObjectId& id : {up, down}) {
    if (id.isNull()) continue;
    oneLineDevice* dev = nullptr;
    if (acdbOpenObject(dev, id, AcDb::kForRead) != Acad::eOk) return kStatusBadData;
    dev->close();
  }
  auto* feeder = new oneLineConnection;
  feeder->setCircuitIndex(circuit);
  AcDbObjectId id;
  if (!appendToModelSpace(feeder, id)) {
    delete feeder;
    return kStatusOk;
  }
  feeder->setUpstreamDevice(up, false);
  if (hasDown) feeder->setDownstreamDevice(down, slot, false);
  if (vertices.size() >= 2) {
    feeder->setVertices(vertices);
  } else {
    feeder->resetRoute();
  }
  feeder->setTextHeight(height);
  feeder->setTextStyle(styleNamed(style));
  feeder->setTextInLine(inLine);
  for (const BlockDescription& d : blocks) applyBlockDescription(*feeder, d);
  feeder->close();
  returnEntity(id);
  return kStatusOk;
}

int feederSetIxCircuit() {
  return withOpened<oneLineConnection>(AcDb::kForWrite, [](Opened<oneLineConnection>& f, const resbuf*& c) {
    std::int32_t index = 0;
    if (!readInt(c, index)) return kStatusWrongType;
    if (f.p == nullptr) return kStatusBadData;
    f->setCircuitIndex(index);
    acedRetT();
    return kStatusOk;
  });
}

int feederSetUpConn() {
  return withOpened<oneLineConnection>(AcDb::kForWrite, [](Opened<oneLineConnection>& f, const resbuf*&) {
    if (f.p == nullptr) return kStatusBadData;
    f->relinkCopiedEnds();
    const AcDbObjectId self = f->objectId();
    const AcDbObjectId up = f->upstreamDevice();
    f.close();
    oneLineDevice* dev = nullptr;
    if (up.isNull() || acdbOpenObject(dev, up, AcDb::kForWrite) != Acad::eOk) return kStatusOk;
    dev->addConnection(self);
    dev->close();
    acedRetT();
    return kStatusOk;
  });
}

int feederSetDownConn() {
  return withOpened<oneLineConnection>(AcDb::kForWrite, [](Opened<oneLineConnection>& f, const resbuf*& c) {
    std::int32_t slot = 1;
    if (!readInt(c, slot)) return kStatusWrongType;
    if (f.p == nullptr) return kStatusBadData;
    f->relinkCopiedEnds();
    const AcDbObjectId down = f->downstreamDevice();
    if (down.isNull() || !f->setDownstreamDevice(down, slot, false)) return kStatusOk;
    acedRetT();
    return kStatusOk;
  });
}

int feederResetConn() {
  return withOpened<oneLineConnection>(AcDb::kForWrite, [](Opened<oneLineConnection>& f, const resbuf*&) {
    if (f.p == nullptr) return kStatusBadData;
    f->relinkCopiedEnds();
    if (f->resetRoute()) acedRetT();
    return kStatusOk;
  });
}

int oneLineGetIndexes() {
  return withOpened<AcDbEntity>(AcDb::kForRead, [](Opened<AcDbEntity>& e, const resbuf*&) {
    if (e.p == nullptr) return kStatusBadData;
    ResultList out;
    if (const oneLineDevice* dev = oneLineDevice::cast(e.p)) {
      out.beginList();
      out.addPair(std::int32_t{90}, dev->rowIndex());
      out.finishList();
      return kStatusOk;
    }
    const oneLineConnection* f = oneLineConnection::cast(e.p);
    if (f == nullptr) return kStatusBadData;
    // A device that is there tells its present row.
    const auto endIndex = [](AcDbObjectId device, std::int32_t stored) {
      oneLineDevice* dev = nullptr;
      if (device.isNull() || acdbOpenObject(dev, device, AcDb::kForRead) != Acad::eOk) return stored;
      const std::int32_t row = dev->rowIndex();
      dev->close();
      return row;
    };
    out.beginList();
    out.addPair(std::int32_t{90}, endIndex(f->upstreamDevice(), f->upstreamIndex()));
    out.addPair(std::int32_t{91}, endIndex(f->downstreamDevice(), f->downstreamIndex()));
    out.addPair(std::int32_t{93}, f->circuitIndex());
    out.finishList();
    return kStatusOk;
  });
}

int deviceUpstreamFeeders() {
  return withOpened<oneLineDevice>(AcDb::kForRead, [](Opened<oneLineDevice>& d, const resbuf*&) {
    if (d.p == nullptr) return kStatusBadData;
    std::vector<AcDbObjectId> ids;
    for (const AcDbObjectId& id : {d->feed1(), d->feed2()}) {
      if (!id.isNull() && !id.isErased()) ids.push_back(id);
    }
    returnIds(ids);
    return kStatusOk;
  });
}

int deviceDownstreamFeeders() {
  return withOpened<oneLineDevice>(AcDb::kForRead, [](Opened<oneLineDevice>& d, const resbuf*&) {
    if (d.p == nullptr) return kStatusBadData;
    std::vector<AcDbObjectId> ids;
    for (const AcDbObjectId& id : d->connections()) {
      if (!id.isErased()) ids.push_back(id);
    }
    returnIds(ids);
    return kStatusOk;
  });
}

int oneLineExplode() {
  return withOpened<AcDbEntity>(AcDb::kForRead, [](Opened<AcDbEntity>& e, const resbuf*&) {
    if (e.p == nullptr) return kStatusBadData;
    AcDbVoidPtrArray pieces;
    if (e->explode(pieces) != Acad::eOk) {
      for (void* piece : pieces) delete static_cast<AcDbEntity*>(piece);
      return kStatusOk;
    }
    e.close();
    std::vector<AcDbObjectId> ids;
    for (void* piece : pieces) {
      auto* entity = static_cast<AcDbEntity*>(piece);
      AcDbObjectId id;
      if (appendToModelSpaceAndClose(entity, id)) {
        ids.push_back(id);
      } else {
        delete entity;
      }
    }
    returnIds(ids);
    return kStatusOk;
  });
}

int feederHighlight() {
  return withOpened<oneLineConnection>(AcDb::kForRead, [](Opened<oneLineConnection>& f, const resbuf*& c) {
    std::int32_t segment = 0;
    if (!readInt(c, segment)) return kStatusWrongType;
    if (f.p == nullptr) return kStatusBadData;
    if (segment < 0 || segment + 1 >= static_cast<int>(f->vertices().size())) return kStatusBadData;
    f->highlightSegment(segment);
    acedRetT();
    return kStatusOk;
  });
}

// --- layers and texts ---------------------------------------------------------------------------------

int feederSetWireLayers() {
  return withOpened<oneLineConnection>(AcDb::kForWrite, [](Opened<oneLineConnection>& f, const resbuf*& c) {
    std::string textLayer, leaderLayer, leaderName;
    bool setText = false, setLeader = false;
    if (!readOptionalString(c, textLayer) || !readBool(c, setText) || !readOptionalString(c, leaderLayer) ||
        !readBool(c, setLeader)) {
      return kStatusWrongType;
    }
    struct ByType {
      std::string type, layer;
      bool set;
    };
    std::vector<ByType> byType;
    // (type layer flag) lists, given one by one or in one list.
    const auto readByType = [&](const resbuf*& at) {
      ByType b{};
      if (!enterList(at) || !readString(at, b.type) || !readOptionalString(at, b.layer) || !readBool(at, b.set) ||
          !leaveList(at)) {
        return false;
      }
      byType.push_back(b);
      return true;
    };
    while (c != nullptr && c->restype == RTLB) {
      if (c->rbnext != nullptr && c->rbnext->restype == RTLB) {
        const resbuf* at = c->rbnext;
        while (at != nullptr && at->restype == RTLB) {
          if (!readByType(at)) return kStatusWrongType;
        }
        if (!leaveList(at)) return kStatusWrongType;
        c = at;
      } else if (!readByType(c)) {
        return kStatusWrongType;
      }
    }
    double leaderSize = 0.0;
    const bool hasLeaderSettings = c != nullptr && c->restype != RTLE;
    if (hasLeaderSettings && (!readOptionalString(c, leaderName) || !readReal(c, leaderSize))) {
      return kStatusWrongType;
    }
    if (f.p == nullptr) return kStatusBadData;
    if (setText) f->setTextLayer(layerNamed(textLayer));
    const AcDbObjectId leader = setLeader ? layerNamed(leaderLayer) : f->leaderLayer();
    if (setLeader || hasLeaderSettings) {
      f->setLeaderSettings(leader, hasLeaderSettings ? leaderName : f->leaderStyleName(),
                           hasLeaderSettings ? leaderSize : f->leaderSize());
    }
    for (const ByType& b : byType) {
      if (b.set) f->setFeederItemLayerByType(b.type, layerNamed(b.layer));
    }
    acedRetT();
    return kStatusOk;
  });
}

int feederSetTextInLine() {
  return withOpened<oneLineConnection>(AcDb::kForWrite, [](Opened<oneLineConnection>& f, const resbuf*& c) {
    bool on = false;
    if (!readBool(c, on)) return kStatusWrongType;
    if (f.p == nullptr) return kStatusBadData;
    f->setTextInLine(on);
    acedRetT();
    return kStatusOk;
  });
}

int feederDoubleWidth() {
  return withOpened<oneLineConnection>(AcDb::kForWrite, [](Opened<oneLineConnection>& f, const resbuf*&) {
    if (f.p == nullptr) return kStatusBadData;
    f->doubleLabelWidth();
    acedRetT();
    return kStatusOk;
  });
}

// --- geometry ------------------------------------------------------------------------------------------

int feederSetStartPoint() {
  return withOpened<oneLineConnection>(AcDb::kForWrite, [](Opened<oneLineConnection>& f, const resbuf*& c) {
    AcGePoint3d p;
    if (!readPoint(c, p)) return kStatusWrongType;
    if (f.p == nullptr) return kStatusBadData;
    f->setStartPoint(p);
    acedRetT();
    return kStatusOk;
  });
}

int feederSetEndPoint() {
  return withOpened<oneLineConnection>(AcDb::kForWrite, [](Opened<oneLineConnection>& f, const resbuf*& c) {
    AcGePoint3d p;
    if (!readPoint(c, p)) return kStatusWrongType;
    if (f.p == nullptr) return kStatusBadData;
    f->setEndPoint(p);
    acedRetT();
    return kStatusOk;
  });
}

int feederSetPoints() {
  return withOpened<oneLineConnection>(AcDb::kForWrite, [](Opened<oneLineConnection>& f, const resbuf*& c) {
    std::vector<AcGePoint3d> points;
    if (!readPointList(c, points)) return kStatusWrongType;
    if (f.p == nullptr) return kStatusBadData;
    f->setVertices(points);
    acedRetT();
    return kStatusOk;
  });
}

int feederGetPoints() {
  return withOpened<oneLineConnection>(AcDb::kForRead, [](Opened<oneLineConnection>& f, const resbuf*&) {
    if (f.p == nullptr) return kStatusBadData;
    returnPoints(f->vertices());
    return kStatusOk;
  });
}

int feederGetPointsWithBreaks() {
  return withOpened<oneLineConnection>(AcDb::kForRead, [](Opened<oneLineConnection>& f, const resbuf*&) {
    if (f.p == nullptr) return kStatusBadData;
    returnPoints(f->verticesWithBreaks());
    return kStatusOk;
  });
}

int feederMoveSegment() {
  return withOpened<oneLineConnection>(AcDb::kForWrite, [](Opened<oneLineConnection>& f, const resbuf*& c) {
    std::int32_t segment = 0;
    AcGePoint3d p;
    if (!readInt(c, segment) || !readPoint(c, p)) return kStatusWrongType;
    if (f.p == nullptr) return kStatusBadData;
    if (!f->moveSegment(segment, p)) return kStatusBadData;
    acedRetT();
    return kStatusOk;
  });
}

int feederRemoveWirePoint() {
  return withOpened<oneLineConnection>(AcDb::kForWrite, [](Opened<oneLineConnection>& f, const resbuf*& c) {
    AcGePoint3d p;
    if (!readPoint(c, p)) return kStatusWrongType;
    if (f.p == nullptr) return kStatusBadData;
    returnInt(f->removeVertexNear(p) ? 0 : -1);
    return kStatusOk;
  });
}

int feederAddWirePoint() {
  acedRetNil();
  Opened<oneLineConnection> f;
  AcGePoint3d at;
  if (!pickFeeder("\nSelect point on feeder to insert segment at:", f, at)) return kStatusOk;
  if (f->insertVertexAt(at)) acedRetT();
  return kStatusOk;
}

int feederAddWirePointAtEnd() {
  acedRetNil();
  Opened<oneLineConnection> f;
  AcGePoint3d at;
  if (!pickFeeder("\nSelect feeder near end:", f, at)) return kStatusOk;
  if (f->addVertexAtEnd(at)) acedRetT();
  return kStatusOk;
}

// --- breaks --------------------------------------------------------------------------------------------------

int feederInsertWireBreak() {
  acedRetNil();
  Opened<oneLineConnection> f;
  AcGePoint3d at;
  if (!pickFeeder("\nSpecify point on feeder to insert break at:", f, at)) return kStatusOk;
  const AcDbObjectId block = blockNamed(projectOption(sharedGlobal(), "OLD-BLOCK-WIRE BREAK"));
  if (!block.isNull() && f->insertWireBreak(at, block)) acedRetT();
  return kStatusOk;
}

int feederRemoveWireBreak() {
  acedRetNil();
  Opened<oneLineConnection> f;
  AcGePoint3d at;
  if (!pickFeeder("\nSelect feeder near break to remove:", f, at)) return kStatusOk;
  if (f->removeWireBreak(at)) acedRetT();
  return kStatusOk;
}

int feederInsertAutoBreaks() {
  return withOpened<oneLineConnection>(AcDb::kForWrite, [](Opened<oneLineConnection>& f, const resbuf*& c) {
    std::int32_t segment = 0;
    AcGePoint3d p;
    double scale = 1.0;
    std::string name;
    if (!readInt(c, segment) || !readPoint(c, p) || !readReal(c, scale) || !readString(c, name)) {
      return kStatusWrongType;
    }
    if (f.p == nullptr) return kStatusBadData;
    const AcDbObjectId block = blockNamed(name);
    if (!block.isNull() && f->insertAutoBreak(segment, p, scale, block)) acedRetT();
    return kStatusOk;
  });
}

int feederRemoveAutoBreaks() {
  return withOpened<oneLineConnection>(AcDb::kForWrite, [](Opened<oneLineConnection>& f, const resbuf*&) {
    if (f.p == nullptr) return kStatusBadData;
    f->removeAutoBreaks();
    acedRetT();
    return kStatusOk;
  });
}

// --- feeder blocks --------------------------------------------------------------------------------------------

int feederInsertBlock() {
  return withOpened<oneLineConnection>(AcDb::kForWrite, [](Opened<oneLineConnection>& f, const resbuf*& c) {
    std::string type, name;
    bool flip = false, hasPoint = false, ask = false;
    double size = 1.0;
    AcGePoint3d at;
    if (!readString(c, type) || !readBool(c, flip) || !readString(c, name) || !readReal(c, size)) {
      return kStatusWrongType;
    }
    // T instead of a point: the user places the block.
    if (c != nullptr && c->restype == RTT) {
      ask = true;
      c = c->rbnext;
    } else if (!readOptionalPoint(c, at, hasPoint)) {
      return kStatusWrongType;
    }
    if (f.p == nullptr) return kStatusBadData;
    const AcDbObjectId block = blockNamed(name);
    if (block.isNull()) return kStatusOk;
    if (ask) {
      OneLineConnectionJig jig(false, nullptr);
      bool cancelled = false;
      hasPoint = jig.askFeederBlockLocation(at, cancelled);
      if (cancelled) return kStatusOk;
    }
    if (f->setFeederItem(type, block, size, flip, hasPoint ? &at : nullptr)) acedRetT();
    return kStatusOk;
  });
}

int feederRemoveBlock() {
  return withOpened<oneLineConnection>(AcDb::kForWrite, [](Opened<oneLineConnection>& f, const resbuf*& c) {
    std::string type;
    if (!readString(c, type)) return kStatusWrongType;
    if (f.p == nullptr) return kStatusBadData;
    if (f->removeFeederItem(type)) acedRetT();
    return kStatusOk;
  });
}

int feederFlipBlock() {
  return withOpened<oneLineConnection>(AcDb::kForWrite, [](Opened<oneLineConnection>& f, const resbuf*& c) {
    std::string type;
    if (!readString(c, type)) return kStatusWrongType;
    if (f.p == nullptr) return kStatusBadData;
    if (f->flipFeederItem(type)) acedRetT();
    return kStatusOk;
  });
}

int feederSetBlockLocation() {
  return withOpened<oneLineConnection>(AcDb::kForWrite, [](Opened<oneLineConnection>& f, const resbuf*& c) {
    std::string type;
    AcGePoint3d p;
    bool flip = false;
    if (!readString(c, type) || !readPoint(c, p) || !readBool(c, flip)) return kStatusWrongType;
    if (f.p == nullptr) return kStatusBadData;
    if (f->setFeederItemLocation(type, p, flip)) acedRetT();
    return kStatusOk;
  });
}

int feederGetBlockInfo() {
  return withOpened<oneLineConnection>(AcDb::kForRead, [](Opened<oneLineConnection>& f, const resbuf*& c) {
    std::string type;
    if (!readString(c, type)) return kStatusWrongType;
    if (f.p == nullptr) return kStatusBadData;
    const oneLineConnection::Item* item = f->feederItem(type);
    if (item == nullptr || !item->block) return kStatusOk;
    ResultList out;
    out.beginList();
    out.addPair("sType", item->type);
    out.addPair("sBlock", nameOf(item->block->blockTableRecord()));
    out.addPair("sLayer", nameOf(item->layer));
    out.addPair("pBlock", item->block->position());
    out.addPairBool("bFlip", isFlipped(*item->block));
    out.addPair("iSegment", item->segment);
    out.addPair("dDistance", item->distance);
    out.addPair("dScale", std::fabs(item->block->scaleFactors().sx));
    out.addPair("sText", item->text);
    out.addPair("dValue", item->value);
    out.finishList();
    return kStatusOk;
  });
}

int oneLineGetMeterInfo() {
  return withOpened<AcDbEntity>(AcDb::kForRead, [](Opened<AcDbEntity>& e, const resbuf*&) {
    if (e.p == nullptr) return kStatusBadData;
    const AcDbBlockReference* meter = nullptr;
    AcDbObjectId layer;
    if (const oneLinePanel* panel = oneLinePanel::cast(e.p)) {
      meter = panel->block(oneLinePanel::kMeter);
      layer = panel->blockLayer(oneLinePanel::kMeter);
    } else if (const oneLineConnection* feeder = oneLineConnection::cast(e.p)) {
      const oneLineConnection::Item* item = feeder->feederItem("Meter");
      if (item != nullptr) {
        meter = item->block.get();
        layer = item->layer;
      }
    } else {
      return kStatusBadData;
    }
    if (meter == nullptr) return kStatusOk;
    ResultList out;
    out.beginList();
    out.addPair("sMeterBlock", nameOf(meter->blockTableRecord()));
    out.addPair("sMeterLayer", nameOf(layer));
    out.addPair("pBlock", meter->position());
    out.addPairBool("bFlipMeter", isFlipped(*meter));
    out.finishList();
    return kStatusOk;
  });
}

namespace {

template <bool Start>
int setEndBlock() {
  return withOpened<oneLineConnection>(AcDb::kForWrite, [](Opened<oneLineConnection>& f, const resbuf*& c) {
    std::string name;
    if (!readOptionalString(c, name)) return kStatusWrongType;
    if (f.p == nullptr) return kStatusBadData;
    const AcDbObjectId block = blockNamed(name);
    if (!name.empty() && block.isNull()) return kStatusOk;
    if (Start) {
      f->setStartBlock(block);
    } else {
      f->setEndBlock(block);
    }
    acedRetT();
    return kStatusOk;
  });
}

}  // namespace

int feederSetStartBlock() { return setEndBlock<true>(); }
int feederSetEndBlock() { return setEndBlock<false>(); }

// --- drawing a new feeder -------------------------------------------------------------------------------------

namespace {

int runFeederJig(bool fromEquipment) {
  acedRetNil();
  OneLineConnectionJig jig(fromEquipment, sharedGlobal());
  std::vector<AcGePoint3d> points;
  if (!jig.run(points)) return kStatusOk;
  returnPoints(points);
  return kStatusOk;
}

}  // namespace

int feederInsertLine() { return runFeederJig(true); }
int feederInsertLineWithoutPanel() { return runFeederJig(false); }

}  // namespace qs::elec
