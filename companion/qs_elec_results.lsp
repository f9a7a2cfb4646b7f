;;; Illuminance results on the plan: after a room is calculated
;;; (photometry-calculateRoom), photometry-drawResults draws the value at
;;; every grid point, iso-illuminance lines and a statistics table beside
;;; the room, replacing what an earlier run drew there; photometry-writeCSV
;;; writes the points for a spreadsheet.

;; The strings of an entity's extended data under "QUILLON".
(defun results-tags (e / xd)
  (setq xd (cdr (car (cdr (assoc -3 (entget e '("QUILLON")))))))
  (mapcar 'cdr (vl-remove-if-not '(lambda (item) (= (car item) 1000)) xd)))

;; The illuminance unit the module prints in ("fc" or "lux"), from the
;; project option; without a project, foot-candles.
(defun results-unit (photometric / unit)
  (setq unit (room-withDatabase
               (function (lambda (db) (projectdb-option db (if photometric "PHOTO_ILLUMINATION_UNIT"
                                                                "PHOTO_ILLUMINATION_UNIT-E"))))))
  (if (or (null unit) (= unit "FOOT-CANDLE")) "fc" "lux"))

;; A round step for about n divisions of span: 1, 2 or 5 times a power of 10.
(defun results-niceStep (span n / raw power)
  (setq raw (/ (float span) n)
        power (expt 10.0 (fix (if (< (log raw) 0) (- (/ (log raw) (log 10.0)) 1) (/ (log raw) (log 10.0))))))
  (cond ((<= raw power) power)
        ((<= raw (* 2 power)) (* 2 power))
        ((<= raw (* 5 power)) (* 5 power))
        (T (* 10 power))))

;; Levels strictly between low and high at a round step: at most ten.
(defun results-defaultLevels (low high / step level levels)
  (if (> high low)
    (progn
      (setq step (results-niceStep (- high low) 5)
            level (* step (1+ (fix (/ low step)))))
      (while (and (< level high) (< (length levels) 10))
        (if (> level low) (setq levels (cons level levels)))
        (setq level (+ level step)))
      (reverse levels))))

;; The calculation points as the rectangular grid the module traces: rows
;; of equal y, columns of equal x, and -1 (no data) where a row lacks a
;; column (outside the room's outline).
;; -> (rows columns (((row column) (x y) value) ...))
(defun results-grid (pairs / xs ys sorted entries r c p)
  (foreach pair pairs
    (if (not (member (car (car pair)) xs)) (setq xs (cons (car (car pair)) xs)))
    (if (not (member (cadr (car pair)) ys)) (setq ys (cons (cadr (car pair)) ys))))
  (setq xs (vl-sort xs '<)
        ys (vl-sort ys '<)
        sorted (vl-sort pairs '(lambda (a b) (or (< (cadr (car a)) (cadr (car b)))
                                                 (and (= (cadr (car a)) (cadr (car b)))
                                                      (< (car (car a)) (car (car b)))))))
        r 0)
  (foreach y ys
    (setq c 0)
    (foreach x xs
      (setq p (car sorted))
      (if (and p (= (car (car p)) x) (= (cadr (car p)) y))
        (setq entries (cons (list (list r c) (list x y) (cdr p)) entries)
              sorted (cdr sorted))
        (setq entries (cons (list (list r c) (list x y) -1.0) entries)))
      (setq c (1+ c)))
    (setq r (1+ r)))
  (list (length ys) (length xs) (reverse entries)))

;; Where an entity drawn by an earlier run sits: a text's alignment point,
;; a contour's first vertex.
(defun results-location (e / data piece)
  (setq data (entget e))
  (cond ((= (cdr (assoc 0 data)) "TEXT")
         (cdr (cond ((assoc 11 data)) ((assoc 10 data)))))
        ((setq piece (car (entexplode e))) (cdr (assoc 10 piece)))))

(defun results-inside (p box)
  (and p (>= (car p) (car (car box))) (>= (cadr p) (cadr (car box)))
       (<= (car p) (car (cadr box))) (<= (cadr p) (cadr (cadr box)))))

;; Erases the values and lines of earlier runs inside box, and the
;; statistics table of the same name.
(defun results-erase (box name / e next tags n)
  (setq e (entnext) n 0)
  (while e
    (setq next (entnext e)
          tags (results-tags e))
    (if (or (and (or (member "PHOTO TEXT" tags) (member "PHOTO CONTOUR" tags))
                 (results-inside (results-location e) box))
            (and (member "PHOTO STATS" tags) (member name tags)))
      (progn (entdel e) (setq n (1+ n))))
    (setq e next))
  n)

;; The statistics of a calculation's points, in the project's unit:
;; (("AVERAGE" . v) ("MAXIMUM" . v) ("MINIMUM" . v) ("AVG/MIN" . r)
;;  ("MAX/MIN" . r) ("POINTS" . n)); a ratio is nil when the minimum is 0.
(defun results-statistics (values / average low high)
  (setq average (/ (apply '+ values) (length values))
        low (apply 'min values)
        high (apply 'max values))
  (list (cons "AVERAGE" average) (cons "MAXIMUM" high) (cons "MINIMUM" low)
        (cons "AVG/MIN" (if (> low 0.0) (/ average low)))
        (cons "MAX/MIN" (if (> low 0.0) (/ high low)))
        (cons "POINTS" (length values))))

(defun results-statsLine (at height layer name text)
  (entmake (list '(0 . "TEXT") (cons 8 layer) (cons 10 at) (cons 40 height) (cons 1 text)
                 (list -3 (list "QUILLON" '(1000 . "PHOTO STATS") (cons 1000 name))))))

;; Draws a calculation's results on the plan.
;;   result   what photometry-calculateRoom answered
;;   name     names the results (a room number): a later run with the same
;;            name replaces them
;;   levels   the isoline levels in the project's unit, or nil for a round
;;            set between the minimum and the maximum (at most ten are used);
;;            each line is labelled with its level where it starts
;;   decimals of the printed values
;;   target   the room's target illuminance, or nil
;; -> the statistics (see results-statistics) plus ("LEVELS" level ...) and
;;    ("ENTITIES" . count drawn); nil when the result holds no points.
(defun photometry-drawResults (result name levels decimals target / pairs unit factor values stats grid
                               xs ys spacing box height layer at texts lines labels start n line)
  (setq pairs (cdr (assoc "POINTS" result)))
  (if pairs
    (progn
      (setq unit (results-unit T)
            factor (if (= unit "lux") 10.7639 1.0)
            values (mapcar '(lambda (p) (* factor (cdr p))) pairs)
            stats (results-statistics values)
            grid (results-grid pairs)
            xs (mapcar '(lambda (p) (car (car p))) pairs)
            ys (mapcar '(lambda (p) (cadr (car p))) pairs)
            spacing (if (> (cadr grid) 1)
                      (/ (- (apply 'max xs) (apply 'min xs)) (1- (cadr grid)))
                      (if (> (car grid) 1) (/ (- (apply 'max ys) (apply 'min ys)) (1- (car grid))) 12.0))
            box (list (list (- (apply 'min xs) spacing) (- (apply 'min ys) spacing))
                      (list (+ (apply 'max xs) spacing) (+ (apply 'max ys) spacing))))
      (if (null levels)
        (setq levels (results-defaultLevels (cdr (assoc "MINIMUM" stats)) (cdr (assoc "MAXIMUM" stats)))))
      (results-erase box name)
      ;; The module converts foot-candles to the project's unit itself.
      (setq texts (qs_elec-doPrintPointList T 0 decimals
                                           (mapcar '(lambda (p) (list (car p) (cdr p))) pairs)))
      ;; One level at a time, so that each line can be labelled with its
      ;; level where it starts.
      (foreach level (if (> (length levels) 10) (reverse (cdr (member (nth 9 levels) (reverse levels)))) levels)
        (foreach line (qs_elec-doDrawContour T (car grid) (cadr grid) (list (/ level factor)) nil (caddr grid))
          (setq lines (cons line lines))
          (if (setq start (cdr (assoc 10 (car (entexplode (cdr line))))))
            (setq labels (append labels (qs_elec-doPrintPointList T 0 0 (list (list start (/ level factor)))))))))
      ;; The statistics table, below the room's grid.
      (setq height (cond ((if texts (cdr (assoc 40 (entget (cdr (car texts)))))))
                         ((* 0.0625 (getvar "DIMSCALE"))))
            layer (cond ((qs_elec-getLayer "PHOTOMETRIC TEXT" nil)) ("0"))
            at (list (car (car box)) (- (cadr (car box)) height) 0.0)
            n 0)
      (foreach line
        (list (strcat "Illuminance " name " (" unit ")")
              (strcat "Average " (rtos (cdr (assoc "AVERAGE" stats)) 2 decimals))
              (strcat "Maximum " (rtos (cdr (assoc "MAXIMUM" stats)) 2 decimals))
              (strcat "Minimum " (rtos (cdr (assoc "MINIMUM" stats)) 2 decimals))
              (strcat "Average/minimum " (if (cdr (assoc "AVG/MIN" stats)) (rtos (cdr (assoc "AVG/MIN" stats)) 2 2) "-"))
              (strcat "Maximum/minimum " (if (cdr (assoc "MAX/MIN" stats)) (rtos (cdr (assoc "MAX/MIN" stats)) 2 2) "-"))
              (strcat "Target " (if target (rtos (* factor target) 2 decimals) "-"))
              (strcat "Points " (itoa (cdr (assoc "POINTS" stats)))))
        (if (results-statsLine at height layer name line) (setq n (1+ n)))
        (setq at (list (car at) (- (cadr at) (* 1.6 height)) 0.0)))
      (append stats
              (list (cons "LEVELS" levels)
                    (cons "ENTITIES" (+ (length texts) (length lines) (length labels) n)))))))

;; Writes a calculation's points as CSV: x, y, z and the illuminance in the
;; project's unit, one row per point. -> the path, or nil when it cannot be
;; written.
(defun photometry-writeCSV (result path / f unit factor)
  (setq unit (results-unit T)
        factor (if (= unit "lux") 10.7639 1.0))
  (if (setq f (open path "w"))
    (progn
      (write-line (strcat "x,y,z," unit) f)
      (foreach p (cdr (assoc "POINTS" result))
        (write-line (strcat (rtos (car (car p)) 2 3) "," (rtos (cadr (car p)) 2 3) ","
                            (rtos (caddr (car p)) 2 3) "," (rtos (* factor (cdr p)) 2 3))
                    f))
      (close f)
      path)))

(princ)
