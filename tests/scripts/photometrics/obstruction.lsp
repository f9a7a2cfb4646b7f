;;; Obstructions drawn from LISP: an old-style polyline tagged as a solid
;;; between two elevations shadows the points behind it, unless the
;;; calculation says "NO SOLIDS" or the polyline is tagged "none".

(setq iso (photometry-readIES (strcat (getenv "QS_PHOTOMETRY_DIR") "/isotropic.ies")))
(regapp "QUILLON")

;; A closed box outline x 40..60, y -50..50 standing from Z1 to Z2 (inches).
(defun wall (mode)
  (entmake (list '(0 . "POLYLINE") '(66 . 1) '(70 . 1) '(10 0.0 0.0 0.0)
                 (list -3 (list "QUILLON" '(1000 . "LOO SOLID") '(1000 . "YES") '(1000 . "Z1") '(1000 . "0")
                                '(1000 . "Z2") '(1000 . "200") '(1000 . "boundaryObstructions") (cons 1000 mode)))))
  (foreach p '((40.0 -50.0 0.0) (60.0 -50.0 0.0) (60.0 50.0 0.0) (40.0 50.0 0.0))
    (entmake (list '(0 . "VERTEX") (cons 10 p))))
  (entmake '((0 . "SEQEND")))
  (entlast))

(defun lit (kind points)
  (mapcar 'cdr
          (qs_elec-doPointbyPointCalcs kind "" '(0.0 0.0 120.0) 0.0 0.0 0.0 1.0 1.0 0.0 0.0 0.0 0.0 "" nil nil
                                       points (photometry-get iso "PHOTOMETRIC-TYPE")
                                       (photometry-get iso "MULTIPLIER") (photometry-get iso "VERTICAL-COUNT")
                                       (photometry-get iso "HORIZONTAL-COUNT") (photometry-get iso "VERTICAL")
                                       (photometry-get iso "HORIZONTAL")
                                       (apply 'append (photometry-get iso "CANDELA")))))

(setq behind '(100.0 0.0 0.0)
      open '(-100.0 0.0 0.0))
(check "nothing in the way: both lit alike" T (apply '= (lit "ROOM" (list behind open))))

(setq w (wall "wall"))
(check "the wall is an old-style polyline" "POLYLINE" (cdr (assoc 0 (entget w))))
(setq values (lit "ROOM" (list behind open)))
(check "behind the wall: dark" 0.0 (car values))
(check "the other side: lit" T (> (cadr values) 0.0))
(check "NO SOLIDS: both lit" T (apply '= (lit "NO SOLIDS" (list behind open))))

(entdel w)
(wall "none")
(check "a wall tagged none stops nothing" T (apply '= (lit "ROOM" (list behind open))))
(check-done)
