;;; The demo project, end to end: a small floor plan drawn through LISP with
;;; the electrical module loaded, saved as a DXF drawing, rendered to a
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

;;; Room names.
(demo-text '(60.0 420.0) 18.0 "OPEN OFFICE 101" "A-ANNO" 3)
(demo-text '(360.0 180.0) 18.0 "CONFERENCE 102" "A-ANNO" 3)
(demo-text '(330.0 420.0) 18.0 "OFFICE 103" "A-ANNO" 3)
(demo-text '(540.0 420.0) 18.0 "OFFICE 104" "A-ANNO" 3)

;;; Light fixtures on a grid in the open office.
(foreach x '(75.0 150.0 225.0)
  (foreach y '(80.0 200.0 320.0)
    (demo-circle (list x y) 12.0 "E-LITE" 1)))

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

(setq f (open (strcat *demo-out* "summary.txt") "w"))
(foreach line
  (list "qscad demo project"
        (strcat "drawing: " (getvar "DWGPREFIX") (getvar "DWGNAME"))
        (strcat "modules: " (apply 'strcat (mapcar '(lambda (m) (strcat m " ")) (arx))))
        (strcat "electrical functions checked: " (itoa *demo-functions*) " of 6")
        (strcat "walls: " (itoa (+ (demo-count "LWPOLYLINE") (demo-count "LINE"))))
        (strcat "room names: " (itoa (demo-count "TEXT")))
        (strcat "light fixtures: " (itoa (demo-count "CIRCLE")))
        (strcat "conduit runs: " (itoa (demo-count "QSELECCONDUIT"))
                ", hangers on the main run: " (itoa (length (qs_elec-conduit-getHangerList *demo-conduit*))))
        (strcat "cable trays: " (itoa (demo-count "QSELECCABLETRAY"))
                ", hangers: " (itoa (length (qs_elec-cableTray-getHangerList *demo-tray*))))
        (strcat "picture: " *demo-out* "plan.png"))
  (write-line line f)
  (princ (strcat "\n" line)))
(close f)
(princ)
