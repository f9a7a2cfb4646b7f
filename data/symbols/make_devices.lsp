;;; Writes the device block drawings of this folder: a 2x4 light fixture, a
;;; duplex receptacle, a piece of equipment and a panel, in inches, each
;;; centred on the origin. Every device carries the invisible attribute
;;; CON_CENTER, middle-centre justified at the device's centre, which is
;;; where rooms look for the device. Also the alignment point mark, the
;;; origin of a drawing's project coordinates.
;;;   qscad run --no-module --drawing data/symbols/QS-LIGHT-2X4.dxf data/symbols/make_devices.lsp

(setq *folder* (getvar "DWGPREFIX"))

(defun dev-line (p1 p2)
  (entmake (list '(0 . "LINE") '(8 . "0") (cons 10 p1) (cons 11 p2))))

(defun dev-rect (x1 y1 x2 y2)
  (entmake (list '(0 . "LWPOLYLINE") '(8 . "0") '(100 . "AcDbPolyline") '(90 . 4) '(70 . 1)
                 (list 10 x1 y1) (list 10 x2 y1) (list 10 x2 y2) (list 10 x1 y2))))

(defun dev-circle (p r)
  (entmake (list '(0 . "CIRCLE") '(8 . "0") (cons 10 p) (cons 40 r))))

(defun dev-center ()
  (entmake (list '(0 . "ATTDEF") '(8 . "0") '(10 0.0 0.0 0.0) '(40 . 2.0) '(1 . "")
                 '(3 . "Connection centre") '(2 . "CON_CENTER") '(70 . 1)
                 '(72 . 1) '(11 0.0 0.0 0.0) '(74 . 2))))

(defun dev-write (name body)
  (dwg-open (strcat *folder* name ".dxf"))
  (dwg-activate (strcat *folder* name ".dxf"))
  (setvar "INSUNITS" 1)
  (eval body)
  (if (/= name "QS_ELEC-ALIGNMENTPOINT") (dev-center))
  (dwg-save)
  (princ (strcat "\nwrote " name ".dxf")))

(dev-write "QS-LIGHT-2X4"
  '(progn (dev-rect -12.0 -24.0 12.0 24.0)
          (dev-line '(-12.0 -24.0) '(12.0 24.0))
          (dev-line '(-12.0 24.0) '(12.0 -24.0))))
(dev-write "QS-RECEPTACLE"
  '(progn (dev-circle '(0.0 0.0) 6.0)
          (dev-line '(-2.0 -9.0) '(-2.0 9.0))
          (dev-line '(2.0 -9.0) '(2.0 9.0))))
(dev-write "QS-EQUIPMENT"
  '(progn (dev-rect -9.0 -9.0 9.0 9.0)
          (dev-circle '(0.0 0.0) 6.0)))
(dev-write "QS-PANEL"
  '(progn (dev-rect -12.0 -4.0 12.0 4.0)
          (dev-line '(-12.0 -4.0) '(12.0 4.0))
          (dev-line '(-12.0 4.0) '(12.0 -4.0))))
(dev-write "QS_ELEC-ALIGNMENTPOINT"
  '(progn (dev-circle '(0.0 0.0) 6.0)
          (dev-line '(-12.0 0.0) '(12.0 0.0))
          (dev-line '(0.0 -12.0) '(0.0 12.0))))
(princ)
