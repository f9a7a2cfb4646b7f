;;; Lighting groups in a fresh project: drawn as an area and as a run, their
;;; geometry mirrored in the project database in project coordinates, the
;;; room that holds them recorded, and their rows rewritten when the
;;; alignment point moves.

(setvar "DIMSCALE" 48.0)
(defun rows (group)
  (room-withDatabase
    (function
      (lambda (db)
        (mapcar '(lambda (r) (list (cdr (assoc "iNumber" r)) (cdr (assoc "dX" r)) (cdr (assoc "dY" r))))
                (projectdb-select db "select iNumber, dX, dY from tblLtgGroupBoundary where ixLtgGroup = ? order by iNumber"
                                  (list (cdr (assoc 90 (entget group))))))))))
(defun row (group field)
  (room-withDatabase
    (function
      (lambda (db)
        (cdr (assoc field (car (projectdb-select db (strcat "select " field " from tblLtgGroup where ixLtgGroup = ?")
                                                 (list (cdr (assoc 90 (entget group))))))))))))
(defun group-count () (length (vl-remove-if-not '(lambda (e) (= (cdr (assoc 0 (entget e))) "QS_LTGGROUP"))
                                                (demo-all))))
(defun demo-all (/ e out)
  (setq e (entnext))
  (while e (setq out (cons e out) e (entnext e)))
  (reverse out))

(input-push '("0,0" "240,0" "240,180" "0,180" "" "20,170"))
(setq room (room-draw "101" "Office" "Office"))
(setq ixRoom (cdr (assoc 90 (entget room))))

;;; An area inside the room: its rows, its area and its room.
(input-push '("20,20" "120,20" "120,80" "20,80" "" "30,150"))
(setq area (ltgGroup-draw "Task" 1 T))
(check "area drawn" 'ENAME (type area))
(check "boundary rows, last pick first"
       '((0 20.0 80.0) (1 120.0 80.0) (2 120.0 20.0) (3 20.0 20.0)) (rows area))
(check "area in sq ft" (/ 6000.0 144.0) (row area "dArea"))
(check "no length for an area" nil (row area "dLength"))
(check "its room" ixRoom (ltgGroup-room area))
(check "found" (cdr (assoc 90 (entget area))) (qs_elec-findLtgGroup '(50.0 50.0)))

;;; An open run of three corners, half outside every room.
(input-push '("300,20" "400,20" "400,100" "" "320,150"))
(setq run (ltgGroup-draw "Cove" 2 nil))
(check "run length" 180.0 (row run "dLength"))
(check "a run in no room" nil (ltgGroup-room run))
(check "run label" T (apply 'qs_elec-updateLtgGroupLabel (cons run *ltgGroup-labelLayout*)))

;;; A fence across only the closing edge of the area inserts nothing.
(input-push '("10,50" "30,50"))
(qs_elec-insertLtgGroupPoint)
(check "closing edge not tested" 4 (length (rows area)))
(input-push '("70,70" "70,90"))
(qs_elec-insertLtgGroupPoint)
(check "inserted on the first edge (not written yet)" 4 (length (rows area)))

;;; Removing a corner rewrites the rows and drops the surplus one.
(input-push '("60,70" "80,90"))
(qs_elec-removeLtgGroupPoint)
(check "rows rewritten" '((0 20.0 80.0) (1 120.0 80.0) (2 120.0 20.0) (3 20.0 20.0)) (rows area))

;;; Redrawing an index already drawn adds nothing.
(setq before (group-count))
(qs_elec-redrawLtgGroup (cdr (assoc 90 (entget area))) "_CLOSEDFILLED" 6.0)
(check "no second entity" before (group-count))

;;; Project coordinates: an alignment point moved together with the group
;;; leaves the stored coordinates as they were once the rows are rewritten.
(setq mark (block-insert "QS_ELEC-ALIGNMENTPOINT" '(0.0 0.0)))
(qs_elec-resetAlign)
(setq stored (rows area))
(command "MOVE" area mark "" '(0.0 0.0) '(500.0 300.0))
(qs_elec-resetAlign)
(check "project coordinates kept" stored (rows area))
(check "moved out of the room" nil (progn (qs_elec-updateLtgGroupRoom area) (ltgGroup-room area)))

;;; The leader toggles and its points go to the row.
(check "toggle" T (qs_elec-ltgGroup-toggleLeader area))
(check "hidden leader has no row points" nil (row area "dLeaderEndX"))
(qs_elec-ltgGroup-toggleLeader area)
(check "shown leader has row points" 'REAL (type (row area "dLeaderEndX")))
(check-done)
