// The LISP functions through which the project's LISP layer creates
// one-line devices and panels and reads their geometry back. The feeder,
// label and jig functions are not in this build.
#pragma once

namespace qs::elec {

// (qs_elec-oneLineDiagram-insertBlock table index point blockName textScale
//   [textStyle textLayer leaderLayer leaderName leaderSize]) -> entity name
int oneLineInsertBlock();
// (qs_elec-oneLineDiagram-insertPanel table index corner corner top flag bottom flag main flag
//   verticalAllowed [textStyle textLayer leaderLayer leaderName inset scale leaderSize hasBus startsAtTop])
int oneLineInsertPanel();
// (qs_elec-oneLineDiagram-setReference device table index) -> T
int oneLineSetReference();
// (qs_elec-oneLineDiagram-getDefaultInPoint device circuit) -> point
int oneLineGetDefaultInPoint();
// (qs_elec-oneLineDiagram-getDefaultOutPoint device) -> point
int oneLineGetDefaultOutPoint();
// (qs_elec-oneLineDiagram-getDefaultInDirection device circuit) -> "SIDE" | "ABOVE" | "BELOW"
int oneLineGetDefaultInDirection();
// (qs_elec-oneLineDiagram-getDefaultOutDirection device) -> direction word
int oneLineGetDefaultOutDirection();
// (qs_elec-oneLineDiagram-getPanelPoints panel) -> (upperLeft lowerRight)
int oneLineGetPanelPoints();
// (qs_elec-oneLineDiagram-getBusPoints panel) -> association list, nil without bus
int oneLineGetBusPoints();
// (qs_elec-oneLineDiagram-includeBus panel) -> T | nil
int oneLineIncludeBus();
// (qs_elec-oneLineDiagram-drawBus panel flag) -> T
int oneLineDrawBus();
// (qs_elec-oneLineDiagram-panel-insertMeter panel blockName [point flag]) -> T
int oneLinePanelInsertMeter();
// (qs_elec-oneLineDiagram-panel-removeMeter panel) -> T
int oneLinePanelRemoveMeter();
// (qs_elec-oneLineDiagram-panel-getMeterBlock panel) -> name or ""
int oneLinePanelGetMeterBlock();
// (qs_elec-oneLineDiagram-getPanelBumpPoints panel) -> (p1 p2 side) or nil
int oneLineGetPanelBumpPoints();
// (qs_elec-oneLineDiagram-setPanelBumpPoints panel p q side) -> T
int oneLineSetPanelBumpPoints();
// (qs_elec-oneLineDiagram-getBlockName blockDevice) -> name
int oneLineGetBlockName();
// (qs_elec-oneLineDiagram-setBlockScale device scale) -> T
int oneLineSetBlockScale();
// (qs_elec-oneLineDiagram-highlightDevice device flag) -> T
int oneLineHighlightDevice();
// (qs_elec-oneLineDiagram-extents entity) -> (min max); a panel gives its upper-left and lower-right corners
int oneLineExtents();

}  // namespace qs::elec
