// The LISP functions with which the companion layer draws, finds, edits and
// queries rooms. Each reads its arguments, opens the room and calls the
// entity's operations; the interactive ones hold the prompts and the
// selection rules.
#pragma once

namespace qs::elec {

int drawRoom();
int redrawRoom();
int findRoom();
int insertRoomPoint();
int removeRoomPoint();
int getRoomInfo();
int getRoomRCR();
int updateRoomAttributes();
int updateRoomLabel();
int roomUpdateDevicesInRoom();
int roomToggleLeader();
int roomSetLeaderLocation();
int roomGetPoints();
int roomSetPoints();
int roomGetLeaderPoints();
int roomGetArea();
int roomUpdateIndex();

}  // namespace qs::elec
