// qs_elec-doPointbyPointCalcs: the companion layer's request for the direct
// illuminance one luminaire gives at a list of calculation points, and the
// obstructions it reads from the drawing; qs_elec-doRoomPointbyPointCalcs,
// the same for several luminaires over one list of points in one call.
#pragma once

#include <vector>

#include "db/db_database.h"
#include "photometrics/obstructions.h"

namespace qs::elec {

// (qs_elec-doPointbyPointCalcs kind name position rotation tilt1 tilt2
//   a1 b1 a2 b2 a3 b3 name2 useCeilings addPi points
//   photometricType multiplier verticalCount horizontalCount
//   verticalAngles horizontalAngles candela)
// -> ((point . foot-candles) ...), one pair per calculation point in order.
// kind: a string for a photometric calculation ("NO SOLIDS" leaves the
// drawing's obstructions out), or T (photometric) / nil (egress).
int doPointbyPointCalcs();

// (qs_elec-doRoomPointbyPointCalcs kind useCeilings points luminaires)
// -> ((point . foot-candles) ...): a whole room at once, each point's value
// the sum of what qs_elec-doPointbyPointCalcs gives it for each luminaire in
// turn. kind as there; luminaires a list of
// (position rotation tilt1 tilt2 a1 b1 a2 b2 a3 b3 addPi
//  photometricType multiplier verticalCount horizontalCount
//  verticalAngles horizontalAngles candela), each read as the arguments of
// the same names there; nil or an empty list gives 0 everywhere. Any
// malformed luminaire refuses the whole call (status 2).
int doRoomPointbyPointCalcs();

// The obstructions drawn in db's model space: old-style polylines whose
// extended data says "YES" under "LOO LINE", "LOO SOLID" or "LOO BOX", with
// their elevations under "Z1" and "Z2", unless "boundaryObstructions" says
// "none"; "ceiling" there makes them ceilings.
std::vector<photometry::Obstruction> collectObstructions(AcDbDatabase* db);

}  // namespace qs::elec
