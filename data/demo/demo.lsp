;;; The demo project, end to end: a small floor plan drawn through LISP with
;;; the electrical module loaded in a fresh project, saved as a DXF drawing, rendered to a
;;; picture, and summarised. Run by scripts/demo.sh; results in out/demo/.

(setq *demo-out* (getvar "DWGPREFIX"))

;; The plan is drawn in inches at 1/4" = 1'-0": marks and arrows are sized
;; for that scale.
(setvar "DIMSCALE" 48.0)

;; A rectangle as a closed lightweight polyline.
(defun demo-rect (x1 y1 x2 y2 layer color)
  (entmake (list '(0 . "LWPOLYLINE") '(100 . "AcDbEntity") (cons 8 layer) (cons 62 color)
                 '(100 . "AcDbPolyline") '(90 . 4) '(70 . 1)
                 (list 10 x1 y1) (list 10 x2 y1) (list 10 x2 y2) (list 10 x1 y2))))

(defun demo-line (p1 p2 layer color)
  (entmake (list '(0 . "LINE") (cons 8 layer) (cons 62 color) (cons 10 p1) (cons 11 p2))))

(defun demo-text (p height text layer color)
  (entmake (list '(0 . "TEXT") (cons 8 layer) (cons 62 color) (cons 10 p) (cons 40 height) (cons 1 text))))

(defun demo-circle (p r layer color)
  (entmake (list '(0 . "CIRCLE") (cons 8 layer) (cons 62 color) (cons 10 p) (cons 40 r))))

;;; Walls: the outline of a 60' x 40' office and its partitions (inches).
(demo-rect 0.0 0.0 720.0 480.0 "A-WALL" 7)
(demo-line '(300.0 0.0) '(300.0 480.0) "A-WALL" 7)
(demo-line '(300.0 240.0) '(720.0 240.0) "A-WALL" 7)
(demo-line '(510.0 240.0) '(510.0 480.0) "A-WALL" 7)

;;; The fixture type of the lights: a 2x4 troffer, two 2800 lm lamps, 64 W,
;;; photometry of the project's Lambertian test distribution. Illuminance in
;;; foot-candles, with the light the room's surfaces reflect.
(room-withDatabase
  (function
    (lambda (db)
      (projectdb-exec db (strcat "insert into tblLtgS (ixLtgS, ixLtgSGroup, ixDwgLtg, LF_KEY, sDescription, MOUNTG,"
                                 " MODEL_1, MODEL_2, MODEL_3, V_P_W, ARM, dScaleFactor, IES_FILE, LOAD_DES1, KVA1,"
                                 " sLamp1, LUM_LAMP1, LMP_DEPR1, NO_LAMP1, BALLAST1, bExempt, WATTS_LAMP1,"
                                 " sShortDescription, bShowInSchedule, sSchNote1, sSchNote2, sSchNote3) values"
                                 " (1, 0, 0, 'A', '2x4 troffer', 'RECESSED', '', '', '', '277', 0, 1.0,"
                                 " 'lambertian.ies', 'LIGHTING', 0.064, 'T8', 2800, 0.9, 2, 'ELECTRONIC', 0, 32, 'A',"
                                 " 1, '', '', '')")
                      nil)
      (projectdb-exec db "update tblGlobal set sText = 'FOOT-CANDLE' where sKey = 'PHOTO_ILLUMINATION_UNIT'" nil)
      (projectdb-exec db "update tblGlobal set sText = 'Single reflection' where sKey = 'REFLECTION'" nil))))

;;; Devices: 2x4 light fixtures on a grid in the open office and over the
;;; conference table, receptacles along the walls. Each has its row in the
;;; project database.
(setq *demo-lights* nil)
(foreach x '(75.0 150.0 225.0)
  (foreach y '(80.0 200.0 320.0 440.0)
    (setq *demo-lights* (cons (device-place "LIGHT" "QS-LIGHT-2X4" (list x y 108.0) 0.0) *demo-lights*))))
(foreach p '((420.0 80.0) (420.0 160.0) (600.0 80.0) (600.0 160.0) (405.0 360.0) (615.0 360.0))
  (setq *demo-lights* (cons (device-place "LIGHT" "QS-LIGHT-2X4" (list (car p) (cadr p) 108.0) (/ pi 2.0))
                            *demo-lights*)))
(setq *demo-outlets* nil)
(foreach p '((12.0 120.0) (12.0 360.0) (150.0 468.0) (288.0 240.0) (312.0 120.0) (708.0 120.0)
             (405.0 468.0) (615.0 468.0))
  (setq *demo-outlets* (cons (device-place "RECEPTACLE" "QS-RECEPTACLE" (list (car p) (cadr p) 18.0) 0.0)
                             *demo-outlets*)))

;;; Rooms: each is picked corner by corner and its label placed, as a user
;;; would at the prompts; the module links the devices inside each room.
(defun demo-room (number description typeName corners label)
  (input-push (append corners (list "" label)))
  (room-draw number description typeName))
(setq *demo-rooms*
  (list (demo-room "101" "Open Office" "Open Office" '("0,0" "300,0" "300,480" "0,480") "20,278")
        (demo-room "102" "Conference" "Conference Room" '("300,0" "720,0" "720,240" "300,240") "330,210")
        (demo-room "103" "Office" "Office" '("300,240" "510,240" "510,480" "300,480") "320,440")
        (demo-room "104" "Office" "Office" '("510,240" "720,240" "720,480" "510,480") "530,440")))

;; Each room's label also shows its lighting summary.
(foreach r *demo-rooms*
  (qs_elec-updateRoomLabel r "ROOM LABEL" "Number" "Room" "Type" "Use:" "Area" "Area:" "FC Actual" "FC:" "CU" "CU:"))

;;; Lighting groups: the conference room's fixtures as one area, and a cove
;;; run along two walls of office 104.
(defun demo-group (name number closed corners label)
  (input-push (append corners (list "" label)))
  (ltgGroup-draw name number closed))
(setq *demo-groups*
  (list (demo-group "Conference" 1 T '("390,50" "630,50" "630,190" "390,190") "640,225")
        (demo-group "Cove" 2 nil '("530,460" "700,460" "700,300") "540,330")))

;;; Point by point: the open office lit by its twelve fixtures (the project's
;;; Lambertian test distribution), on a 2 ft grid at desk height.
(setq *demo-photometry* (photometry-readIES (strcat (getenv "QS_PHOTOMETRY_DIR") "/lambertian.ies")))
(defun demo-fixture (light / data)
  (setq data (entget light))
  (list (list (cadr (assoc 10 data)) (caddr (assoc 10 data)) 108.0)
        (cond ((cdr (assoc 50 data))) (0.0))
        *demo-photometry*))
(setq *demo-lighting*
  (photometry-calculateRoom (qs_elec-room-getPoints (nth 0 *demo-rooms*))
                            (mapcar 'demo-fixture
                                    (vl-remove-if-not '(lambda (e) (= (device-room "LIGHT" e)
                                                                      (cdr (assoc 90 (entget (nth 0 *demo-rooms*))))))
                                                      *demo-lights*))
                            24.0 30.0))

;; The open office again, as a designer runs it: the fixtures from the
;; project database, direct plus reflected light on a 2 ft grid.
(setq *demo-whole-room* (room-elec-lightRoom (nth 0 *demo-rooms*) 24.0))
;;; The open office's results on the plan: the value at every grid point,
;;; isolines at round levels and a statistics table below the room; and the
;;; points as CSV for a spreadsheet.
(setq *demo-results* (photometry-drawResults *demo-lighting* "101" nil 1 nil))
(photometry-writeCSV *demo-lighting* (strcat *demo-out* "open-office.csv"))

;;; Raceways at ceiling height (inches): a conduit run along the south wall
;;; with its hangers, a riser up to the floor above at its east end, a drop to
;;; a wall box at its west end, and a cable tray along the partition.
(setq *demo-conduit* (qs_elec-insertConduit 1 '(60.0 40.0 120.0) '(660.0 40.0 120.0)))
(qs_elec-setConduitInfo *demo-conduit* '("HANGERDIST" 48.0 144.0 240.0 -300.0 336.0 432.0 528.0))
(setq *demo-riser* (qs_elec-insertConduit 2 '(660.0 40.0 120.0) '(660.0 40.0 264.0)))
(setq *demo-drop* (qs_elec-insertConduit 3 '(60.0 40.0 120.0) '(60.0 40.0 18.0)))
(setq *demo-tray* (qs_elec-insertCableTray 1 '(320.0 260.0 132.0) '(700.0 260.0 132.0)))
(qs_elec-setCableTrayInfo *demo-tray* '("HANGERDIST" 60.0 180.0 300.0))

(dwg-save)
(dwg-render (strcat *demo-out* "plan.png"))
(dwg-render (strcat *demo-out* "plan.svg"))

;;; The one-line diagram, a drawing of its own: the building's distribution
;;; as rows of the project database (each piece of equipment, the circuit of
;;; its parent that feeds it, the feeder's protection and wire size), drawn
;;; as a riser diagram laid out from those rows by ONELINE-FROMDB.
(setq *demo-msb* (oneline-addRow "MSB" 9 nil 2000 "480Y/277V" nil nil)
      *demo-t1* (oneline-addRow "T1" 1 *demo-msb* nil "208Y/120V" 225 "4#4/0, 1#4G")
      *demo-t2* (oneline-addRow "T2" 1 *demo-msb* nil "208Y/120V" 125 "4#1, 1#6G")
      *demo-hp1* (oneline-addRow "HP1" 0 *demo-msb* 225 "480Y/277V" 225 "4#4/0, 1#4G")
      *demo-mcc* (oneline-addRow "MCC1" 8 *demo-msb* 600 "480Y/277V" 600 "2 SETS 4#350, 1#1G")
      *demo-ats* (oneline-addRow "ATS1" 6 *demo-msb* 260 "480Y/277V" 250 "4#250, 1#4G")
      *demo-dp1* (oneline-addRow "DP1" 0 *demo-t1* 400 "208Y/120V" 400 "2 SETS 4#3/0, 1#3G")
      *demo-em1* (oneline-addRow "EM1" 0 *demo-ats* 100 "480Y/277V" 100 "4#3, 1#8G"))
(foreach row '(("LP1" 100 "4#1, 1#8G") ("LP2" 100 "4#1, 1#8G") ("LP3" 225 "4#4/0, 1#4G"))
  (oneline-addRow (car row) 0 *demo-dp1* (cadr row) "208Y/120V" (cadr row) (caddr row)))
(foreach row '(("LP4" 100 "4#1, 1#8G") ("KP1" 125 "4#1/0, 1#6G"))
  (oneline-addRow (car row) 0 *demo-t2* (cadr row) "208Y/120V" (cadr row) (caddr row)))
(setq *demo-equipment* 13)
;; A piece of equipment added later and a feeder re-sized: the second run
;; brings the diagram up to date in place.
(dwg-open (strcat *demo-out* "oneline.dxf"))
(setvar "DIMSCALE" 48.0)
(setq *demo-oneline* (oneline-fromDatabase))
(setq *demo-ep1* (oneline-addRow "EP1" 0 *demo-em1* 60 "208Y/120V" 60 "4#6, 1#10G")
      *demo-equipment* (1+ *demo-equipment*))
(room-withDatabase
  (function (lambda (db)
              (projectdb-exec db "update tblPanel set sFdrWireDescription1 = '4#3/0, 1#4G' where ixPanel = ?"
                              (list *demo-hp1*)))))
(setq *demo-oneline-update* (oneline-fromDatabase)
      *demo-feeders* (length (ssgetx-oneLineConnection)))
(dwg-save)
(dwg-render (strcat *demo-out* "oneline.png"))
(dwg-activate (strcat *demo-out* "plan.dxf"))

;;; The summary: what the drawing holds and what the module offers.
(defun demo-count (type / e n)
  (setq n 0
        e (entnext))
  (while e
    (if (= (cdr (assoc 0 (entget e))) type) (setq n (1+ n)))
    (setq e (entnext e)))
  n)

(setq *demo-functions* 0)
(foreach name '(qs_elec-disconnect qs_elec-drawRoom qs_elec-doPointbyPointCalcs
                qs_elec-oneLineDiagram-insertPanel qs_elec-insertConduit ssgetx-elecRoom)
  (if (= (type (eval name)) 'EXRXSUBR) (setq *demo-functions* (1+ *demo-functions*))))

;; One line per room: its row's figures and the devices linked to it.
(defun demo-room-line (room / index row)
  (setq index (cdr (assoc 90 (entget room)))
        row (car (room-withDatabase
                   (function (lambda (db) (projectdb-select db "select sNumber, sDescription, dArea from tblRoomL where ixRoomL = ?"
                                                            (list index)))))))
  (strcat "room " (cdr (assoc "sNumber" row)) " " (cdr (assoc "sDescription" row)) ": "
          (rtos (cdr (assoc "dArea" row)) 2 1) " sf, RCR " (rtos (qs_elec-getRoomRCR index) 2 2) ", "
          (itoa (length (vl-remove-if-not '(lambda (e) (= (device-room "LIGHT" e) index)) *demo-lights*)))
          " lights, "
          (itoa (length (vl-remove-if-not '(lambda (e) (= (device-room "RECEPTACLE" e) index)) *demo-outlets*)))
          " receptacles"))

;; One line per room: its lighting summary.
(defun demo-lighting-line (room / index info allowed cu)
  (setq index (cdr (assoc 90 (entget room)))
        info (qs_elec-getRoomInfo index)
        allowed (cdr (assoc "dLightingPowerDensity"
                            (car (room-withDatabase
                                   (function (lambda (db)
                                               (projectdb-select db (strcat "select s.dLightingPowerDensity from tblRoomL l"
                                                                            " join tblRoomS s on l.ixRoomS = s.ixRoomS"
                                                                            " where l.ixRoomL = ?")
                                                                 (list index))))))))
        cu (cdr (assoc "CU" info)))
  (strcat "lighting " (cdr (assoc "ROOM NUMBER" info)) ": lamp lumens "
          (rtos (if (> cu 0) (/ (* (cdr (assoc "FC ACTUAL" info)) (cdr (assoc "AREA" info))) cu) 0.0) 2 0)
          ", delivered " (rtos (* (cdr (assoc "FC ACTUAL" info)) (cdr (assoc "AREA" info))) 2 0)
          ", CU " (rtos cu 2 3) ", " (rtos (cdr (assoc "FC ACTUAL" info)) 2 1) " fc (desired "
          (rtos (cdr (assoc "FC DESIRED" info)) 2 0) "), " (rtos (cdr (assoc "WATTS" info)) 2 0) " W, "
          (rtos (cdr (assoc "WATTS/SF" info)) 2 3) " W/sf (allowed " (rtos allowed 2 2) ")"))

(defun demo-stat (key) (rtos (cdr (assoc key *demo-whole-room*)) 2 1))
(load (strcat (getenv "QS_DEMO_DIR") "/counts.lsp"))
(setq *demo-drawn* (demo-counts-text (demo-counts)))
;; For the second process that reopens the drawing and counts again.
(setq f (open (strcat *demo-out* "drawn.txt") "w"))
(write-line *demo-drawn* f)
(close f)

(load (strcat (getenv "QS_DEMO_DIR") "/explorer.lsp"))

(setq f (open (strcat *demo-out* "summary.txt") "w"))
(foreach line
  (append
   (list "qscad demo project"
        (strcat "drawing: " (getvar "DWGPREFIX") (getvar "DWGNAME"))
        (strcat "modules: " (apply 'strcat (mapcar '(lambda (m) (strcat m " ")) (arx))))
        (strcat "electrical functions checked: " (itoa *demo-functions*) " of 6")
        (strcat "walls: " (itoa (+ (demo-count "LWPOLYLINE") (demo-count "LINE"))))
        (strcat "rooms: " (itoa (length (ssgetx-elecRoom))))
        (demo-room-line (nth 0 *demo-rooms*))
        (demo-room-line (nth 1 *demo-rooms*))
        (demo-room-line (nth 2 *demo-rooms*))
        (demo-room-line (nth 3 *demo-rooms*))
        (strcat "lighting groups: " (itoa (length (vl-remove nil *demo-groups*)))
                ", in rooms: " (itoa (length (vl-remove nil (mapcar 'ltgGroup-room *demo-groups*)))))
        (strcat "open office, direct only, every fixture as the Lambertian test distribution (fc): average "
                (rtos (cdr (assoc "AVERAGE" *demo-lighting*)) 2 1)
                ", maximum " (rtos (cdr (assoc "MAXIMUM" *demo-lighting*)) 2 1)
                ", minimum " (rtos (cdr (assoc "MINIMUM" *demo-lighting*)) 2 1)
                ", uniformity (avg/min) " (rtos (cdr (assoc "UNIFORMITY" *demo-lighting*)) 2 2)
                " over " (itoa (length (cdr (assoc "POINTS" *demo-lighting*)))) " points")
        (demo-lighting-line (nth 0 *demo-rooms*))
        (demo-lighting-line (nth 1 *demo-rooms*))
        (demo-lighting-line (nth 2 *demo-rooms*))
        (demo-lighting-line (nth 3 *demo-rooms*))
        (strcat "open office direct + reflected (" (cdr (assoc "UNIT" *demo-whole-room*)) "): average "
                (demo-stat "AVERAGE") " (direct " (demo-stat "DIRECT AVERAGE") ", reflected "
                (demo-stat "REFLECTED AVERAGE") "), maximum " (demo-stat "MAXIMUM") ", minimum " (demo-stat "MINIMUM")
                ", avg/min " (rtos (cdr (assoc "AVG/MIN" *demo-whole-room*)) 2 2)
                ", max/min " (rtos (cdr (assoc "MAX/MIN" *demo-whole-room*)) 2 2)
                ", target " (demo-stat "TARGET") " over " (itoa (cdr (assoc "POINTS" *demo-whole-room*))) " points")
        (strcat "open office results drawn: " (itoa (cdr (assoc "ENTITIES" *demo-results*)))
                " entities; isolines at " (vl-string-right-trim ", " (apply 'strcat (mapcar '(lambda (l) (strcat (rtos l 2 0) ", ")) (cdr (assoc "LEVELS" *demo-results*)))))
                " fc; max/min " (rtos (cdr (assoc "MAX/MIN" *demo-results*)) 2 2)
                "; points in " *demo-out* "open-office.csv")
        (strcat "light fixtures: " (itoa (length *demo-lights*))
                ", in a room: " (itoa (length (vl-remove nil (mapcar '(lambda (e) (device-room "LIGHT" e))
                                                                       *demo-lights*)))))
        (strcat "receptacles: " (itoa (length *demo-outlets*))
                ", in a room: " (itoa (length (vl-remove nil (mapcar '(lambda (e) (device-room "RECEPTACLE" e))
                                                                       *demo-outlets*)))))
        (strcat "conduit runs: " (itoa (demo-count "QSELECCONDUIT"))
                ", hangers on the main run: " (itoa (length (qs_elec-conduit-getHangerList *demo-conduit*))))
        (strcat "cable trays: " (itoa (demo-count "QSELECCABLETRAY"))
                ", hangers: " (itoa (length (qs_elec-cableTray-getHangerList *demo-tray*))))
        (strcat "one-line diagram: " (itoa *demo-equipment*) " pieces of distribution equipment from the"
                " project database, " (itoa *demo-feeders*) " feeders; a second"
                " run after rows changed placed " (itoa (cdr (assoc "placed" *demo-oneline-update*))) ", kept "
                (itoa (cdr (assoc "kept" *demo-oneline-update*))) ", re-routed "
                (itoa (cdr (assoc "routed" *demo-oneline-update*))) "; picture " *demo-out* "oneline.png")
        (strcat "drawn: " *demo-drawn*)
        (strcat "picture: " *demo-out* "plan.png"))
   ;; What the project explorer shows, one line per row.
   *demo-explorer*)
  (write-line line f)
  (princ (strcat "\n" line)))
(close f)
(princ)
