;;; Results on the plan from LISP: contours over a grid, point lists in
;;; foot-candles and lux, legends as lengths, the companion's results
;;; command replacing its earlier run, and the drawing reopened.

(regapp "QUILLON")
(setvar "DIMSCALE" 48.0)

(defun tags (e) (mapcar 'cdr (cdr (car (cdr (assoc -3 (entget e '("QUILLON"))))))))
(defun tagged (tag / e n)
  (setq e (entnext) n 0)
  (while e (if (member tag (tags e)) (setq n (1+ n))) (setq e (entnext e)))
  n)

;; A cone on a 21 x 21 grid of 10" spacing: 100 at the middle, falling 1 per inch.
(setq grid nil r 0)
(repeat 21
  (setq c 0)
  (repeat 21
    (setq grid (cons (list (list r c) (list (* 10.0 c) (* 10.0 r))
                           (- 100.0 (distance '(100.0 100.0) (list (* 10.0 c) (* 10.0 r)))))
                     grid)
          c (1+ c)))
  (setq r (1+ r)))
(setq grid (reverse grid))

;; Each closed level is one spline-fitted, tagged old-style polyline on the
;; contour layer (or the named layer, or with the given colour).
(setq drawn (qs_elec-doDrawContour T 21 21 '(30.0 60.0 90.0) (list "0" 3 "NO SUCH LAYER") grid))
(check "one polyline per closed level" 3 (length drawn))
(check "pairs keyed x" '("x" "x" "x") (mapcar 'car drawn))
(setq first (entget (cdr (nth 0 drawn))) second (entget (cdr (nth 1 drawn))) third (entget (cdr (nth 2 drawn))))
(check "old-style polyline" "POLYLINE" (cdr (assoc 0 first)))
(check "spline fitted and closed" 5 (logand 5 (cdr (assoc 70 first))))
(check "named layer" "0" (cdr (assoc 8 first)))
(check "colour on the contour layer" (list 3 (qs_elec-getLayer "PHOTOMETRIC CONTOUR" nil))
       (list (cdr (assoc 62 second)) (cdr (assoc 8 second))))
(check "a missing layer falls back to the contour layer" (qs_elec-getLayer "PHOTOMETRIC CONTOUR" nil)
       (cdr (assoc 8 third)))
(check "tagged" '("PHOTO CONTOUR" "YES") (tags (cdr (car drawn))))

;; Every vertex the spline passes through stays near the level's circle:
;; level 60 has radius 40 around (100, 100).
(setq far 0.0)
(foreach piece (entexplode (cdr (nth 1 drawn)))
  (setq far (max far (abs (- 40.0 (distance '(100.0 100.0) (cdr (assoc 10 piece))))))))
(check "the 60 line follows its circle within 1.5\"" T (< far 1.5))

(check "a level above every value draws nothing" nil (qs_elec-doDrawContour T 21 21 '(150.0) nil grid))
(check "a level equal to a grid value still forms" 1
       (length (qs_elec-doDrawContour T 21 21 '(80.0) nil grid)))
(check "only the first ten of eleven levels"
       10 (length (qs_elec-doDrawContour T 21 21 '(20.0 27.0 34.0 41.0 48.0 55.0 62.0 69.0 76.0 83.0 90.0)
                                         '(1 2 3 4 5 6 7 8 9 10 11) grid)))
(check "a malformed grid entry is refused" "QS_ELEC-DODRAWCONTOUR: function failed"
       (error-of '(qs_elec-doDrawContour T 21 21 '(50.0) nil '((1 2 3)))))
(check "a grid smaller than its counts is refused" "QS_ELEC-DODRAWCONTOUR: function failed"
       (error-of '(qs_elec-doDrawContour T 21 21 '(50.0) nil (cdr grid))))
(check "a colour number past the integers is refused" "QS_ELEC-DODRAWCONTOUR: function failed"
       (error-of '(qs_elec-doDrawContour T 21 21 '(50.0) '(1.0e89) grid)))

;; Point lists: foot-candles as the project says, lux otherwise.
(setq texts (qs_elec-doPrintPointList T 0 3 '(((10.0 20.0 0.0) 10.0))))
(setq text (entget (cdr (car texts))))
(check "10 fc with three decimals" "10.000" (cdr (assoc 1 text)))
(check "centred on the point" '(1 2 (10.0 20.0 0.0))
       (list (cdr (assoc 72 text)) (cdr (assoc 73 text)) (cdr (assoc 11 text))))
(check "on the photometric text layer" (qs_elec-getLayer "PHOTOMETRIC TEXT" nil) (cdr (assoc 8 text)))
(check "tagged as a photometric text" '("PHOTO TEXT" "YES") (tags (cdr (car texts))))
(setq db (projectdb-open (getvar "DWGPREFIX")))
(projectdb-set-option db "PHOTO_ILLUMINATION_UNIT" "LUX")
(projectdb-close db)
(check "10 fc printed as lux" "107.639"
       (cdr (assoc 1 (entget (cdr (car (qs_elec-doPrintPointList T 0 3 '(((0.0 0.0) 10.0)))))))))
(check "egress texts keep foot-candles and their own tag" '("10.0" ("EGRESS TEXT" "YES"))
       (progn (setq e (cdr (car (qs_elec-doPrintPointList nil 0 1 '(((0.0 0.0) 10.0))))))
              (list (cdr (assoc 1 (entget e))) (tags e))))
(check "a legend is a length, never converted" "10'-6\""
       (cdr (assoc 1 (entget (cdr (car (qs_elec-doPrintPointLegendList T 0 0 '(((0.0 0.0) 126.0)))))))))
(check "malformed entries are refused" "QS_ELEC-DOPRINTPOINTLIST: function failed"
       (error-of '(qs_elec-doPrintPointList T 0 3 '((1.0 2.0)))))
(setq db (projectdb-open (getvar "DWGPREFIX")))
(projectdb-set-option db "PHOTO_ILLUMINATION_UNIT" "FOOT-CANDLE")
(projectdb-close db)

;; The companion's results command: a second run replaces the first.
(setq result (list (cons "POINTS" (mapcar '(lambda (g) (cons (append (cadr g) '(30.0)) (caddr g))) grid))))
(setq before (list (tagged "PHOTO TEXT") (tagged "PHOTO CONTOUR")))
(setq one (photometry-drawResults result "R1" '(50.0 75.0) 1 70.0))
(setq after-one (list (tagged "PHOTO TEXT") (tagged "PHOTO CONTOUR") (tagged "PHOTO STATS")))
(setq two (photometry-drawResults result "R1" '(50.0 75.0) 1 70.0))
(check "the rerun leaves one set of results" after-one
       (list (tagged "PHOTO TEXT") (tagged "PHOTO CONTOUR") (tagged "PHOTO STATS")))
(check "441 values, 2 isolines with their labels and 8 table lines drawn" 453 (cdr (assoc "ENTITIES" two)))
(check "statistics" '(100.0 441 T)
       (list (cdr (assoc "MAXIMUM" two)) (cdr (assoc "POINTS" two))
             (equal (cdr (assoc "AVERAGE" one)) (cdr (assoc "AVERAGE" two)) 1e-9)))
(check "default levels are round numbers between min and max" '(20.0 40.0 60.0 80.0)
       (results-defaultLevels 0.5 99.0))
(check "CSV" T (= (photometry-writeCSV result (strcat (getvar "DWGPREFIX") "points.csv"))
                  (strcat (getvar "DWGPREFIX") "points.csv")))
(setq f (open (strcat (getvar "DWGPREFIX") "points.csv") "r"))
(check "CSV header and first row" '("x,y,z,fc" "0.000,0.000,30.000,-41.421") (list (read-line f) (read-line f)))
(close f)

;; Saved and opened again, the contours are the same polylines.
(setq count (tagged "PHOTO CONTOUR"))
(dwg-save)
(setq saved (getvar "DWGNAME"))
(dwg-saveas (strcat (getvar "DWGPREFIX") "copy.dxf"))
(dwg-open (strcat (getvar "DWGPREFIX") saved))
(check "reopened with the same contours" count
       (dwg-eval saved '(progn
                          (setq e (entnext) n 0)
                          (while e
                            (if (member "PHOTO CONTOUR" (mapcar 'cdr (cdr (car (cdr (assoc -3 (entget e '("QUILLON"))))))))
                              (setq n (1+ n)))
                            (setq e (entnext e)))
                          n)))
(check-done)
