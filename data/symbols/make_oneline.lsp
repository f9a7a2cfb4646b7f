;;; Writes the one-line (riser) diagram symbols of this folder, drawn at
;;; plotted size in inches: a panel or a device scales them by the drawing's
;;; DIMSCALE. Every symbol marks where feeders attach with invisible
;;; attribute definitions:
;;;   IN   where the upstream side enters (IN1 / IN2 for a second source)
;;;   OUT  where the downstream side leaves
;;;   OFFSET  an extra grip beside a symbol that sits on a bus
;;; Their default text is the direction a feeder takes there: SIDE, ABOVE or
;;; BELOW. Bus symbols (breaker, fused switch, meter, lugs) lie along +X,
;;; from IN on the left to OUT on the right, centred on the origin, because a
;;; panel turns them along its bus. Stand-alone devices (transformer,
;;; generator, transfer switch, motor control center, ground) are upright,
;;; fed from above.
;;;   qscad run --no-module --drawing data/symbols/QS-OL-BREAKER.dxf data/symbols/make_oneline.lsp

(setq *folder* (getvar "DWGPREFIX"))

(defun ol-line (p1 p2)
  (entmake (list '(0 . "LINE") '(8 . "0") (cons 10 p1) (cons 11 p2))))

(defun ol-circle (p r)
  (entmake (list '(0 . "CIRCLE") '(8 . "0") (cons 10 p) (cons 40 r))))

;; An arc from START to END degrees, counter-clockwise.
(defun ol-arc (p r start end)
  (entmake (list '(0 . "ARC") '(8 . "0") (cons 10 p) (cons 40 r)
                 (cons 50 (* pi (/ start 180.0))) (cons 51 (* pi (/ end 180.0))))))

(defun ol-rect (x1 y1 x2 y2)
  (entmake (list '(0 . "LWPOLYLINE") '(8 . "0") '(100 . "AcDbPolyline") '(90 . 4) '(70 . 1)
                 (list 10 x1 y1) (list 10 x2 y1) (list 10 x2 y2) (list 10 x1 y2))))

;; A middle-centred text.
(defun ol-text (p height text)
  (entmake (list '(0 . "TEXT") '(8 . "0") (cons 10 p) (cons 11 p) (cons 40 height) (cons 1 text)
                 '(72 . 1) '(73 . 2))))

;; An invisible, left-justified attribute definition: its insertion point is
;; the terminal.
(defun ol-anchor (tag p direction)
  (entmake (list '(0 . "ATTDEF") '(8 . "0") (cons 10 p) '(40 . 0.03) (cons 1 direction)
                 (cons 3 (strcat tag " terminal")) (cons 2 tag) '(70 . 1))))

(defun ol-write (name body)
  (dwg-open (strcat *folder* name ".dxf"))
  (dwg-activate (strcat *folder* name ".dxf"))
  (setvar "INSUNITS" 1)
  (eval body)
  (dwg-save)
  (princ (strcat "\nwrote " name ".dxf")))

;;; Bus symbols.
(ol-write "QS-OL-BREAKER"
  '(progn (ol-arc '(0.0 0.0) 0.125 0.0 180.0)
          (ol-anchor "IN" '(-0.125 0.0) "SIDE")
          (ol-anchor "OUT" '(0.125 0.0) "SIDE")
          (ol-anchor "OFFSET" '(0.0 0.1875) "SIDE")))
(ol-write "QS-OL-FUSED-SWITCH"
  '(progn (ol-line '(-0.1875 0.0) '(-0.03 0.09))
          (ol-rect 0.0 -0.03 0.125 0.03)
          (ol-line '(0.0 0.0) '(0.1875 0.0))
          (ol-anchor "IN" '(-0.1875 0.0) "SIDE")
          (ol-anchor "OUT" '(0.1875 0.0) "SIDE")
          (ol-anchor "OFFSET" '(0.0 0.1875) "SIDE")))
(ol-write "QS-OL-METER"
  '(progn (ol-circle '(0.0 0.0) 0.0625)
          (ol-text '(0.0 0.0) 0.06 "M")
          (ol-anchor "IN" '(-0.0625 0.0) "SIDE")
          (ol-anchor "OUT" '(0.0625 0.0) "SIDE")
          (ol-anchor "OFFSET" '(0.0 0.125) "SIDE")))
(ol-write "QS-OL-LUGS"
  '(progn (ol-line '(-0.0625 0.0) '(0.0625 0.0))
          (ol-circle '(-0.0625 0.0) 0.02)
          (ol-circle '(0.0625 0.0) 0.02)
          (ol-anchor "IN" '(-0.0625 0.0) "SIDE")
          (ol-anchor "OUT" '(0.0625 0.0) "SIDE")))

;;; Stand-alone devices.
(ol-write "QS-OL-TRANSFORMER"
  '(progn (ol-circle '(0.0 0.075) 0.09)
          (ol-circle '(0.0 -0.075) 0.09)
          (ol-anchor "IN" '(0.0 0.165) "ABOVE")
          (ol-anchor "OUT" '(0.0 -0.165) "BELOW")))
(ol-write "QS-OL-GENERATOR"
  '(progn (ol-circle '(0.0 0.0) 0.125)
          (ol-text '(0.0 0.0) 0.1 "G")
          (ol-anchor "OUT" '(0.0 -0.125) "BELOW")))
(ol-write "QS-OL-TRANSFER-SWITCH"
  '(progn (ol-rect -0.15 -0.1 0.15 0.1)
          (ol-text '(0.0 0.0) 0.07 "ATS")
          (ol-anchor "IN1" '(-0.075 0.1) "ABOVE")
          (ol-anchor "IN2" '(0.075 0.1) "ABOVE")
          (ol-anchor "OUT" '(0.0 -0.1) "BELOW")))
(ol-write "QS-OL-MCC"
  '(progn (ol-rect -0.2 -0.1 0.2 0.1)
          (ol-text '(0.0 0.0) 0.07 "MCC")
          (ol-anchor "IN" '(0.0 0.1) "ABOVE")
          (ol-anchor "OUT" '(0.0 -0.1) "BELOW")))
(ol-write "QS-OL-GROUND"
  '(progn (ol-line '(0.0 0.0) '(0.0 -0.1))
          (ol-line '(-0.08 -0.1) '(0.08 -0.1))
          (ol-line '(-0.05 -0.13) '(0.05 -0.13))
          (ol-line '(-0.02 -0.16) '(0.02 -0.16))
          (ol-anchor "IN" '(0.0 0.0) "ABOVE")))
(princ)
