// The module's LISP functions: two tables of (name, guard, implementation),
// registered in every drawing under the function codes 0-64 and 65-163.
#include "core/lisp_table.h"

#include <array>
#include <utility>

#include "core/doc_state.h"
#include "core/layer_utils.h"
#include "core/lisp_framework.h"
#include "db/project_connection.h"
#include "dialogs/block_table_dialog.h"
#include "dialogs/increment_circuits.h"
#include "dialogs/options_dialog.h"
#include "dialogs/project_explorer.h"
#include "dialogs/raceway_group_dialog.h"
#include "dialogs/wire_sizing_dialog.h"
#include "oneline/oneline_feeder_lisp.h"
#include "oneline/oneline_label_dialogs.h"
#include "oneline/oneline_label_lisp.h"
#include "oneline/oneline_lisp.h"
#include "oneline/oneline_panel_lisp.h"
#include "oneline/riser_layout.h"
#include "photometrics/contour_lisp.h"
#include "photometrics/pbp_lisp.h"
#include "photometrics/reflection_lisp.h"
#include "raceways/raceway_lisp.h"
#include "rooms/ltg_group_lisp.h"
#include "rooms/room_lisp.h"

namespace qs::elec {

namespace {

enum class Guard { D, N, X };

struct Entry {
  const char* name;
  Guard guard;
  Implementation impl;
};

// Codes 0 to 64.
const Entry kFirstTable[] = {
    {"qs_elec-disconnect", Guard::N, disconnect},  // 0
    {"qs_elec-customizeDwgLtg", Guard::N, customizeDwgLtg},  // 1
    {"qs_elec-customizeDwgRec", Guard::N, customizeDwgRec},  // 2
    {"qs_elec-customizeDwgEqu", Guard::N, customizeDwgEqu},  // 3
    {"qs_elec-customizeDwgJbox", Guard::N, customizeDwgJbox},  // 4
    {"qs_elec-customizeDwgSwitch", Guard::N, customizeDwgSwitch},  // 5
    {"qs_elec-customizeDwgPanel", Guard::N, customizeDwgPanel},  // 6
    {"qs_elec-customizeDwgPanSch", Guard::N, customizeDwgPanSch},  // 7
    {"qs_elec-customizeDwgOneLineBranch", Guard::N, customizeDwgOneLineBranch},  // 8
    {"qs_elec-customizeDwgOneLineMeter", Guard::N, customizeDwgOneLineMeter},  // 9
    {"qs_elec-customizeDwgOneLinePanel", Guard::N, customizeDwgOneLinePanel},  // 10
    {"qs_elec-customizeDwgOneLineWire", Guard::N, customizeDwgOneLineWire},  // 11
    {"qs_elec-customizeWireSizing", Guard::N, customizeWireSizing},  // 12
    {"qs_elec-customizeOptions", Guard::N, customizeOptions},  // 13
    {"qs_elec-customizeDwgLvd", Guard::N, customizeDwgLvd},  // 14
    {"qs_elec-customizeConduit3dGroup", Guard::N, customizeConduit3dGroup},  // 15
    {"qs_elec-customizeCableTrayGroup", Guard::N, customizeCableTrayGroup},  // 16
    {"qs_elec-clearRoomList", Guard::D, clearRoomList},  // 17
    {"qs_elec-resetAlign", Guard::D, resetAlign},  // 18
    {"qs_elec-drawRoom", Guard::D, drawRoom},  // 19
    {"qs_elec-findRoom", Guard::D, findRoom},  // 20
    {"qs_elec-redrawRoom", Guard::D, redrawRoom},  // 21
    {"qs_elec-getLayer", Guard::D, getLayer},  // 22
    {"qs_elec-getRoomRCR", Guard::D, getRoomRCR},  // 23
    {"qs_elec-getRoomInfo", Guard::D, getRoomInfo},  // 24
    {"qs_elec-updateRoomAttributes", Guard::D, updateRoomAttributes},  // 25
    {"qs_elec-editOneLineLabels", Guard::D, editOneLineLabelsFunction},  // 26
    {"qs_elec-customizeOneLineLabels", Guard::X, customizeOneLineLabels},  // 27
    {"qs_elec-incrementCircuits", Guard::D, incrementCircuits},  // 28
    {"qs_elec-insertRoomPoint", Guard::D, insertRoomPoint},  // 29
    {"qs_elec-removeRoomPoint", Guard::D, removeRoomPoint},  // 30
    {"qs_elec-updateRoomLabel", Guard::D, updateRoomLabel},  // 31
    {"qs_elec-drawLtgGroup", Guard::D, drawLtgGroup},  // 32
    {"qs_elec-findLtgGroup", Guard::D, findLtgGroup},  // 33
    {"qs_elec-redrawLtgGroup", Guard::D, redrawLtgGroup},  // 34
    {"qs_elec-insertLtgGroupPoint", Guard::D, insertLtgGroupPoint},  // 35
    {"qs_elec-removeLtgGroupPoint", Guard::D, removeLtgGroupPoint},  // 36
    {"qs_elec-updateLtgGroupLabel", Guard::D, updateLtgGroupLabel},  // 37
    {"qs_elec-updateLtgGroupAttributes", Guard::D, updateLtgGroupAttributes},  // 38
    {"qs_elec-updateLtgGroupRoom", Guard::D, updateLtgGroupRoom},  // 39
    {"qs_elec-room-updateDevicesInRoom", Guard::D, roomUpdateDevicesInRoom},  // 40
    {"qs_elec-room-toggleLeader", Guard::D, roomToggleLeader},  // 41
    {"qs_elec-ltgGroup-toggleLeader", Guard::D, ltgGroupToggleLeader},  // 42
    {"qs_elec-room-setLeaderLocation", Guard::N, roomSetLeaderLocation},  // 43
    {"qs_elec-room-getPoints", Guard::N, roomGetPoints},  // 44
    {"qs_elec-room-getLeaderPoints", Guard::N, roomGetLeaderPoints},  // 45
    {"qs_elec-room-setPoints", Guard::N, roomSetPoints},  // 46
    {"qs_elec-room-getArea", Guard::N, roomGetArea},  // 47
    {"qs_elec-room-updateIndex", Guard::N, roomUpdateIndex},  // 48
    {"qs_elec-doPointbyPointCalcs", Guard::D, doPointbyPointCalcs},  // 49
    {"qs_elec-doReflectionCalcs", Guard::D, doReflectionCalcs},  // 50
    {"qs_elec-doPrintPointList", Guard::D, doPrintPointList},  // 51
    {"qs_elec-doPrintPointLegendList", Guard::D, doPrintPointLegendList},  // 52
    {"qs_elec-doDrawContour", Guard::D, doDrawContour},  // 53
    {"qs_elec-doProjectExplorer", Guard::D, doProjectExplorer},  // 54
    {"qs_elec-insertConduit", Guard::N, insertConduit},  // 55
    {"qs_elec-insertCableTray", Guard::N, insertCableTray},  // 56
    {"qs_elec-setConduitInfo", Guard::N, setConduitInfo},  // 57
    {"qs_elec-setCableTrayInfo", Guard::N, setCableTrayInfo},  // 58
    {"qs_elec-conduit-getHangerList", Guard::N, conduitGetHangerList},  // 59
    {"qs_elec-cableTray-getHangerList", Guard::N, cableTrayGetHangerList},  // 60
    {"ssgetx-oneLineConnection", Guard::N, ssgetxOneLineConnection},  // 61
    {"ssgetx-oneLineDevice", Guard::N, ssgetxOneLineDevice},  // 62
    {"ssgetx-elecRoom", Guard::N, ssgetxElecRoom},  // 63
    {"qs_elec-setDoDocumentActivated", Guard::N, setDoDocumentActivated},  // 64
};

// Codes 65 to 163: the one-line diagram.
const Entry kSecondTable[] = {
    {"qs_elec-oneLineDiagram-insertBlock", Guard::D, oneLineInsertBlock},  // 65
    {"qs_elec-oneLineDiagram-insertPanel", Guard::D, oneLineInsertPanel},  // 66
    {"qs_elec-oneLineDiagram-drawBus", Guard::D, oneLineDrawBus},  // 67
    {"qs_elec-oneLineDiagram-drawVerticalMainBreaker", Guard::D, oneLineDrawVerticalMainBreaker},  // 68
    {"qs_elec-oneLineDiagram-setBusBlocks", Guard::D, oneLineSetBusBlocks},  // 69
    {"qs_elec-oneLineDiagram-setReference", Guard::D, oneLineSetReference},  // 70
    {"qs_elec-oneLineDiagram-setLabelIxes", Guard::D, oneLineSetLabelIxes},  // 71
    {"qs_elec-oneLineDiagram-getLabelList", Guard::D, oneLineGetLabelList},  // 72
    {"qs_elec-oneLineDiagram-getLabelStrings", Guard::D, oneLineGetLabelStrings},  // 73
    {"qs_elec-oneLineDiagram-getLabelPoints", Guard::D, oneLineGetLabelPoints},  // 74
    {"qs_elec-oneLineDiagram-setLabelPoint", Guard::D, oneLineSetLabelPoint},  // 75
    {"qs_elec-oneLineDiagram-connect", Guard::D, feederConnect},  // 76
    {"qs_elec-oneLineDiagram-setIxCircuit", Guard::D, feederSetIxCircuit},  // 77
    {"qs_elec-oneLineDiagram-setDeviceTextLayers", Guard::D, oneLineSetDeviceTextLayers},  // 78
    {"qs_elec-oneLineDiagram-setPanelLayers", Guard::D, oneLineSetPanelLayers},  // 79
    {"qs_elec-oneLineDiagram-setWireLayers", Guard::D, feederSetWireLayers},  // 80
    {"qs_elec-oneLineDiagram-updateTextFieldValues", Guard::D, oneLineUpdateTextFieldValues},  // 81
    {"qs_elec-oneLineDiagram-updateTextScale", Guard::D, oneLineUpdateTextScale},  // 82
    {"qs_elec-oneLineDiagram-getFeederBlockInfo", Guard::D, feederGetBlockInfo},  // 83
    {"qs_elec-oneLineDiagram-addWirePoint", Guard::D, feederAddWirePoint},  // 84
    {"qs_elec-oneLineDiagram-addWirePointAtEnd", Guard::D, feederAddWirePointAtEnd},  // 85
    {"qs_elec-oneLineDiagram-removeWirePoint", Guard::D, feederRemoveWirePoint},  // 86
    {"qs_elec-oneLineDiagram-insertWireBreak", Guard::D, feederInsertWireBreak},  // 87
    {"qs_elec-oneLineDiagram-removeWireBreak", Guard::D, feederRemoveWireBreak},  // 88
    {"qs_elec-oneLineDiagram-setBlockScale", Guard::D, oneLineSetBlockScale},  // 89
    {"qs_elec-oneLineDiagram-setConnectionStartPoint", Guard::D, feederSetStartPoint},  // 90
    {"qs_elec-oneLineDiagram-setConnectionEndPoint", Guard::D, feederSetEndPoint},  // 91
    {"qs_elec-oneLineDiagram-setFeederPoints", Guard::D, feederSetPoints},  // 92
    {"qs_elec-oneLineDiagram-getFeederPoints", Guard::D, feederGetPoints},  // 93
    {"qs_elec-oneLineDiagram-getFeederPoints-withBreaks", Guard::D, feederGetPointsWithBreaks},  // 94
    {"qs_elec-oneLineDiagram-moveFeederSegment", Guard::D, feederMoveSegment},  // 95
    {"qs_elec-oneLineDiagram-highlightFeeder", Guard::D, feederHighlight},  // 96
    {"qs_elec-oneLineDiagram-disableLabel", Guard::D, oneLineDisableLabel},  // 97
    {"qs_elec-oneLineDiagram-restoreAllLabels", Guard::D, oneLineRestoreAllLabels},  // 98
    {"qs_elec-oneLineDiagram-highlightDevice", Guard::D, oneLineHighlightDevice},  // 99
    {"qs_elec-oneLineDiagram-getTopLugsInsertionPoint", Guard::D, oneLineGetTopLugsInsertionPoint},  // 100
    {"qs_elec-oneLineDiagram-getPanelPoints", Guard::D, oneLineGetPanelPoints},  // 101
    {"qs_elec-oneLineDiagram-getBusPoints", Guard::D, oneLineGetBusPoints},  // 102
    {"qs_elec-oneLineDiagram-getVerticalBusLine", Guard::D, oneLineGetVerticalBusLine},  // 103
    {"qs_elec-oneLineDiagram-getHorizontalBusLine", Guard::D, oneLineGetHorizontalBusLine},  // 104
    {"qs_elec-oneLineDiagram-getDefaultInPoint", Guard::D, oneLineGetDefaultInPoint},  // 105
    {"qs_elec-oneLineDiagram-getDefaultOutPoint", Guard::D, oneLineGetDefaultOutPoint},  // 106
    {"qs_elec-oneLineDiagram-getDefaultInDirection", Guard::D, oneLineGetDefaultInDirection},  // 107
    {"qs_elec-oneLineDiagram-getDefaultOutDirection", Guard::D, oneLineGetDefaultOutDirection},  // 108
    {"qs_elec-oneLineDiagram-setBusPoints", Guard::D, oneLineSetBusPoints},  // 109
    {"qs_elec-oneLineDiagram-createBus", Guard::D, oneLineCreateBus},  // 110
    {"qs_elec-oneLineDiagram-setUpConn", Guard::D, feederSetUpConn},  // 111
    {"qs_elec-oneLineDiagram-setDownConn", Guard::D, feederSetDownConn},  // 112
    {"qs_elec-oneLineDiagram-includeBus", Guard::D, oneLineIncludeBus},  // 113
    {"qs_elec-oneLineDiagram-resetConn", Guard::D, feederResetConn},  // 114
    {"qs_elec-oneLineDiagram-addLabel", Guard::D, oneLineAddLabel},  // 115
    {"qs_elec-oneLineDiagram-groupLabel", Guard::D, oneLineGroupLabel},  // 116
    {"qs_elec-oneLineDiagram-removeLabel", Guard::D, oneLineRemoveLabel},  // 117
    {"qs_elec-oneLineDiagram-upgradeLabel", Guard::D, oneLineUpgradeLabel},  // 118
    {"qs_elec-oneLineDiagram-removeAllLabels", Guard::D, oneLineRemoveAllLabels},  // 119
    {"qs_elec-oneLineDiagram-updateLabelLine", Guard::D, oneLineUpdateLabelLine},  // 120
    {"qs_elec-oneLineDiagram-setAlignment", Guard::D, oneLineSetAlignment},  // 121
    {"qs_elec-oneLineDiagram-setAttachemnt", Guard::D, oneLineSetAttachment},  // 122
    {"qs_elec-oneLineDiagram-getAttachemnt", Guard::D, oneLineGetAttachment},  // 123
    {"qs_elec-oneLineDiagram-getBlockName", Guard::D, oneLineGetBlockName},  // 124
    {"qs_elec-oneLineDiagram-doubleFeederWidth", Guard::D, feederDoubleWidth},  // 125
    {"qs_elec-oneLineDiagram-insertFeederLine", Guard::X, feederInsertLine},  // 126
    {"qs_elec-oneLineDiagram-insertFeederLine-withoutPanel", Guard::X, feederInsertLineWithoutPanel},  // 127
    {"qs_elec-oneLineDiagram-extents", Guard::D, oneLineExtents},  // 128
    {"qs_elec-oneLineDiagram-getUpstreamFeeders", Guard::D, deviceUpstreamFeeders},  // 129
    {"qs_elec-oneLineDiagram-getDownstreamFeeders", Guard::D, deviceDownstreamFeeders},  // 130
    {"qs_elec-oneLineDiagram-feeder-setTextInLine", Guard::D, feederSetTextInLine},  // 131
    {"qs_elec-oneLineDiagram-insertLeader", Guard::D, oneLineInsertLeader},  // 132
    {"qs_elec-oneLineDiagram-removeLeader", Guard::D, oneLineRemoveLeader},  // 133
    {"qs_elec-oneLineDiagram-getLeaderEndPoint", Guard::D, oneLineGetLeaderEndPoint},  // 134
    {"qs_elec-oneLineDiagram-doesLeaderExist", Guard::D, oneLineDoesLeaderExist},  // 135
    {"qs_elec-oneLineDiagram-getIndexes", Guard::D, oneLineGetIndexes},  // 136
    {"qs_elec-oneLineDiagram-insertFeederBlock", Guard::D, feederInsertBlock},  // 137
    {"qs_elec-oneLineDiagram-removeFeederBlock", Guard::D, feederRemoveBlock},  // 138
    {"qs_elec-oneLineDiagram-panel-insertMeter", Guard::D, oneLinePanelInsertMeter},  // 139
    {"qs_elec-oneLineDiagram-panel-removeMeter", Guard::D, oneLinePanelRemoveMeter},  // 140
    {"qs_elec-oneLineDiagram-panel-getMeterBlock", Guard::D, oneLinePanelGetMeterBlock},  // 141
    {"qs_elec-oneLineDiagram-panel-getMeterInfo", Guard::D, oneLineGetMeterInfo},  // 142
    {"qs_elec-oneLineDiagram-panel-setMeterLayer", Guard::D, oneLinePanelSetMeterLayer},  // 143
    {"qs_elec-oneLineDiagram-panel-setPoints", Guard::D, oneLinePanelSetPoints},  // 144
    {"qs_elec-oneLineDiagram-panel-setBusEnd", Guard::D, oneLinePanelSetBusEnd},  // 145
    {"qs_elec-oneLineDiagram-panel-setBusStart", Guard::D, oneLinePanelSetBusStart},  // 146
    {"qs_elec-oneLineDiagram-panel-setVerticalBusTop", Guard::D, oneLinePanelSetVerticalBusTop},  // 147
    {"qs_elec-oneLineDiagram-panel-setMainBreakerPoint", Guard::D, oneLinePanelSetMainBreakerPoint},  // 148
    {"qs_elec-oneLineDiagram-feeder-flipBlock", Guard::D, feederFlipBlock},  // 149
    {"qs_elec-oneLineDiagram-feeder-setBlockLocation", Guard::D, feederSetBlockLocation},  // 150
    {"qs_elec-oneLineDiagram-feeder-setStartBlock", Guard::D, feederSetStartBlock},  // 151
    {"qs_elec-oneLineDiagram-feeder-setEndBlock", Guard::D, feederSetEndBlock},  // 152
    {"qs_elec-oneLineDiagram-feeder-removeAutoBreaks", Guard::D, feederRemoveAutoBreaks},  // 153
    {"qs_elec-oneLineDiagram-feeder-insertAutoBreaks", Guard::D, feederInsertAutoBreaks},  // 154
    {"qs_elec-oneLineDiagram-moveLabel", Guard::D, oneLineMoveLabel},  // 155
    {"qs_elec-oneLineDiagram-rotateLabel", Guard::D, oneLineRotateLabel},  // 156
    {"AddPanelBump", Guard::D, addPanelBump},  // 157
    {"DoPanelBumpJig", Guard::D, doPanelBumpJig},  // 158
    {"RemovePanelBump", Guard::D, removePanelBump},  // 159
    {"qs_elec-oneLineDiagram-getPanelBumpPoints", Guard::D, oneLineGetPanelBumpPoints},  // 160
    {"qs_elec-oneLineDiagram-setPanelBumpPoints", Guard::D, oneLineSetPanelBumpPoints},  // 161
    {"DoVerticalBusJig", Guard::D, doVerticalBusJig},  // 162
    {"qs_elec-oneLineDiagram-explode", Guard::N, oneLineExplode},  // 163
};

// Codes from 164 on: helpers of the companion layer's own commands, outside
// the two fixed tables.
const Entry kHelperTable[] = {
    {"qs_elec-oneLineDiagram-layoutRiser", Guard::N, riser::layoutRiserLisp},  // 164
    {"qs_elec-doRoomPointbyPointCalcs", Guard::D, doRoomPointbyPointCalcs},  // 165
};

constexpr int kFirstCount = static_cast<int>(std::size(kFirstTable));
constexpr int kSecondCount = static_cast<int>(std::size(kSecondTable));
constexpr int kHelperCount = static_cast<int>(std::size(kHelperTable));
static_assert(kFirstCount == 65 && kSecondCount == 99, "the function codes are fixed");

const Entry& entryFor(int code) {
  if (code >= kFunctionCount) return kHelperTable[code - kFunctionCount];
  return code < kFirstCount ? kFirstTable[code] : kSecondTable[code - kFirstCount];
}

// One plain handler per function code, as the host's registration wants a
// function without arguments; each enters its entry through its guard.
template <int Code>
int handler() {
  const Entry& e = entryFor(Code);
  switch (e.guard) {
    case Guard::D:
      return guardD(e.impl);
    case Guard::N:
      return guardN(e.impl);
    case Guard::X:
      break;
  }
  return guardX(e.impl);
}

template <int... Codes>
constexpr std::array<AcedRegFunc, sizeof...(Codes)> makeHandlers(std::integer_sequence<int, Codes...>) {
  return {&handler<Codes>...};
}

constexpr auto kHandlers = makeHandlers(std::make_integer_sequence<int, kFunctionCount + kHelperCount>{});

void registerRange(int base, int count) {
  for (int i = 0; i < count; ++i) {
    acedDefun(entryFor(base + i).name, static_cast<short>(base + i));
    acedRegFunc(kHandlers[static_cast<size_t>(base + i)], base + i);
  }
}

void removeRange(int base, int count) {
  for (int i = 0; i < count; ++i) {
    acedRegFunc(nullptr, base + i);
    acedUndef(entryFor(base + i).name, static_cast<short>(base + i));
  }
}

}  // namespace

static_assert(kFunctionCount == 164, "164 LISP functions");

void registerLispFunctions() {
  registerRange(0, kFirstCount);
  registerRange(kFirstCount, kSecondCount);
  registerRange(kFunctionCount, kHelperCount);
}

void removeLispFunctions() {
  removeRange(0, kFirstCount);
  removeRange(kFirstCount, kSecondCount);
  removeRange(kFunctionCount, kHelperCount);
}

const char* functionName(int code) {
  if (code < 0 || code >= kFunctionCount + kHelperCount) return "";
  return entryFor(code).name;
}

const char* currentFunctionName() { return functionName(acedGetFunCode()); }

}  // namespace qs::elec
