// Drawing the results of a photometric (or egress) calculation on the plan:
// iso-illuminance contours over the grid of calculation points, and one text
// per point with its value or with the value as a length. Everything drawn is
// tagged in the module's extended data so the companion layer can find and
// replace earlier results, and every function answers the entities it made as
// ("x" . entity) pairs, in order.
#pragma once

namespace qs::elec {

// (qs_elec-doDrawContour photometric rows columns (level ...) (style ...)
//   (((row column) (x y) value) ...))
// Up to ten levels; a style is a layer name or a colour index, one per level.
int doDrawContour();
// (qs_elec-doPrintPointList photometric unused decimals ((point value) ...))
int doPrintPointList();
// (qs_elec-doPrintPointLegendList photometric unused precision ((point value) ...))
int doPrintPointLegendList();

}  // namespace qs::elec
