#include "oneline/oneline_panel_lisp.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

#include "oneline/oneline_entities.h"
#include "oneline/oneline_lisp.h"
#include "oneline/oneline_lisp_support.h"
#include "oneline/oneline_panel_jigs.h"

namespace qs::elec {

using namespace olisp;

namespace {

bool atEnd(const resbuf* c) { return c == nullptr || c->restype == RTLE; }

// A layer argument and its change flag: "name flag" one after the other, or
// the two in a list. Arguments that have ended count as an absent (false)
// flag. With the flag set, an empty name means the entity's own layer.
struct LayerChange {
  bool change = false;
  std::string name;
};

bool readLayerChange(const resbuf*& c, LayerChange& out) {
  out = LayerChange();
  if (atEnd(c)) return true;
  const resbuf* at = c;
  const bool listed = c->restype == RTLB;
  if (listed) c = c->rbnext;
  if (c != nullptr && c->restype == RTNIL) {
    c = c->rbnext;
  } else if (!readString(c, out.name)) {
    c = at;
    return false;
  }
  if (listed && c != nullptr && c->restype == RTDOTE) c = c->rbnext;
  if (!readBool(c, out.change) || (listed && !leaveList(c))) {
    c = at;
    return false;
  }
  return true;
}

// The layer a change names; false for a name the drawing does not have.
bool resolveLayer(const LayerChange& change, AcDbObjectId& id) {
  id = layerNamed(change.name);
  return change.name.empty() || !id.isNull();
}

// The optional leader name and size that end the layer functions.
struct LeaderSettings {
  bool present = false;
  std::string name;
  double size = 0.0;
};

bool readLeaderSettings(const resbuf*& c, LeaderSettings& out) {
  if (atEnd(c)) return true;
  if (c->restype == RTNIL) {
    c = c->rbnext;
  } else if (!readString(c, out.name)) {
    return false;
  }
  if (!atEnd(c) && !readReal(c, out.size)) return false;
  out.present = true;
  return true;
}

// Reads the layer changes in order, then the leader settings; status 2 for a
// mistyped argument, 3 for a layer name the drawing does not have.
template <size_t N>
int readLayerArguments(const resbuf*& c, LayerChange (&changes)[N], AcDbObjectId (&ids)[N],
                       LeaderSettings& leader) {
  for (size_t i = 0; i < N; ++i) {
    if (!readLayerChange(c, changes[i])) return kStatusWrongType;
  }
  if (!readLeaderSettings(c, leader)) return kStatusWrongType;
  for (size_t i = 0; i < N; ++i) {
    if (changes[i].change && !resolveLayer(changes[i], ids[i])) return kStatusBadData;
  }
  return kStatusOk;
}

// The text and leader layers every device has, and the leader settings.
void applyDeviceLayers(oneLineDevice& device, const LayerChange& text, AcDbObjectId textId,
                       const LayerChange& leaderLayer, AcDbObjectId leaderId, const LeaderSettings& leader) {
  if (text.change) device.setTextLayer(textId);
  const AcDbObjectId layer = leaderLayer.change ? leaderId : device.leaderLayer();
  const std::string name = leader.present ? leader.name : device.leaderStyleName();
  const double size = leader.present ? leader.size : device.leaderSize();
  device.setLeaderSettings(layer, name, size);
}

// A point, or nil for none.
bool readOptionalPoint(const resbuf*& c, std::optional<AcGePoint3d>& out) {
  out.reset();
  if (c != nullptr && c->restype == RTNIL) {
    c = c->rbnext;
    return true;
  }
  AcGePoint3d p;
  if (!readPoint(c, p)) return false;
  out = p;
  return true;
}

// A handler that gives the panel one point: status 2 without it.
template <class Apply>
int withPanelPoint(Apply&& apply) {
  return withOpened<oneLinePanel>(AcDb::kForWrite, [&](Opened<oneLinePanel>& panel, const resbuf*& c) -> int {
    AcGePoint3d p;
    if (!readPoint(c, p)) return kStatusWrongType;
    if (panel.p == nullptr) return kStatusBadData;
    apply(*panel.p, p, c);
    acedRetT();
    return kStatusOk;
  });
}

// The top edge (left to right) or the bottom edge.
void returnEdge(const oneLinePanel& panel, bool top) {
  ResultList out;
  out.beginList();
  out.addValue(top ? panel.cornerTopLeft() : panel.cornerBottomLeft());
  out.addValue(top ? panel.cornerTopRight() : panel.cornerBottomRight());
  out.finishList();
}

void returnLine(const AcGePoint3d& from, const AcGePoint3d& to) {
  ResultList out;
  out.beginList();
  out.addValue(from);
  out.addValue(to);
  out.finishList();
}

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  return s;
}

// The edge nearer to the point: the top one on a tie.
std::int32_t nearerEdge(const oneLinePanel& panel, const AcGePoint3d& p) {
  const double top = panel.cornerTopLeft().y;
  const double bottom = panel.cornerBottomLeft().y;
  return std::abs(p.y - top) <= std::abs(p.y - bottom) ? oneLinePanel::kBumpTop : oneLinePanel::kBumpBottom;
}

}  // namespace

void addBusPointPairs(ResultList& out, const oneLinePanel::BusPoints& bus) {
  out.addPair("pTop", bus.start);
  out.addPairBool("bFlipTop", bus.topFlipped);
  out.addPair("pTopLugsBottom", bus.topIn);
  out.addPair("pBottom", bus.end);
  out.addPairBool("bFlipBottom", bus.bottomFlipped);
  if (bus.hasMainBreaker) {
    out.addPair("pMainBreaker", bus.mainBreaker);
  } else {
    out.addPairNil("pMainBreaker");
  }
  out.addPairBool("bFlipMainBreaker", bus.mainBreakerFlipped);
  if (bus.hasMeter) {
    out.addPair("pMeter", bus.meter);
  } else {
    out.addPairNil("pMeter");
  }
  out.addPairBool("bFlipMeter", bus.meterFlipped);
  out.addPairBool("bVerticalMainBreaker", bus.verticalMainBreaker);
  if (bus.verticalMainBreaker) {
    out.addPair("pHorizontalStart", bus.horizontalStart);
    out.addPair("pHorizontalEnd", bus.horizontalEnd);
  }
}

int oneLineDrawVerticalMainBreaker() {
  return withOpened<oneLinePanel>(AcDb::kForWrite, [](Opened<oneLinePanel>& panel, const resbuf*& c) -> int {
    bool on = false;
    if (!readBool(c, on)) return kStatusWrongType;
    if (panel.p == nullptr) return kStatusBadData;
    if (on && !panel->verticalMainBreaker()) {
      // The horizontal bus starts where the bus lies now.
      panel->setBusGeometry(panel->busStart(), panel->busEnd(), true, panel->busStart(), panel->busEnd());
    } else {
      panel->setVerticalMainBreaker(on);
    }
    acedRetT();
    return kStatusOk;
  });
}

int oneLineSetBusBlocks() {
  return withOpened<oneLinePanel>(AcDb::kForWrite, [](Opened<oneLinePanel>& panel, const resbuf*& c) -> int {
    double inset = 0.0;
    AcDbObjectId top, bottom, main;
    if (!readReal(c, inset) || !readBlockArgument(c, top) || !readBlockArgument(c, bottom) ||
        !readBlockArgument(c, main)) {
      return kStatusWrongType;
    }
    if (panel.p == nullptr) return kStatusBadData;
    panel->setTopBlock(top);
    panel->setBottomBlock(bottom);
    panel->setMainBreakerBlock(main, inset);
    acedRetT();
    return kStatusOk;
  });
}

int oneLineSetDeviceTextLayers() {
  return withOpened<oneLineDevice>(AcDb::kForWrite, [](Opened<oneLineDevice>& device, const resbuf*& c) -> int {
    LayerChange changes[2];
    AcDbObjectId ids[2];
    LeaderSettings leader;
    if (const int st = readLayerArguments(c, changes, ids, leader); st != kStatusOk) return st;
    if (device.p == nullptr) return kStatusBadData;
    applyDeviceLayers(*device.p, changes[0], ids[0], changes[1], ids[1], leader);
    acedRetT();
    return kStatusOk;
  });
}

int oneLineSetPanelLayers() {
  return withOpened<oneLinePanel>(AcDb::kForWrite, [](Opened<oneLinePanel>& panel, const resbuf*& c) -> int {
    enum { kText, kLeader, kBus, kMain, kTop, kBottom, kCount };
    LayerChange changes[kCount];
    AcDbObjectId ids[kCount];
    LeaderSettings leader;
    if (const int st = readLayerArguments(c, changes, ids, leader); st != kStatusOk) return st;
    if (panel.p == nullptr) return kStatusBadData;
    applyDeviceLayers(*panel.p, changes[kText], ids[kText], changes[kLeader], ids[kLeader], leader);
    if (changes[kBus].change) panel->setBusLayer(ids[kBus]);
    if (changes[kMain].change) panel->setMainBreakerLayer(ids[kMain]);
    if (changes[kTop].change) panel->setTopBlockLayer(ids[kTop]);
    if (changes[kBottom].change) panel->setBottomBlockLayer(ids[kBottom]);
    acedRetT();
    return kStatusOk;
  });
}

int oneLineGetTopLugsInsertionPoint() {
  return withOpened<oneLinePanel>(AcDb::kForRead, [](Opened<oneLinePanel>& panel, const resbuf*&) -> int {
    if (panel.p == nullptr) return kStatusBadData;
    const AcDbBlockReference* top = panel->block(oneLinePanel::kTop);
    if (top != nullptr && panel->hasBus()) returnPoint(top->position());
    return kStatusOk;
  });
}

int oneLineGetVerticalBusLine() {
  return withOpened<oneLinePanel>(AcDb::kForRead, [](Opened<oneLinePanel>& panel, const resbuf*& c) -> int {
    bool topEdge = false;
    if (!readBool(c, topEdge)) return kStatusWrongType;
    if (panel.p == nullptr) return kStatusBadData;
    if (panel->hasBus()) {
      returnLine(panel->busTopPoint(), panel->busBottomPoint());
    } else {
      returnEdge(*panel.p, topEdge);
    }
    return kStatusOk;
  });
}

int oneLineGetHorizontalBusLine() {
  return withOpened<oneLinePanel>(AcDb::kForRead, [](Opened<oneLinePanel>& panel, const resbuf*& c) -> int {
    bool topEdge = false;
    if (!readBool(c, topEdge)) return kStatusWrongType;
    if (panel.p == nullptr) return kStatusBadData;
    if (panel->hasBus() && panel->verticalMainBreaker()) {
      AcGePoint3d end = panel->horizontalBusEnd();
      if (const AcDbBlockReference* bottom = panel->block(oneLinePanel::kBottom)) blockAnchor(*bottom, "IN", end);
      returnLine(panel->horizontalBusStart(), end);
    } else {
      returnEdge(*panel.p, topEdge);
    }
    return kStatusOk;
  });
}

int oneLineSetBusPoints() {
  return withOpened<oneLinePanel>(AcDb::kForWrite, [](Opened<oneLinePanel>& panel, const resbuf*& c) -> int {
    AcGePoint3d start, end;
    bool flipTop = false, flipBottom = false, flipMain = false, vertical = false, flipMeter = false;
    std::optional<AcGePoint3d> main, hStart, hEnd, meter;
    double inset = 0.0;
    if (!readPoint(c, start) || !readBool(c, flipTop) || !readPoint(c, end) || !readBool(c, flipBottom) ||
        !readOptionalPoint(c, main) || !readBool(c, flipMain) || !readOptionalPoint(c, hStart) ||
        !readOptionalPoint(c, hEnd) || !readBool(c, vertical)) {
      return kStatusWrongType;
    }
    if (!atEnd(c) && (!readReal(c, inset) || (!atEnd(c) && (!readOptionalPoint(c, meter) || !readBool(c, flipMeter))))) {
      return kStatusWrongType;
    }
    if (vertical && (!hStart || !hEnd)) return kStatusBadData;
    if (panel.p == nullptr) return kStatusBadData;
    panel->setBusGeometry(start, end, vertical, hStart.value_or(start), hEnd.value_or(end));
    panel->setBlockFlipped(oneLinePanel::kTop, flipTop);
    panel->setBlockFlipped(oneLinePanel::kBottom, flipBottom);
    if (main) panel->setMainBreakerPoint(*main, false);
    panel->setBlockFlipped(oneLinePanel::kMainBreaker, flipMain);
    if (meter) panel->setMeterPoint(*meter, false);
    panel->setBlockFlipped(oneLinePanel::kMeter, flipMeter);
    acedRetT();
    return kStatusOk;
  });
}

int oneLineCreateBus() {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  oneLinePanelJig::Blocks blocks;
  std::string busLayer, mainLayer;
  bool mainLayerFlag = false;
  AcDbObjectId panelId;
  const auto readName = [&](std::string& name) {
    if (c != nullptr && c->restype == RTNIL) {
      c = c->rbnext;
      return true;
    }
    return readString(c, name);
  };
  if (!readBlockArgument(c, blocks.top) || !readBlockArgument(c, blocks.bottom) ||
      !readBlockArgument(c, blocks.mainBreaker) || !readName(busLayer) || !readName(mainLayer) ||
      !readBool(c, mainLayerFlag) || !readReal(c, blocks.busInset) || !readObjectId(c, panelId) ||
      !readBool(c, blocks.verticalMainBreaker)) {
    return kStatusWrongType;
  }
  blocks.busLayer = layerNamed(busLayer);
  if (mainLayerFlag) blocks.mainBreakerLayer = layerNamed(mainLayer);
  std::unique_ptr<oneLinePanelJig> jig;
  {
    Opened<oneLinePanel> panel;
    if (acdbOpenObject(panel.p, panelId, AcDb::kForRead) != Acad::eOk) {
      panel.p = nullptr;
      return kStatusBadData;
    }
    jig = std::make_unique<oneLinePanelJig>(*panel.p, blocks);
  }
  const std::optional<oneLinePanel::BusPoints> chosen = jig->run();
  if (!chosen) return kStatusOk;
  ResultList out;
  out.beginList();
  addBusPointPairs(out, *chosen);
  out.finishList();
  return kStatusOk;
}

int oneLinePanelSetMeterLayer() {
  return withOpened<oneLinePanel>(AcDb::kForWrite, [](Opened<oneLinePanel>& panel, const resbuf*& c) -> int {
    LayerChange layer;
    if (c != nullptr && c->restype == RTNIL) {
      c = c->rbnext;
    } else if (!readString(c, layer.name)) {
      return kStatusWrongType;
    }
    AcDbObjectId id;
    if (!resolveLayer(layer, id)) return kStatusBadData;
    if (panel.p == nullptr) return kStatusBadData;
    panel->setMeterLayer(id);
    acedRetT();
    return kStatusOk;
  });
}

int oneLinePanelSetPoints() {
  return withOpened<oneLinePanel>(AcDb::kForWrite, [](Opened<oneLinePanel>& panel, const resbuf*& c) -> int {
    AcGePoint3d upperLeft, lowerRight;
    if (!readPoint(c, upperLeft) || !readPoint(c, lowerRight)) return kStatusWrongType;
    if (panel.p == nullptr) return kStatusBadData;
    panel->setCorners(upperLeft, lowerRight);
    acedRetT();
    return kStatusOk;
  });
}

int oneLinePanelSetBusEnd() {
  return withPanelPoint([](oneLinePanel& panel, const AcGePoint3d& p, const resbuf*&) { panel.setBusEnd(p); });
}

int oneLinePanelSetBusStart() {
  return withPanelPoint([](oneLinePanel& panel, const AcGePoint3d& p, const resbuf*&) { panel.setBusStart(p); });
}

int oneLinePanelSetVerticalBusTop() {
  return withPanelPoint(
      [](oneLinePanel& panel, const AcGePoint3d& p, const resbuf*&) { panel.setVerticalBusTop(p); });
}

int oneLinePanelSetMainBreakerPoint() {
  return withPanelPoint([](oneLinePanel& panel, const AcGePoint3d& p, const resbuf*& c) {
    bool flip = false;
    if (!atEnd(c)) readBool(c, flip);
    panel.setMainBreakerPoint(p, flip);
  });
}

int addPanelBump() {
  return withOpened<oneLinePanel>(AcDb::kForWrite, [](Opened<oneLinePanel>& panel, const resbuf*& c) -> int {
    AcGePoint3d at;
    if (!readPoint(c, at)) return kStatusWrongType;
    if (panel.p == nullptr) return kStatusBadData;
    double width = 0.0, height = 0.0;
    oneLinePanelBumpJig::defaultSize(*panel.p, width, height);
    const std::int32_t side = nearerEdge(*panel.p, at);
    const double left = panel->cornerTopLeft().x;
    const double right = panel->cornerTopRight().x;
    // The whole bump on the edge: its centre kept half a width inside.
    const double centre = std::clamp(at.x, left + width * 0.5, std::max(left + width * 0.5, right - width * 0.5));
    const double edge = side == oneLinePanel::kBumpTop ? panel->cornerTopLeft().y : panel->cornerBottomLeft().y;
    const double out = side == oneLinePanel::kBumpTop ? edge + height : edge - height;
    panel->setBump(AcGePoint3d(centre - width * 0.5, edge, 0.0), AcGePoint3d(centre + width * 0.5, out, 0.0), side);
    if (panel->hasBump()) acedRetT();
    return kStatusOk;
  });
}

int doPanelBumpJig() {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  AcDbObjectId panelId;
  AcGePoint3d start;
  std::string side;
  if (!readObjectId(c, panelId) || !readPoint(c, start)) return kStatusWrongType;
  if (!atEnd(c) && c->restype != RTNIL && !readString(c, side)) return kStatusWrongType;
  std::unique_ptr<oneLinePanelBumpJig> jig;
  {
    Opened<oneLinePanel> panel;
    if (acdbOpenObject(panel.p, panelId, AcDb::kForRead) != Acad::eOk) {
      panel.p = nullptr;
      return kStatusBadData;
    }
    const std::string word = upper(side);
    const std::int32_t edge = word == "TOP"      ? oneLinePanel::kBumpTop
                              : word == "BOTTOM" ? oneLinePanel::kBumpBottom
                                                 : nearerEdge(*panel.p, start);
    jig = std::make_unique<oneLinePanelBumpJig>(*panel.p, edge, start);
  }
  AcGePoint3d p1, p2;
  if (!jig->run(p1, p2)) return kStatusOk;
  returnLine(p1, p2);
  return kStatusOk;
}

int removePanelBump() {
  return withOpened<oneLinePanel>(AcDb::kForWrite, [](Opened<oneLinePanel>& panel, const resbuf*&) -> int {
    if (panel.p == nullptr) return kStatusBadData;
    panel->setBump(AcGePoint3d::kOrigin, AcGePoint3d::kOrigin, oneLinePanel::kNoBump);
    acedRetT();
    return kStatusOk;
  });
}

int doVerticalBusJig() {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  AcGePoint3d base;
  std::string blockName;
  if (!readPoint(c, base)) return kStatusWrongType;
  if (!atEnd(c) && c->restype != RTNIL && !readString(c, blockName)) return kStatusWrongType;
  oneLinePanelVerticalBusJig jig(base, blockNamed(blockName));
  AcGePoint3d chosen;
  if (jig.run(chosen)) returnPoint(chosen);
  return kStatusOk;
}

}  // namespace qs::elec
