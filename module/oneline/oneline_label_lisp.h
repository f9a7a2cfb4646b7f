// The LISP functions of one-line labels. Every function takes the device
// or feeder that owns the labels first; labels are numbered from 0.
#pragma once

namespace qs::elec {

// (qs_elec-oneLineDiagram-getLabelList entity)
//   -> (( ((key prefix suffix) ...) location rotation attachmentName scale ) ...)
int oneLineGetLabelList();
// (qs_elec-oneLineDiagram-getLabelStrings entity) -> (contents ...)
int oneLineGetLabelStrings();
// (qs_elec-oneLineDiagram-getLabelPoints entity) -> (point ...)
int oneLineGetLabelPoints();
// (qs_elec-oneLineDiagram-setLabelPoint entity "index-or-key" point) -> T
int oneLineSetLabelPoint();
// (qs_elec-oneLineDiagram-setLabelIxes entity "old=new;...") -> T: renames field keys
int oneLineSetLabelIxes();
// (qs_elec-oneLineDiagram-addLabel entity fields point rotation locked attachment leader style height
//   interactive) -> index, or "NEXT" "GROUP" "REMOVE" "CANCEL" after interactive placement.
// fields: (key | (key [prefix [suffix]]) ...); interactive: nil, T or the index of a label to place again.
int oneLineAddLabel();
// (qs_elec-oneLineDiagram-groupLabel entity index) -> T, nil when cancelled
int oneLineGroupLabel();
// (qs_elec-oneLineDiagram-removeLabel entity index) -> T
int oneLineRemoveLabel();
// (qs_elec-oneLineDiagram-upgradeLabel entity "lines;lines") -> T: fields for labels that have none
int oneLineUpgradeLabel();
// (qs_elec-oneLineDiagram-removeAllLabels entity) -> T
int oneLineRemoveAllLabels();
// (qs_elec-oneLineDiagram-updateLabelLine entity index "prefix{key}suffix\n...") -> T
int oneLineUpdateLabelLine();
// (qs_elec-oneLineDiagram-disableLabel entity index flag) -> T
int oneLineDisableLabel();
// (qs_elec-oneLineDiagram-restoreAllLabels entity) -> T
int oneLineRestoreAllLabels();
// (qs_elec-oneLineDiagram-moveLabel entity index height) -> T, nil when cancelled
int oneLineMoveLabel();
// (qs_elec-oneLineDiagram-rotateLabel entity index real) -> T, nil when locked or cancelled
int oneLineRotateLabel();
// (qs_elec-oneLineDiagram-insertLeader entity index point layerName size) -> T
int oneLineInsertLeader();
// (qs_elec-oneLineDiagram-removeLeader entity index) -> T
int oneLineRemoveLeader();
// (qs_elec-oneLineDiagram-getLeaderEndPoint entity index) -> point, nil without leader
int oneLineGetLeaderEndPoint();
// (qs_elec-oneLineDiagram-doesLeaderExist entity index) -> T | nil
int oneLineDoesLeaderExist();
// (qs_elec-oneLineDiagram-updateTextFieldValues entity height ((key . value) ...)) -> T
int oneLineUpdateTextFieldValues();
// (qs_elec-oneLineDiagram-updateTextScale entity) -> T
int oneLineUpdateTextScale();
// (qs_elec-oneLineDiagram-setAttachemnt entity [index] name) -> T: the text moves with its attachment point
int oneLineSetAttachment();
// (qs_elec-oneLineDiagram-setAlignment entity [index] name) -> T: the text stays, its lines align anew
int oneLineSetAlignment();
// (qs_elec-oneLineDiagram-getAttachemnt entity [index]) -> name
int oneLineGetAttachment();

}  // namespace qs::elec
