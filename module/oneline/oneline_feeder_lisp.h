// The LISP functions through which the project's LISP layer draws feeders
// between one-line devices, links their ends, edits their geometry and
// symbols, and reads them back. Each name below is registered with the
// product prefix "qs_elec-oneLineDiagram-".
#pragma once

namespace qs::elec {

// connect circuit upstream [skipped] downstream slot blocks textStyle textHeight textInLine vertices -> feeder
int feederConnect();
// setIxCircuit feeder index -> T
int feederSetIxCircuit();
// setWireLayers feeder textLayer flag leaderLayer flag {(type layer flag)} leaderName leaderSize -> T
int feederSetWireLayers();
// getFeederBlockInfo feeder type -> association list or nil
int feederGetBlockInfo();
// addWirePoint / addWirePointAtEnd (interactive) -> T
int feederAddWirePoint();
int feederAddWirePointAtEnd();
// removeWirePoint feeder point -> 0 removed, -1 nothing removed
int feederRemoveWirePoint();
// insertWireBreak / removeWireBreak (interactive) -> T
int feederInsertWireBreak();
int feederRemoveWireBreak();
// setConnectionStartPoint / setConnectionEndPoint feeder point -> T
int feederSetStartPoint();
int feederSetEndPoint();
// setFeederPoints feeder (points) -> T; getFeederPoints[-withBreaks] feeder -> (points)
int feederSetPoints();
int feederGetPoints();
int feederGetPointsWithBreaks();
// moveFeederSegment feeder segment point -> T
int feederMoveSegment();
// highlightFeeder feeder segment -> T
int feederHighlight();
// setUpConn feeder -> T; setDownConn feeder slot -> T; resetConn feeder -> T
int feederSetUpConn();
int feederSetDownConn();
int feederResetConn();
// doubleFeederWidth feeder -> T
int feederDoubleWidth();
// getUpstreamFeeders / getDownstreamFeeders device -> (feeders)
int deviceUpstreamFeeders();
int deviceDownstreamFeeders();
// feeder-setTextInLine feeder flag -> T
int feederSetTextInLine();
// getIndexes entity -> ((90 . row)) or ((90 . up) (91 . down) (93 . circuit))
int oneLineGetIndexes();
// insertFeederBlock feeder type flip blockName size [point | T to ask where] -> T
int feederInsertBlock();
// removeFeederBlock / feeder-flipBlock feeder type -> T or nil
int feederRemoveBlock();
int feederFlipBlock();
// feeder-setBlockLocation feeder type point flip -> T
int feederSetBlockLocation();
// feeder-setStartBlock / feeder-setEndBlock feeder blockName -> T
int feederSetStartBlock();
int feederSetEndBlock();
// feeder-removeAutoBreaks feeder -> T; feeder-insertAutoBreaks feeder segment point scale blockName -> T
int feederRemoveAutoBreaks();
int feederInsertAutoBreaks();
// explode entity -> (pieces), added beside the entity
int oneLineExplode();
// panel-getMeterInfo panel-or-feeder -> association list or nil
int oneLineGetMeterInfo();
// insertFeederLine / insertFeederLine-withoutPanel (interactive) -> (points)
int feederInsertLine();
int feederInsertLineWithoutPanel();

}  // namespace qs::elec
