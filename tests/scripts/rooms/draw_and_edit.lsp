;;; Rooms in a fresh project: drawn by picking corners, linked to the devices
;;; inside them, found, edited point by point and through the host's
;;; editing commands, and dropped from the drawing when their row goes.

(setvar "DIMSCALE" 48.0)
(setq layout '("L" "Number" "Room" "Area" "Area:"))
(defun draw (index answers)
  (input-push answers)
  (apply 'qs_elec-drawRoom (append (list index "_CLOSEDFILLED" 6.0) layout)))

;;; Drawing. Enter at the first corner draws nothing.
(setq ix1 (room-addRow "101" "Office 101" "Office"))
(check "Enter at the first corner" nil (draw ix1 '("")))
(check "nothing drawn" nil (ssgetx-elecRoom))
(check "Esc while placing the label" nil (draw ix1 '("0,0" "10,0" "10,10" "" "ESC")))
(check "still nothing drawn" nil (ssgetx-elecRoom))

(setq light (device-place "LIGHT" "QS-LIGHT-2X4" '(60.0 60.0 96.0) 0.0)
      outside (device-place "LIGHT" "QS-LIGHT-2X4" '(400.0 60.0 96.0) 0.0)
      outlet (device-place "RECEPTACLE" "QS-RECEPTACLE" '(10.0 100.0) 0.0))

;; Picks P1..P4 are stored last pick first.
(check "drawn" T (draw ix1 '("0,0" "240,0" "240,180" "0,180" "" "60,150")))
(setq room (entlast))
(check "one room" 1 (length (ssgetx-elecRoom)))
(check "stored in reverse" '((0.0 180.0) (240.0 180.0) (240.0 0.0) (0.0 0.0)) (qs_elec-room-getPoints room))
(check "light inside linked" ix1 (device-room "LIGHT" light))
(check "receptacle inside linked" ix1 (device-room "RECEPTACLE" outlet))
(check "light outside not linked" nil (device-room "LIGHT" outside))
(check "area" 43200.0 (qs_elec-room-getArea room))
(check "leader shown after drawing" 3 (length (vl-remove nil (qs_elec-room-getLeaderPoints room))))

;;; Finding.
(check "found" ix1 (qs_elec-findRoom '(100.0 100.0)))
(check "outside every room" nil (qs_elec-findRoom '(500.0 100.0)))
(check "candidates without the room" nil (qs_elec-findRoom '(100.0 100.0) (list light outlet)))
(check "candidates with the room" ix1 (qs_elec-findRoom '(100.0 100.0) (list light room)))

;;; Row figures and the cavity ratio.
(room-updateGeometry room)
(check "RCR at the workplane" 0.0 (qs_elec-getRoomRCR ix1 30.0))
(check "RCR from the floor's ceiling" (/ (* 2.5 (- 108.0 30.0) 840.0) (* 300.0 144.0)) (qs_elec-getRoomRCR ix1))
(check "RCR of no row" nil (qs_elec-getRoomRCR 999))
;; The room's light has no fixture type row: a summary of nothing.
(setq info (qs_elec-getRoomInfo ix1))
(check "lighting summary of a room without typed fixtures"
       (list "101" 300.0 (qs_elec-getRoomRCR ix1) 0.0 0.0 0.0)
       (mapcar '(lambda (k) (cdr (assoc k info))) '("ROOM NUMBER" "AREA" "RCR" "WATTS" "FC ACTUAL" "CU")))
(check "no summary without a row" nil (qs_elec-getRoomInfo 999))

;;; Inserting points: the first crossed edge in stored order wins; a fence
;;; over the closing edge only appends.
(input-push '("120,170" "120,200"))
(check "fence names the room" room (qs_elec-insertRoomPoint))
(check "inserted after vertex 0"
       '((0.0 180.0) (120.0 180.0) (240.0 180.0) (240.0 0.0) (0.0 0.0)) (qs_elec-room-getPoints room))
(input-push '("200,-10" "260,50"))
(qs_elec-insertRoomPoint)
(check "two edges crossed, first in order"
       '((0.0 180.0) (120.0 180.0) (240.0 180.0) (240.0 30.0) (240.0 0.0) (0.0 0.0)) (qs_elec-room-getPoints room))
(input-push '("-10,90" "10,90"))
(qs_elec-insertRoomPoint)
(check "closing edge appends"
       '((0.0 180.0) (120.0 180.0) (240.0 180.0) (240.0 30.0) (240.0 0.0) (0.0 0.0) (0.0 90.0))
       (qs_elec-room-getPoints room))
(input-push '("500,500" "600,600"))
(check "fence over no room" nil (qs_elec-insertRoomPoint))

;;; Removing points: only the first vertex in the window, in stored order.
(input-push '("230,-10" "250,50"))
(check "window names the room" room (qs_elec-removeRoomPoint))
(check "first vertex in the window removed"
       '((0.0 180.0) (120.0 180.0) (240.0 180.0) (240.0 0.0) (0.0 0.0) (0.0 90.0)) (qs_elec-room-getPoints room))
(input-push '("ESC"))
(check "cancelled" nil (qs_elec-removeRoomPoint))

;;; Points set from a list; a non-point stops with a wrong-type error.
(qs_elec-room-setPoints room '((0.0 0.0) (240.0 0.0) (240.0 180.0) (0.0 180.0)))
(check "points set" '((0.0 0.0) (240.0 0.0) (240.0 180.0) (0.0 180.0)) (qs_elec-room-getPoints room))
(check "a non-point is refused" T (vl-catch-all-error-p (vl-catch-all-apply 'qs_elec-room-setPoints
                                                                             (list room '((1.0 1.0) "x")))))
(check "points read before it stay" '((1.0 1.0)) (qs_elec-room-getPoints room))
(qs_elec-room-setPoints room '((0.0 0.0) (240.0 0.0) (240.0 180.0) (0.0 180.0)))

;;; Leader.
(check "toggle" T (qs_elec-room-toggleLeader room))
(check "hidden: grip and two nils" 3 (length (qs_elec-room-getLeaderPoints room)))
(check "hidden: no end or kink" '(nil nil) (cdr (qs_elec-room-getLeaderPoints room)))
(check "switched off" nil (qs_elec-room-setLeaderLocation room nil))
(check "set with end and kink" T (qs_elec-room-setLeaderLocation room T '(120.0 90.0) '(80.0 100.0)))
(check "end point kept" '(120.0 90.0) (cadr (qs_elec-room-getLeaderPoints room)))
(check "label and restyle" T (apply 'qs_elec-updateRoomLabel (cons room layout)))
(check "restyled" T (qs_elec-updateRoomAttributes room "_CLOSED" 4.0))
(check "wrong argument type" T (vl-catch-all-error-p (vl-catch-all-apply 'qs_elec-updateRoomAttributes
                                                                         (list room 4.0 "_CLOSED"))))

;;; Host commands, each undone; the label grip moves the label, not the
;;; leader's end.
(setq outline '((0.0 0.0) (240.0 0.0) (240.0 180.0) (0.0 180.0)))
(defun rounded (points) (mapcar '(lambda (p) (mapcar '(lambda (v) (/ (fix (+ (* v 1000.0) (if (minusp v) -0.5 0.5))) 1000.0)) p)) points))
(foreach case
  (list (list "moved" '(command "MOVE" room "" '(0.0 0.0) '(10.0 20.0))
              '((10.0 20.0) (250.0 20.0) (250.0 200.0) (10.0 200.0)))
        (list "rotated" '(command "ROTATE" room "" '(0.0 0.0) 90)
              '((0.0 0.0) (0.0 240.0) (-180.0 240.0) (-180.0 0.0)))
        (list "mirrored" '(command "MIRROR" room "" '(0.0 0.0) '(0.0 10.0) "Yes")
              '((0.0 0.0) (-240.0 0.0) (-240.0 180.0) (0.0 180.0)))
        (list "stretched at one corner" '(command "STRETCH" "CROSSING 230,170 250,190" "" '(0.0 0.0) '(10.0 10.0))
              '((0.0 0.0) (240.0 0.0) (250.0 190.0) (0.0 180.0))))
  (eval (cadr case))
  (check (car case) (caddr case) (rounded (qs_elec-room-getPoints (if (entget room) room (entlast)))))
  (command "UNDO" 1)
  (check (strcat (car case) ", undone") outline (qs_elec-room-getPoints room)))
(setq before (qs_elec-room-getLeaderPoints room))
(command "GRIPMOVE" room "0" '(0.0 0.0) '(5.0 -5.0))
(setq after (qs_elec-room-getLeaderPoints room))
(check "label grip moved" (mapcar '+ (car before) '(5.0 -5.0)) (car after))
(check "leader end stays" (cadr before) (cadr after))

;;; Erasing unlinks the devices; bringing the room back links them again.
(entdel room)
(check "erased: light unlinked" nil (device-room "LIGHT" light))
(entdel room)
(check "back: light linked" ix1 (device-room "LIGHT" light))

;;; A second room redrawn from its row, its outline set by the caller.
(setq ix2 (room-addRow "102" "Storage" "Storage"))
(setq room2 (qs_elec-redrawRoom ix2 "_CLOSEDFILLED" 6.0 '(320.0 150.0) "L" "Number" "Room"))
(check "redrawn" 'ENAME (type room2))
(qs_elec-room-setPoints room2 '((300.0 0.0) (480.0 0.0) (480.0 180.0) (300.0 180.0)))
(check "redrawn room has no leader" '(nil nil) (cdr (qs_elec-room-getLeaderPoints room2)))
(check "devices only on request" nil (device-room "LIGHT" outside))
(check "link on request" T (qs_elec-room-updateDevicesInRoom room2))
(check "linked on request" ix2 (device-room "LIGHT" outside))
(qs_elec-room-updateIndex room2 ix2)
(check "two rooms" 2 (length (ssgetx-elecRoom)))

;;; A room whose row is deleted is saved as dropped and is gone on reopening.
(room-withDatabase (function (lambda (db) (projectdb-exec db "delete from tblRoomL where ixRoomL = ?" (list ix2)))))
(qs_elec-clearRoomList)
;; The drawing is saved under its own name, then kept open under another,
;; and the saved file is opened as a second drawing.
(setq path (strcat (getvar "DWGPREFIX") (getvar "DWGNAME")))
(dwg-save)
(dwg-saveas (strcat (getvar "DWGPREFIX") "copy.dxf"))
(dwg-open path)
(check "dropped room gone, kept room back" 1 (dwg-eval path '(length (ssgetx-elecRoom))))
(check "kept room's points" '((0.0 0.0) (240.0 0.0) (240.0 180.0) (0.0 180.0))
       (dwg-eval path '(qs_elec-room-getPoints (car (ssgetx-elecRoom)))))
(check-done)
