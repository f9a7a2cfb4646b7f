// The LISP functions with which the companion layer and the user draw and
// edit lighting groups. They mirror the room functions; unlike those, every
// change of a group's geometry is written back to its rows.
#pragma once

namespace qs::elec {

int drawLtgGroup();
int redrawLtgGroup();
int findLtgGroup();
int insertLtgGroupPoint();
int removeLtgGroupPoint();
int updateLtgGroupLabel();
int updateLtgGroupAttributes();
int updateLtgGroupRoom();
int ltgGroupToggleLeader();
int resetAlign();

}  // namespace qs::elec
