// qs_elec-doReflectionCalcs: the companion layer's request for the light its
// reflecting patches give at a list of calculation points.
#pragma once

namespace qs::elec {

// (qs_elec-doReflectionCalcs photometric points patches)
// photometric: T for a photometric calculation, nil for egress (which unit
// option applies); points: a list of points (x, y in drawing units, z in
// inches); patches: a list of (position front back direction), direction a
// 2-D point. -> ((point . foot-candles) ...) for the points that receive
// more than 0.001 fc, in input order. Reports its progress through the
// companion's progress counter.
int doReflectionCalcs();

}  // namespace qs::elec
