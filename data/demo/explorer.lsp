;;; The demo project as the project explorer shows it: schedule groups for
;;; the fixtures and receptacles, circuits on LP1, groups and rows for the
;;; raceway runs; then the explorer opened headless with its whole tree open,
;;; its rows written to explorer.txt and kept in *demo-explorer*.

(defun demo-circuit (db panel number poles description)
  (projectdb-exec db (strcat "insert into tblCircuit (ixPanel, ixPanelInstance, bBreakerFixed, bHrWiresFixed,"
                             " bWireBreakerFixed, bConduitFixed, GND, ISO_GND, iCirNum, bIsTap, bIsFuse, iPoles,"
                             " PHA_AMP, PHB_AMP, PHC_AMP, UNDERGROUND, bShuntTrip, iGround, iNeutral,"
                             " sVDConduitLength, dVDBuildingAngle, dVDKvaTimesLength, CIR_DESC_1, ixBreaker)"
                             " values (?, 0, 0, 0, 0, 0, '', '', ?, 0, 0, ?, 0, 0, 0, 0, 0, 0, 0, '', 0, 0, ?, 2)")
                  (list panel number poles description))
  (room-lastKey db "tblCircuit" "ixCircuit"))

;; The explorer's rows: groups for the fixtures and receptacles, circuits on
;; LP1, groups for the raceway runs, the switchboard placed on the one-line
;; drawing.
(defun demo-explorer-rows (db / lp1 c1 c3 c2)
  (projectdb-exec db "insert into tblLtgSGroup (ixLtgSGroup, sName) values (1, 'Lighting')" nil)
  (projectdb-exec db "update tblLtgS set ixLtgSGroup = 1 where ixLtgS = 1" nil)
  (projectdb-exec db "insert into tblRecSGroup (ixRecSGroup, sName) values (1, 'Power')" nil)
  (projectdb-exec db "insert into tblRecS (ixRecS, ixRecSGroup, ixDwgRec, REC_KEY) values (1, 1, 1, 'DUPLEX')" nil)
  (setq lp1 (cdr (assoc "ixPanel" (car (projectdb-select db "select ixPanel from tblPanel where sDescription = ?"
                                                        '("LP1")))))
        c1 (demo-circuit db lp1 1 1 "Lighting open office")
        c3 (demo-circuit db lp1 3 1 "Lighting conference and offices")
        c2 (demo-circuit db lp1 2 2 "Receptacles"))
  (demo-circuit db lp1 4 1 "SPACE")
  (projectdb-exec db "update tblLtgL set ixCircuit1 = ? where ixLtgL <= 12" (list c1))
  (projectdb-exec db "update tblLtgL set ixCircuit1 = ? where ixLtgL > 12" (list c3))
  (projectdb-exec db "update tblRecL set ixCircuit1 = ? where ixRecL <= 4" (list c2))
  (projectdb-exec db "insert into tblConduit3dGroup (ixConduit3dGroup, sName, iSortOrder) values (1, 'Branch', 1)" nil)
  (projectdb-exec db "insert into tblCableTrayGroup (ixCableTrayGroup, sName, iSortOrder) values (1, 'Data', 1)" nil)
  (foreach ix '(1 2 3)
    (projectdb-exec db (strcat "insert into tblConduit3d (ixConduit3d, ixConduit3dGroup, sDrawing, bDeleted)"
                               " values (?, 1, 'plan.dxf', 0)")
                    (list ix)))
  (projectdb-exec db (strcat "insert into tblCableTray (ixCableTray, ixCableTrayGroup, sDrawing, bDeleted)"
                             " values (1, 1, 'plan.dxf', 0)")
                  nil)
  (projectdb-exec db "insert into tblPanelInsertion (ixPanel, sDrawing, iAlignmentPointNumber) values (?, 'oneline.dxf', 0)"
                  (list *demo-msb*))
  T)

;; A failure here would leave the explorer's tree without circuits or groups
;; and the demo would go on as if nothing happened: it stops instead.
(if (not (room-withDatabase (function demo-explorer-rows)))
  (progn (princ "\ndemo: the explorer's rows could not be added") (exit)))

(dialog-actions "qs_elec:ProjectExplorer"
                (list '("expand-all" "grid") (list "rows" "grid" (strcat *demo-out* "explorer.txt")) '("press" "exit")))
(qs_elec-doProjectExplorer "Normal" 0 0 (getvar "DWGNAME"))
(setq *demo-explorer* nil)
(setq f (open (strcat *demo-out* "explorer.txt") "r"))
(while (setq line (read-line f))
  (setq *demo-explorer* (cons (strcat "explorer: " line) *demo-explorer*)))
(close f)
(setq *demo-explorer* (reverse *demo-explorer*))
