;;; The project explorer, the circuit mover and the raceway group dialogs:
;;; what the module asks of the companion layer while they are open, and the
;;; commands that open them and act on the answer.

;;; ---------------------------------------------------------------------------
;;; Queries. The explorer sends many small queries while it opens; one handle
;;; per database file is kept open for them.

(setq *projectExplorer-db* nil
      *projectExplorer-path* nil)

(defun projectExplorer-database (path / wanted)
  (setq wanted (if (and path (/= path "")) path (getvar "DWGPREFIX")))
  (if (not (equal wanted *projectExplorer-path*))
    (progn
      (if *projectExplorer-db* (vl-catch-all-apply 'projectdb-close (list *projectExplorer-db*)))
      (setq *projectExplorer-db* nil
            *projectExplorer-path* nil)
      (setq *projectExplorer-db* (projectdb-open wanted)
            *projectExplorer-path* wanted)))
  *projectExplorer-db*)

;; The values of FIELD in the rows of SQL, ordered by ORDER: (n v1 ... vn),
;; or nil when there are none or the query fails. PATH names the database
;; (the drawing's project when empty or missing).
(defun projectExplorer_sqlQuery (sql field order path / rows values)
  (setq rows (vl-catch-all-apply
               (function (lambda ()
                           (projectdb-select (projectExplorer-database path)
                                             (strcat "select " field " from (" sql ") order by " order))))
               nil))
  (if (not (vl-catch-all-error-p rows))
    (progn
      (setq values (vl-remove nil (mapcar '(lambda (row) (cdr (car row))) rows)))
      (if values (cons (length values) values)))))

;; device type: (location table, key, schedule table, schedule key)
(setq *projectExplorer-tables*
  '((1 "tblLtgL" "ixLtgL" "tblLtgS" "ixLtgS")
    (2 "tblRecL" "ixRecL" "tblRecS" "ixRecS")
    (3 "tblEquL" "ixEquL" "tblEquSGroup" "ixEquSGroup")
    (4 "tblJbox" "ixJbox" "tblJboxS" "ixJboxS")
    (5 "tblSwitch" "ixSwitch" "tblSwitchS" "ixSwitchS")
    (6 "tblLvdL" "ixLvdL" "tblLvdS" "ixLvdS")
    (7 "tblConduit3d" "ixConduit3d" nil nil)
    (8 "tblCableTray" "ixCableTray" nil nil)
    (10 "tblPanel" "ixPanel" nil nil)
    (11 "tblPanelInstance" "ixPanelInstance" nil nil)))

;; One row as text: "table key: field=value, ..." (null fields left out).
(defun projectExplorer-rowText (table key index / row)
  (setq row (car (projectdb-select (projectExplorer-database *projectExplorer-path*)
                                   (strcat "select * from " table " where " key " = ?") (list index))))
  (if row
    (strcat table " " (itoa index) ": "
            (vl-string-right-trim ", "
              (apply 'strcat
                     (mapcar '(lambda (pair)
                                (if (cdr pair)
                                  (strcat (car pair) "="
                                          (if (= (type (cdr pair)) 'STR) (cdr pair) (vl-princ-to-string (cdr pair)))
                                          ", ")
                                  ""))
                             row))))
    (strcat table " " (itoa index) ": no such row")))

(defun projectExplorer-print (text)
  (princ (strcat "\n" text))
  (setq *projectExplorer-lastQuery* text)
  (princ))

(defun projectExplorer-query-Elec (index devType / tables)
  (if (setq tables (cdr (assoc devType *projectExplorer-tables*)))
    (projectExplorer-print (projectExplorer-rowText (nth 0 tables) (nth 1 tables) index))))

(defun projectExplorer-query-Elec-panel (index apa drawing)
  (projectExplorer-print (projectExplorer-rowText "tblPanel" "ixPanel" index)))

(defun projectExplorer-querySchedule-Elec (index devType / tables)
  (if (and (setq tables (cdr (assoc devType *projectExplorer-tables*))) (nth 2 tables))
    (projectExplorer-print (projectExplorer-rowText (nth 2 tables) (nth 3 tables) index))))

;; The equipment of GROUP on DRAWING ("" for equipment on no drawing), by
;; callout: their indexes as strings.
(defun projectExplorer-sortEquL (group drawing)
  (mapcar '(lambda (row) (itoa (cdr (car row))))
          (projectdb-select (projectExplorer-database *projectExplorer-path*)
                            (strcat "select ixEquL from tblEquL where ixEquSGroup = ? and bDeleted = 0 and "
                                    (if (= drawing "") "sDrawing is NULL" "sDrawing = ?")
                                    " order by EQU_CALLOUT, ixEquL")
                            (if (= drawing "") (list group) (list group drawing)))))

;;; ---------------------------------------------------------------------------
;;; Find: the device's block reference (its "QUILLON" data names its row) or
;;; raceway run on the current drawing, zoomed to and highlighted.

(setq *projectExplorer-keys*
  '((1 . "ixLtgL") (2 . "ixRecL") (3 . "ixEquL") (4 . "ixJbox") (5 . "ixSwitch") (6 . "ixLvdL")))

(defun projectExplorer-entityOf (devType index / key e found data)
  (setq key (cdr (assoc devType *projectExplorer-keys*))
        e (entnext))
  (while (and e (not found))
    (setq data (cdr (assoc "QUILLON" (cdr (assoc -3 (entget e '("QUILLON")))))))
    (if (and key data (= (cdr (nth 2 data)) key) (= (cdr (nth 3 data)) (itoa index)))
      (setq found e))
    (setq e (entnext e)))
  found)

(defun projectExplorer-find (answer / e at pad)
  (cond
    ((/= (strcase (cdr (assoc "sDrawing" answer))) (strcase (getvar "DWGNAME")))
     (princ (strcat "\nThe device is on " (cdr (assoc "sDrawing" answer)) "; open that drawing to find it."))
     nil)
    ((setq e (projectExplorer-entityOf (cdr (assoc "devType" answer)) (cdr (assoc "ixL" answer))))
     ;; Ten feet of the plan around the device's insertion point.
     (setq at (cdr (assoc 10 (entget e)))
           pad 120.0)
     (zoom-window (list (- (car at) pad) (- (cadr at) pad)) (list (+ (car at) pad) (+ (cadr at) pad)))
     (redraw e 3)
     (princ (strcat "\nFound " (cdr (assoc "sDrawing" answer)) " device " (itoa (cdr (assoc "ixL" answer))) "."))
     e)
    (T (princ (strcat "\nDevice " (itoa (cdr (assoc "ixL" answer))) " is not on this drawing.")) nil)))

;; The explorer as a user opens it: Find zooms to the device, Query prints
;; its row (the module reopens the explorer after a query), Exit ends.
(defun c:EXPLORER (/ answer)
  (setq answer (qs_elec-doProjectExplorer "Normal" 0 0 (getvar "DWGNAME")))
  (if (and answer (= (cdr (assoc "state" answer)) 101))
    (projectExplorer-find answer))
  (princ))

;;; ---------------------------------------------------------------------------
;;; Circuits.

;; The description that marks a circuit as a space.
(defun circuit-spaceDescription () "SPACE")

;; Moves each circuit of PAIRS ((circuit . target) ...) onto its target:
;; the target takes the circuit's breaker, poles, load and description, the
;; circuit becomes a space. Devices follow their circuit.
(defun circuit-move (pairs / db)
  (room-withDatabase
    (function
      (lambda (db)
        (foreach pair pairs
          (foreach table '(("tblLtgL" . "ixCircuit1") ("tblRecL" . "ixCircuit1") ("tblEquL" . "ixCircuit1")
                           ("tblLvdL" . "ixCircuit1"))
            (projectdb-exec db (strcat "update " (car table) " set " (cdr table) " = ? where " (cdr table) " = ?")
                            (list (cdr pair) (car pair))))
          (projectdb-exec db (strcat "update tblCircuit set (ixBreaker, iPoles, KVA_CON, CIR_DESC_1, CIR_DESC_2,"
                                     " CIR_DESC_3) = (select ixBreaker, iPoles, KVA_CON, CIR_DESC_1, CIR_DESC_2,"
                                     " CIR_DESC_3 from tblCircuit where ixCircuit = ?) where ixCircuit = ?")
                          (list (car pair) (cdr pair)))
          (projectdb-exec db (strcat "update tblCircuit set KVA_CON = 0, CIR_DESC_1 = ?, CIR_DESC_2 = NULL,"
                                     " CIR_DESC_3 = NULL where ixCircuit = ?")
                          (list (circuit-spaceDescription) (car pair))))
        (length pairs)))))

;; Asks for circuit indexes and moves them where the user picks.
(defun c:INCREMENTCIRCUITS (/ circuits n pairs)
  (while (setq n (getint "\nCircuit index to move <done>: "))
    (setq circuits (append circuits (list n))))
  (if (and circuits (setq pairs (apply 'qs_elec-incrementCircuits circuits)))
    (princ (strcat "\nMoved " (itoa (circuit-move pairs)) " circuit(s)."))
    (princ "\nNothing moved."))
  (princ))

;;; ---------------------------------------------------------------------------
;;; Raceway groups. A new group copies an existing one: the user picks which.

(defun raceway-chooseMimic (kind deleted rows / choices i n)
  (setq choices (vl-remove-if '(lambda (row) (= (cdr row) 0)) rows)
        i 0)
  (foreach row choices
    (setq i (1+ i))
    (princ (strcat "\n  " (itoa i) ". " (car row))))
  (setq n (getint (strcat "\nNumber of the " kind " group to copy: ")))
  (if (and n (> n 0) (<= n (length choices)))
    (cdr (nth (1- n) choices))))

(defun conduit-createConduit3dGroup-chooseMimic (deleted rows) (raceway-chooseMimic "conduit" deleted rows))
(defun cabletray-createCableTrayGroup-chooseMimic (deleted rows) (raceway-chooseMimic "cable tray" deleted rows))

;; A group row holds only its name and order, which the dialog writes; there
;; is nothing more of the mimic to copy.
(defun conduit-newConduit3dGroup (index mimic)
  (princ (strcat "\nConduit group " (itoa index) " made as a copy of group " (itoa mimic) ".")))
(defun cableTray-newCableTrayGroup (index mimic)
  (princ (strcat "\nCable tray group " (itoa index) " made as a copy of group " (itoa mimic) ".")))

;; The dialog removes the group's own row; runs of a group in use can never
;; be left without one, since such groups are not deleted.
(defun conduit-deleteConduit3dGroup (index)
  (if (> index 0) (princ (strcat "\nConduit group " (itoa index) " deleted."))))
(defun cabletray-deleteCableTrayGroup (index)
  (if (> index 0) (princ (strcat "\nCable tray group " (itoa index) " deleted."))))

(defun c:CONDUITGROUPS () (qs_elec-customizeConduit3dGroup) (princ))
(defun c:CABLETRAYGROUPS () (qs_elec-customizeCableTrayGroup) (princ))
