// The LISP functions through which the project's LISP layer creates raceway
// runs and hands them their geometry and hangers.
#pragma once

namespace qs::elec {

// (qs_elec-insertConduit id p1 p2) -> entity name
int insertConduit();
// (qs_elec-insertCableTray id p1 p2) -> entity name
int insertCableTray();
// (qs_elec-setConduitInfo ename (key value...) ...) -> T, nil when not a conduit
int setConduitInfo();
// (qs_elec-setCableTrayInfo ename (key value...) ...) -> T, nil when not a cable tray
int setCableTrayInfo();
// (qs_elec-conduit-getHangerList ename) -> list of reals
int conduitGetHangerList();
// (qs_elec-cableTray-getHangerList ename) -> list of reals
int cableTrayGetHangerList();

}  // namespace qs::elec
