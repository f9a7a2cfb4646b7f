;;; Rooms, lighting groups and devices: the companion side of the module's
;;; room and lighting-group entities. The module draws, edits and links them; these functions own the rows of
;;; the rooms and devices in the project database and give the user the
;;; commands that tie the two together.

;;; ---------------------------------------------------------------------------
;;; Alignment points. A drawing may hold several alignment point blocks, one
;;; per building area; they are numbered from 1 in drawing order. A point
;;; belongs to the nearest of them; a drawing without one is a single area,
;;; number 1.

(setq *qs_elec-alignmentBlocks* '("QS_QS-ALIGNMENTPOINT" "QS_ELEC-ALIGNMENTPOINT"))

(defun util-alignmentPoint-list (/ e data points)
  (setq e (entnext))
  (while e
    (setq data (entget e))
    (if (and (= (cdr (assoc 0 data)) "INSERT")
             (member (strcase (cdr (assoc 2 data))) *qs_elec-alignmentBlocks*))
      (setq points (cons (cdr (assoc 10 data)) points)))
    (setq e (entnext e)))
  (reverse points))

(defun util-alignmentPoint-getNumberFromPoint (pt / points n best bestDistance d)
  (setq points (util-alignmentPoint-list)
        n 0
        best 1)
  (foreach p points
    (setq n (1+ n)
          d (distance (list (car pt) (cadr pt)) (list (car p) (cadr p))))
    (if (or (null bestDistance) (< d bestDistance))
      (setq best n
            bestDistance d)))
  best)

;;; ---------------------------------------------------------------------------
;;; The project database of the current drawing, opened for one piece of work.

(defun room-withDatabase (fn / db result)
  (setq db (projectdb-open (getvar "DWGPREFIX")))
  (setq result (vl-catch-all-apply fn (list db)))
  (projectdb-close db)
  (if (vl-catch-all-error-p result)
    (progn (princ (strcat "\n" (vl-catch-all-error-message result))) nil)
    result))

(defun room-lastKey (db table key)
  (cdr (assoc "k" (car (projectdb-select db (strcat "select max(" key ") as k from " table))))))

;;; ---------------------------------------------------------------------------
;;; Room rows.

;; The label every room gets: its number, its use and its area.
(setq *room-labelLayout* '("ROOM LABEL" "Number" "Room" "Type" "Use:" "Area" "Area:"))

;; Adds the row of a new room of type TYPENAME (a tblRoomS description) on
;; the project's first floor and returns its index; nil when there is no
;; such room type.
(defun room-addRow (number description typeName)
  (room-withDatabase
    (function
      (lambda (db / type floor)
        (setq type (cdr (assoc "ixRoomS" (car (projectdb-select db "select ixRoomS from tblRoomS where sDescription = ?"
                                                                (list typeName)))))
              floor (cdr (assoc "ixFloor" (car (projectdb-select db "select min(ixFloor) as ixFloor from tblFloor")))))
        (if (and type floor)
          (progn
            (projectdb-exec db (strcat "insert into tblRoomL (ixRoomS, ixFloor, sNumber, sDescription, dPerimeter,"
                                       " dArea, dWorkspaceHeight) values (?, ?, ?, ?, 0, 0, 30)")
                            (list type floor number description))
            (room-lastKey db "tblRoomL" "ixRoomL"))
          (princ (strcat "\nThere is no room type " typeName " in the project.")))))))

;; The perimeter of a closed outline.
(defun room-perimeter (points / total previous)
  (setq total 0.0
        previous (last points))
  (foreach p points
    (setq total (+ total (distance previous p))
          previous p))
  total)

;; Writes the area (square feet) and perimeter (inches) of the room entity
;; ROOM into its row, then rebuilds its label.
(defun room-updateGeometry (room / index area perimeter)
  (setq index (cdr (assoc 90 (entget room)))
        area (qs_elec-room-getArea room)
        perimeter (room-perimeter (qs_elec-room-getPoints room)))
  (if (and index area)
    (progn
      (room-withDatabase
        (function
          (lambda (db)
            (projectdb-exec db "update tblRoomL set dArea = ?, dPerimeter = ? where ixRoomL = ?"
                            (list (/ area 144.0) perimeter index)))))
      (apply 'qs_elec-updateRoomLabel (cons room *room-labelLayout*))
      room)))

;; Draws a new room: its row, then the outline and label picked by the user,
;; then its area and perimeter. The room entity, or nil when cancelled.
(defun room-draw (number description typeName / index)
  (if (setq index (room-addRow number description typeName))
    (if (apply 'qs_elec-drawRoom
               (append (list index "_CLOSEDFILLED" (* 0.125 (getvar "DIMSCALE"))) *room-labelLayout*))
      (room-updateGeometry (entlast))
      (progn
        (room-withDatabase
          (function (lambda (db) (projectdb-exec db "delete from tblRoomL where ixRoomL = ?" (list index)))))
        nil))))

;; ROOM: the user's command. Asks for the number, the use and the room
;; type, then the corners and the label place.
(defun c:ROOM (/ number description typeName types room)
  (setq types (room-typeNames))
  (while (= (setq number (vl-string-trim " " (getstring T "\nRoom number: "))) "")
    (princ "\nA room needs a number."))
  (setq description (getstring T "\nRoom use: "))
  (while (not (setq typeName (room-typeNamed (getstring T "\nRoom type <Office>: ") types)))
    (princ (strcat "\nNo such room type. The project has: " (room-joined types) ".")))
  (while (and (setq room (room-draw number description typeName))
              (not (> (cond ((qs_elec-room-getArea room)) (0.0)) 0.0)))
    ;; A room without area (a line of points, or all on one spot) is no room.
    (room-undraw room)
    (princ "\nA room needs an area above zero; pick its corners again."))
  (if room (princ (strcat "\nRoom " number " drawn.")))
  (princ))

;; The room types of the project (tblRoomS descriptions), in order.
(defun room-typeNames ()
  (mapcar '(lambda (row) (cdr (assoc "sDescription" row)))
          (room-withDatabase
            (function (lambda (db) (projectdb-select db "select sDescription from tblRoomS order by sDescription"))))))

;; The project's spelling of the room type the user typed (any case; Enter
;; is "Office"), or nil when there is none.
(defun room-typeNamed (typed types / found)
  (setq typed (vl-string-trim " " typed))
  (if (= typed "") (setq typed "Office"))
  (foreach name types
    (if (and (not found) (= (strcase name) (strcase typed))) (setq found name)))
  found)

(defun room-joined (names / out)
  (foreach n names (setq out (if out (strcat out ", " n) n)))
  (cond (out) ("none")))

;; Takes back a room just drawn: its entity and its row.
(defun room-undraw (room / index)
  (setq index (cdr (assoc 90 (entget room))))
  (entdel room)
  (room-withDatabase
    (function (lambda (db) (projectdb-exec db "delete from tblRoomL where ixRoomL = ?" (list index))))))

;;; ---------------------------------------------------------------------------
;;; Devices. A device is a block reference with its own row; the reference
;;; carries the row's key in its "QUILLON" extended data, which is how rooms
;;; find the rows of the devices inside them.

;; kind: (row table, key field, extended-data kind, insert statement)
(setq *device-kinds*
  (list
    (list "LIGHT" "tblLtgL" "ixLtgL"
          (strcat "insert into tblLtgL (ixLtgS, ixLayerSystem, dX, dY, dZ, bMirrored, dRotation, sDrawing,"
                  " bDeleted, bIsEgress, bIsOutdoor, iAlignmentPointNumber, iCircuitPhase1, iCircuitPhase2,"
                  " iCircuitPhase3) values (1, 0, ?, ?, ?, 0, ?, ?, 0, 0, 0, ?, 0, 0, 0)"))
    (list "RECEPTACLE" "tblRecL" "ixRecL"
          (strcat "insert into tblRecL (ixRecS, bUseSLoad1, bUseSLoad2, bUseSLoad3, bUseSLoad4, dX, dY, dZ,"
                  " bMirrored, dRotation, sDrawing, ixLayerSystem, bDeleted, iAlignmentPointNumber,"
                  " iCircuitPhase1, iCircuitPhase2, iCircuitPhase3, iCircuitPhase4, d3DAngle, d3DDistance)"
                  " values (1, -1, 0, 0, 0, ?, ?, ?, 0, ?, ?, 0, 0, ?, 0, 0, 0, 0, 0, 0)"))))

;; Places the block BLOCKNAME at POINT (rotation in radians, z the mounting
;; height in inches) as a device of KIND ("LIGHT" or "RECEPTACLE"): its row
;; and its reference. The reference, or nil for an unknown kind.
(defun device-place (kind blockName point rotation / kindRow key ref)
  (if (setq kindRow (assoc kind *device-kinds*))
    (progn
      (setq key (room-withDatabase
                  (function
                    (lambda (db)
                      (projectdb-exec db (nth 3 kindRow)
                                      (list (car point) (cadr point) (if (caddr point) (caddr point) 0.0)
                                            rotation (getvar "DWGNAME")
                                            (util-alignmentPoint-getNumberFromPoint point)))
                      (room-lastKey db (nth 1 kindRow) (nth 2 kindRow))))))
      (if key
        (progn
          (setq ref (block-insert blockName (list (car point) (cadr point)) 1.0 rotation))
          (entmod (append (entget ref)
                          (list (list -3 (list "QUILLON" (cons 1000 kind) (cons 1000 "YES")
                                               (cons 1000 (nth 2 kindRow)) (cons 1000 (itoa key)))))))
          ref)))))

;; The room index stored in a device's row, or nil.
(defun device-room (kind ref / kindRow data key)
  (setq kindRow (assoc kind *device-kinds*)
        data (cdr (assoc "QUILLON" (cdr (assoc -3 (entget ref '("QUILLON"))))))
        key (cdr (nth 3 data)))
  (if (and kindRow key)
    (room-withDatabase
      (function
        (lambda (db)
          (cdr (assoc "ixRoomL" (car (projectdb-select db (strcat "select ixRoomL from " (nth 1 kindRow) " where "
                                                                  (nth 2 kindRow) " = ?")
                                                       (list (atoi key)))))))))))
;;; ---------------------------------------------------------------------------
;;; Lighting groups. A group is an area (closed) or a run (open) of
;;; luminaires with its own row; the module keeps the row's geometry.

;; The labels lighting groups get: an area shows its floor area, a run its
;; length.
(setq *ltgGroup-labelLayout* '("GROUP LABEL" "Name" "" "Horizontal Area" "Area:")
      *ltgGroup-runLabelLayout* '("GROUP LABEL" "Name" "" "Length" "Length:"))
(defun ltgGroup-labelLayout (closed) (if closed *ltgGroup-labelLayout* *ltgGroup-runLabelLayout*))

;; Adds the row of a new lighting group and returns its index.
(defun ltgGroup-addRow (name number height mountingHeight)
  (room-withDatabase
    (function
      (lambda (db)
        (projectdb-exec db (strcat "insert into tblLtgGroup (sName, iNumber, bSubtractAreaFromRoom, dHeight,"
                                   " dMountingHeight) values (?, ?, 0, ?, ?)")
                        (list name number height mountingHeight))
        (room-lastKey db "tblLtgGroup" "ixLtgGroup")))))

;; Draws a new lighting group: its row, then the corners and the label place
;; picked by the user. The group entity, or nil when cancelled.
(defun ltgGroup-draw (name number closed / index group)
  (setq index (ltgGroup-addRow name number 96.0 108.0))
  (if (apply 'qs_elec-drawLtgGroup
             (append (list index closed "_CLOSEDFILLED" (* 0.125 (getvar "DIMSCALE"))) (ltgGroup-labelLayout closed)))
    (progn
      (setq group (entlast))
      (apply 'qs_elec-updateLtgGroupLabel (cons group (ltgGroup-labelLayout closed)))
      group)
    (progn
      (room-withDatabase
        (function (lambda (db) (projectdb-exec db "delete from tblLtgGroup where ixLtgGroup = ?" (list index)))))
      nil)))

;; The room index recorded in a lighting group's row, or nil.
(defun ltgGroup-room (group / index)
  (setq index (cdr (assoc 90 (entget group))))
  (room-withDatabase
    (function
      (lambda (db)
        (cdr (assoc "ixRoomL" (car (projectdb-select db "select ixRoomL from tblLtgGroup where ixLtgGroup = ?"
                                                     (list index)))))))))

;; LTGGROUP: the user's command. Asks for the name, the number and whether
;; the group is an area or a run, then the corners and the label place.
(defun c:LTGGROUP (/ name number kind)
  (while (= (setq name (vl-string-trim " " (getstring T "\nLighting group name: "))) "")
    (princ "\nA lighting group needs a name."))
  ;; Numbers are counted from 1; Enter gives 1.
  (initget 6)
  (setq number (getint "\nLighting group number <1>: "))
  (initget "Area Run")
  (setq kind (getkword "\nArea or Run [Area/Run] <Area>: "))
  (if (ltgGroup-draw name (if number number 1) (/= kind "Run"))
    (princ (strcat "\nLighting group " name " drawn.")))
  (princ))
(princ)
