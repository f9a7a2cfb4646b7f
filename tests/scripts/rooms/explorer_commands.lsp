;;; The explorer as a user runs it from the command: Find zooms to the
;;; device on this drawing, Query prints its row and the explorer comes back,
;;; a device on another drawing is named, not searched.

(room-withDatabase
  (function
    (lambda (db)
      (projectdb-exec db "insert into tblLtgSGroup (ixLtgSGroup, sName) values (1, 'Lighting')" nil)
      (projectdb-exec db "insert into tblLtgS (ixLtgS, ixLtgSGroup, ixDwgLtg, LF_KEY) values (1, 1, 1, 'A')" nil))))
(setq first (device-place "LIGHT" "QS-LIGHT-2X4" '(100.0 200.0 108.0) 0.0)
      second (device-place "LIGHT" "QS-LIGHT-2X4" '(400.0 300.0 108.0) 0.0))

;; Rows: Light Fixtures, Lighting, A, Job.dxf (its devices load when it is
;; opened: rows 4 and 5).
(dialog-actions "qs_elec:ProjectExplorer"
                '(("double-click" "grid" 3) ("select" "grid" 5) ("press" "query") ("press" "find")))
(c:EXPLORER)
(check "query printed the row" T (= (substr *projectExplorer-lastQuery* 1 17) "tblLtgL 2: ixLtgL"))
(check "zoomed to the second light" '((400.0 300.0) 240.0) (zoom-window))
(check "pictures show that window too" '((400.0 300.0 0.0) 240.0) (list (getvar "VIEWCTR") (getvar "VIEWSIZE")))

;; A fixture of another drawing (sorted after this one): named, not searched.
(room-withDatabase
  (function (lambda (db) (projectdb-exec db "update tblLtgL set sDrawing = 'Other.dxf' where ixLtgL = 1" nil))))
(dialog-actions "qs_elec:ProjectExplorer" '(("expand-all" "grid") ("select" "grid" 6) ("press" "find")))
(setq answer (qs_elec-doProjectExplorer "Normal" 0 0 "Job.dxf"))
(check "the answer names it" '(1 "Other.dxf") (list (cdr (assoc "ixL" answer)) (cdr (assoc "sDrawing" answer))))
(check "not searched here" nil (projectExplorer-find answer))

;; Group dialogs from their commands: a copy of Branch named after it.
(room-withDatabase
  (function (lambda (db) (projectdb-exec db "insert into tblConduit3dGroup (sName, iSortOrder) values ('Branch', 1)" nil))))
(input-push '("1"))
(dialog-actions "qs_elec:ConduitGroup" '(("press" "new") ("press" "OK")))
(c:CONDUITGROUPS)
(check "conduit groups" '("Branch" "Branch (Copy 1)")
       (room-withDatabase
         (function (lambda (db) (mapcar 'cdar (projectdb-select db "select sName from tblConduit3dGroup order by iSortOrder"))))))
(check-done)
