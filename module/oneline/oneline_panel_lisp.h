// The LISP functions with which the project's LISP layer lays out a
// panel's bus, blocks, layers, meter and bumps, and the jigs behind them.
// Each takes the panel (or device) first, as an entity name.
#pragma once

#include "core/lisp_framework.h"
#include "oneline/oneline_entities.h"

namespace qs::elec {

// The association list of a panel's bus points: "pTop", "bFlipTop",
// "pTopLugsBottom", "pBottom", ... as getBusPoints and createBus answer.
void addBusPointPairs(ResultList& out, const oneLinePanel::BusPoints& bus);

// (qs_elec-oneLineDiagram-drawVerticalMainBreaker panel flag) -> T
int oneLineDrawVerticalMainBreaker();
// (qs_elec-oneLineDiagram-setBusBlocks panel inset top flag bottom flag main flag) -> T
int oneLineSetBusBlocks();
// (qs_elec-oneLineDiagram-setDeviceTextLayers device textLayer flag leaderLayer flag [leaderName leaderSize]) -> T
int oneLineSetDeviceTextLayers();
// (qs_elec-oneLineDiagram-setPanelLayers panel text flag leader flag bus flag main flag top flag bottom flag
//   [leaderName leaderSize]) -> T
int oneLineSetPanelLayers();
// (qs_elec-oneLineDiagram-getTopLugsInsertionPoint panel) -> point, nil without top block or bus
int oneLineGetTopLugsInsertionPoint();
// (qs_elec-oneLineDiagram-getVerticalBusLine panel topEdge) -> (from to)
int oneLineGetVerticalBusLine();
// (qs_elec-oneLineDiagram-getHorizontalBusLine panel topEdge) -> (from to)
int oneLineGetHorizontalBusLine();
// (qs_elec-oneLineDiagram-setBusPoints panel start flip end flip main flip hStart hEnd vertical inset meter flip) -> T
int oneLineSetBusPoints();
// (qs_elec-oneLineDiagram-createBus top flag bottom flag main flag busLayer mainLayer flag inset panel vertical)
//   -> association list of the chosen bus, nil on cancel
int oneLineCreateBus();
// (qs_elec-oneLineDiagram-panel-setMeterLayer panel layer) -> T
int oneLinePanelSetMeterLayer();
// (qs_elec-oneLineDiagram-panel-setPoints panel upperLeft lowerRight) -> T
int oneLinePanelSetPoints();
// (qs_elec-oneLineDiagram-panel-setBusEnd panel point) -> T
int oneLinePanelSetBusEnd();
// (qs_elec-oneLineDiagram-panel-setBusStart panel point) -> T
int oneLinePanelSetBusStart();
// (qs_elec-oneLineDiagram-panel-setVerticalBusTop panel point) -> T
int oneLinePanelSetVerticalBusTop();
// (qs_elec-oneLineDiagram-panel-setMainBreakerPoint panel point [flip]) -> T
int oneLinePanelSetMainBreakerPoint();
// (AddPanelBump panel point) -> T, nil when the panel is too small for a bump
int addPanelBump();
// (DoPanelBumpJig panel point side) -> (corner oppositeCorner), nil on cancel;
// side "TOP" or "BOTTOM", else the edge nearer the point
int doPanelBumpJig();
// (RemovePanelBump panel) -> T
int removePanelBump();
// (DoVerticalBusJig point blockName) -> the picked point, nil on cancel
int doVerticalBusJig();

}  // namespace qs::elec
