;;; Photometry: reading photometric files (IES LM-63) and lighting a room.
;;; The module computes, luminaire by luminaire, the direct illuminance at a
;;; list of calculation points (qs_elec-doPointbyPointCalcs); this layer
;;; reads each luminaire's file itself, lays the points out over the room
;;; and adds the luminaires up.

;;; ---------------------------------------------------------------------------
;;; Reading a photometric file.
;;;
;;; A file is: header and keyword lines ("[KEY] text", "[MORE]" continuing
;;; the one before), a line "TILT=NONE", "TILT=INCLUDE" or "TILT=<file>",
;;; with INCLUDE the lamp tilt data (geometry, count, angles, factors), then
;;; the numbers: lamps, lumens per lamp, multiplier, vertical count,
;;; horizontal count, photometric type, units type, width, length, height,
;;; ballast factor, ballast-lamp factor, input watts, the vertical angles,
;;; the horizontal angles and the candela values, one row of vertical
;;; values per horizontal angle. The numbers run across line breaks in any
;;; way; blanks, tabs and commas separate them.

(setq *photometry-lastError* nil)

;; Blank, tab, line feed, form feed, carriage return, comma and the
;; non-breaking space (byte 160) that some files carry: the ones other than
;; the blank, which a line's words are split at once these are blanks too.
(setq *photometry-separators* (strcat (chr 9) (chr 10) (chr 12) (chr 13) "," (chr 160)))
(setq *photometry-blanks* (strcat " " (chr 9) (chr 13) (chr 160)))

;; Why the last read failed, or nil.
(defun photometry-lastError () *photometry-lastError*)

(defun photometry-fail (path why)
  (setq *photometry-lastError* (strcat path ": " why))
  nil)

;; The words of a line. Found blank to blank rather than character by
;; character: a table of a million values reads several times faster.
(defun photometry-tokens (line / words start at)
  (setq line (vl-string-translate *photometry-separators* " " line)
        start 0)
  (while (setq at (vl-string-search " " line start))
    (if (> at start) (setq words (cons (substr line (1+ start) (- at start)) words)))
    (setq start (1+ at)))
  (if (< start (strlen line)) (setq words (cons (substr line (1+ start)) words)))
  (reverse words))

;; The first COUNT elements of ITEMS.
(defun photometry-head (items count / out)
  (repeat count
    (setq out (cons (car items) out)
          items (cdr items)))
  (reverse out))

;; ITEMS without its first COUNT elements.
(defun photometry-drop (count items)
  (repeat count (setq items (cdr items)))
  items)

;; Lists of COUNT elements each.
(defun photometry-rows (items count / rows)
  (while items
    (setq rows (cons (photometry-head items count) rows)
          items (photometry-drop count items)))
  (reverse rows))

;; The largest file this reader takes: at most 10000 angles of each kind
;; (and lamp tilt angles), at most 1000000 candela values. The counts are
;; compared as reals, so a count that would overflow an integer is refused,
;; never wrapped.
(setq *photometry-maxCount* 10000)
(setq *photometry-maxCandela* 1000000)
;; Every number a file within those limits can hold: 13 lamp and ballast
;; numbers, the angles and values, and the lamp tilt data.
(setq *photometry-maxNumbers* (+ 13 (* 2 *photometry-maxCount*) *photometry-maxCandela*
                                 2 (* 2 *photometry-maxCount*)))

;; A count from the file: a whole number from 1 to the largest count, else nil.
(defun photometry-count (value)
  (if (and value (>= value 1) (<= value *photometry-maxCount*) (= value (fix value))) (fix value)))

;; True when a count from the file is a number above the largest count.
(defun photometry-tooMany (value)
  (and value (> value *photometry-maxCount*)))

;; The photometric data of the file at PATH as an association list, or nil
;; (the reason in (photometry-lastError)). Keys: "FILE", "HEADER" (lines
;; before the keywords), "KEYWORDS" (("KEY" . "text") ...), "TILT" ("NONE",
;; "INCLUDE" or a file name), with INCLUDE "TILT-GEOMETRY", "TILT-ANGLES" and
;; "TILT-FACTORS"; "LAMPS", "LUMENS", "MULTIPLIER", "VERTICAL-COUNT",
;; "HORIZONTAL-COUNT", "PHOTOMETRIC-TYPE", "UNITS-TYPE", "WIDTH", "LENGTH",
;; "HEIGHT", "BALLAST-FACTOR", "BALLAST-LAMP-FACTOR", "WATTS", "VERTICAL",
;; "HORIZONTAL" (angle lists) and "CANDELA" (one list per horizontal angle).
(defun photometry-readIES (path / f line text header keywords key tilt numbers bad value
                           result tiltData counts nv nh needed count tooLong)
  (setq *photometry-lastError* nil)
  (cond
    ((not (setq f (open path "r"))) (photometry-fail path "cannot be opened"))
    (T
     ;; Header and keyword lines, up to the TILT line.
     (while (and (not tilt) (setq line (read-line f)))
       (setq text (vl-string-trim *photometry-blanks* line))
       (cond
         ((= (strcase (substr text 1 5)) "TILT=")
          (setq tilt (vl-string-trim *photometry-blanks* (substr text 6))))
         ((and (= (substr text 1 1) "[") (vl-string-search "]" text))
          (setq key (strcase (substr text 2 (1- (vl-string-search "]" text))))
                value (vl-string-trim *photometry-blanks* (substr text (+ 2 (vl-string-search "]" text)))))
          (if (and (= key "MORE") keywords)
            (setq keywords (cons (cons (car (car keywords)) (strcat (cdr (car keywords)) " " value))
                                 (cdr keywords)))
            (setq keywords (cons (cons key value) keywords))))
         ((/= text "") (setq header (cons text header)))))
     ;; Every number after it.
     (setq count 0)
     (if tilt
       (while (and (not tooLong) (setq line (read-line f)))
         (foreach word (photometry-tokens line)
           (if (setq value (distof word 2))
             (setq numbers (cons value numbers)
                   count (1+ count))
             (if (not bad) (setq bad word))))
         (if (> count *photometry-maxNumbers*) (setq tooLong T))))
     (close f)
     (setq numbers (reverse numbers))
     (cond
       ((not tilt) (photometry-fail path "no TILT= line"))
       (bad (photometry-fail path (strcat "not a number: " bad)))
       (tooLong
        (photometry-fail path (strcat "more than " (itoa *photometry-maxNumbers*)
                                      " numbers, more than the largest table holds")))
       (T
        (if (= (strcase tilt) "INCLUDE")
          (progn
            (setq counts (photometry-count (cadr numbers)))
            (if (photometry-tooMany (cadr numbers))
              (setq bad (strcat "more than " (itoa *photometry-maxCount*) " lamp tilt angles")))
            (if (and counts (>= (length numbers) (+ 2 (* 2 counts))))
              (setq tiltData (list (cons "TILT-GEOMETRY" (fix (car numbers)))
                                   (cons "TILT-ANGLES" (photometry-head (cddr numbers) counts))
                                   (cons "TILT-FACTORS"
                                         (photometry-head (photometry-drop (+ 2 counts) numbers) counts)))
                    numbers (photometry-drop (+ 2 (* 2 counts)) numbers))
              (if (not bad) (setq bad "incomplete lamp tilt data")))))
        (setq nv (photometry-count (nth 3 numbers))
              nh (photometry-count (nth 4 numbers)))
        (cond
          (bad (photometry-fail path bad))
          ((< (length numbers) 13) (photometry-fail path "the lamp and ballast lines are incomplete"))
          ((or (photometry-tooMany (nth 3 numbers)) (photometry-tooMany (nth 4 numbers)))
           (photometry-fail path (strcat "an angle count is above " (itoa *photometry-maxCount*))))
          ((not (and nv nh)) (photometry-fail path "the angle counts are not whole numbers of at least 1"))
          ((> (* 1.0 nv nh) *photometry-maxCandela*)
           (photometry-fail path (strcat "more than " (itoa *photometry-maxCandela*) " candela values")))
          ((/= (length numbers) (setq needed (+ 13 nv nh (* nv nh))))
           (photometry-fail path (strcat (itoa (length numbers)) " numbers where the counts call for "
                                         (itoa needed))))
          (T
           (setq result
                  (list (cons "FILE" path)
                        (cons "HEADER" (reverse header))
                        (cons "KEYWORDS" (reverse keywords))
                        (cons "TILT" tilt)))
           (setq result
                  (append result tiltData
                          (mapcar 'cons
                                  '("LAMPS" "LUMENS" "MULTIPLIER" "VERTICAL-COUNT" "HORIZONTAL-COUNT"
                                    "PHOTOMETRIC-TYPE" "UNITS-TYPE" "WIDTH" "LENGTH" "HEIGHT"
                                    "BALLAST-FACTOR" "BALLAST-LAMP-FACTOR" "WATTS")
                                  (list (fix (nth 0 numbers)) (nth 1 numbers) (nth 2 numbers) nv nh
                                        (fix (nth 5 numbers)) (fix (nth 6 numbers)) (nth 7 numbers)
                                        (nth 8 numbers) (nth 9 numbers) (nth 10 numbers) (nth 11 numbers)
                                        (nth 12 numbers)))))
           (setq numbers (photometry-drop 13 numbers))
           (append result
                   (list (cons "VERTICAL" (photometry-head numbers nv))
                         (cons "HORIZONTAL" (photometry-head (photometry-drop nv numbers) nh))
                         (cons "CANDELA" (photometry-rows (photometry-drop (+ nv nh) numbers) nv)))))))))))

;; A value of read photometric data.
(defun photometry-get (data key) (cdr (assoc key data)))

;;; ---------------------------------------------------------------------------
;;; Lighting a room.
;;;
;;; A fixture is a list (position rotation data [tilt1 [tilt2]]): its
;;; position (x, y in drawing units, z the mounting height in inches), its
;;; rotation in radians, the data photometry-readIES returned, and its tilts
;;; in degrees. The candela values count with the file's multiplier, its
;;; ballast and ballast-lamp factors and, for a file with lamp tilt data,
;;; the factor for the first tilt.

;; The lamp output factor of a TILT=INCLUDE file for a luminaire tilted
;; ANGLE degrees from its measured position: the file's factors
;; interpolated over its angles (the end values beyond them); 1 for other
;; files.
(defun photometry-tiltFactor (data angle / angles factors result previousA previousF)
  (setq angles (photometry-get data "TILT-ANGLES")
        factors (photometry-get data "TILT-FACTORS")
        angle (abs (float angle)))
  (cond
    ((not (and angles factors)) 1.0)
    ((<= angle (car angles)) (float (car factors)))
    ((>= angle (last angles)) (float (last factors)))
    (T
     (while (not result)
       (if (<= angle (car angles))
         (setq result (+ previousF (* (- (car factors) previousF) (/ (- angle previousA) (- (car angles) previousA))))))
       (setq previousA (car angles)
             previousF (car factors)
             angles (cdr angles)
             factors (cdr factors)))
     result)))

;; The direct illuminance of one fixture at the points, through the module:
;; ((point . foot-candles) ...), or nil when the module refused the call.
(defun photometry-fixtureIlluminance (fixture points / data)
  (setq data (nth 2 fixture))
  (qs_elec-doPointbyPointCalcs
    "ROOM" "" (car fixture) (float (cadr fixture))
    (float (if (nth 3 fixture) (nth 3 fixture) 0.0)) (float (if (nth 4 fixture) (nth 4 fixture) 0.0))
    (* (photometry-get data "BALLAST-FACTOR") (photometry-get data "BALLAST-LAMP-FACTOR")
       (photometry-tiltFactor data (if (nth 3 fixture) (nth 3 fixture) 0.0)))
    1.0
    0.0 0.0 0.0 0.0 "" nil nil points
    (photometry-get data "PHOTOMETRIC-TYPE") (photometry-get data "MULTIPLIER")
    (photometry-get data "VERTICAL-COUNT") (photometry-get data "HORIZONTAL-COUNT")
    (photometry-get data "VERTICAL") (photometry-get data "HORIZONTAL")
    (apply 'append (photometry-get data "CANDELA"))))

;; A fixture as one luminaire of qs_elec-doRoomPointbyPointCalcs: aimed by
;; its rotation and tilts, its candela scaled by FACTOR.
(defun photometry-roomLuminaire (position rotation tilt1 tilt2 factor data)
  (list position (float rotation) (float tilt1) (float tilt2) factor 1.0 0.0 0.0 0.0 0.0 nil
        (photometry-get data "PHOTOMETRIC-TYPE") (photometry-get data "MULTIPLIER")
        (photometry-get data "VERTICAL-COUNT") (photometry-get data "HORIZONTAL-COUNT")
        (photometry-get data "VERTICAL") (photometry-get data "HORIZONTAL")
        (apply 'append (photometry-get data "CANDELA"))))

;; The luminaire of a fixture (position rotation data [tilt1 [tilt2]]).
(defun photometry-fixtureLuminaire (fixture / data tilt1)
  (setq data (nth 2 fixture)
        tilt1 (if (nth 3 fixture) (nth 3 fixture) 0.0))
  (photometry-roomLuminaire (car fixture) (cadr fixture) tilt1 (if (nth 4 fixture) (nth 4 fixture) 0.0)
                            (* (photometry-get data "BALLAST-FACTOR") (photometry-get data "BALLAST-LAMP-FACTOR")
                               (photometry-tiltFactor data tilt1))
                            data))

;; Every fixture's direct illuminance at the points, summed, in one call of
;; the module: a list of foot-candles in the order of the points. When the
;; module refuses, each fixture is asked alone to find the one it refuses
;; (the reason in (photometry-lastError)) and the result is nil. ONE is the
;; function that asks for one fixture, LUMINAIRE the one that turns a
;; fixture into a luminaire of the room call.
(defun photometry-sumFixtures (fixtures points one luminaire / result alone n)
  (cond
    ((and fixtures points
          (setq result (vl-catch-all-apply 'qs_elec-doRoomPointbyPointCalcs
                                           (list "ROOM" nil points (mapcar luminaire fixtures))))
          (not (vl-catch-all-error-p result)))
     (mapcar 'cdr result))
    (T
     (setq result (mapcar '(lambda (p) 0.0) points)
           n 0)
     (foreach f fixtures
       (setq n (1+ n))
       (setq alone (vl-catch-all-apply one (list f points)))
       (if (and alone (not (vl-catch-all-error-p alone)))
         (setq result (mapcar '+ result (mapcar 'cdr alone)))
         (setq *photometry-lastError* (strcat "room: fixture " (itoa n) " was refused"))))
     (if (not *photometry-lastError*) result))))

;; Whether the 2-D point lies inside the outline (a list of 2-D points, the
;; last joined to the first): a ray to the right crosses it an odd number of
;; times.
(defun photometry-insideOutline (pt outline / x y inside previous xi yi xj yj)
  (setq x (float (car pt))
        y (float (cadr pt))
        previous (last outline))
  (foreach p outline
    (setq xi (float (car p)) yi (float (cadr p))
          xj (float (car previous)) yj (float (cadr previous)))
    (if (and (not (eq (> yi y) (> yj y)))
             (< x (+ xi (/ (* (- xj xi) (- y yi)) (- yj yi)))))
      (setq inside (not inside)))
    (setq previous p))
  inside)

;; The calculation points of a room: a square grid of the spacing (drawing
;; units) whose cells fill the outline's extent, one point at the middle of
;; each cell that lies inside the outline, at the work-plane height (inches).
(defun photometry-roomGrid (outline spacing height / xs ys minX minY maxX maxY x y points)
  (setq xs (mapcar 'car outline)
        ys (mapcar 'cadr outline)
        minX (apply 'min xs) maxX (apply 'max xs)
        minY (apply 'min ys) maxY (apply 'max ys)
        y (+ minY (/ spacing 2.0)))
  (while (< y maxY)
    (setq x (+ minX (/ spacing 2.0)))
    (while (< x maxX)
      (if (photometry-insideOutline (list x y) outline)
        (setq points (cons (list x y (float height)) points)))
      (setq x (+ x spacing)))
    (setq y (+ y spacing)))
  (reverse points))

;; The room's illuminance: the grid points with the sum of every fixture's
;; direct illuminance, and the average, maximum and minimum over them, and
;; the uniformity (average / minimum, nil when the minimum is 0):
;; (("POINTS" (point . fc) ...) ("AVERAGE" . fc) ("MAXIMUM" . fc)
;;  ("MINIMUM" . fc) ("UNIFORMITY" . ratio)). nil when the spacing is not
;; positive, no grid point falls inside the outline or the module refuses a
;; fixture (the reason in (photometry-lastError)).
(defun photometry-calculateRoom (outline fixtures spacing height / points totals average)
  (setq *photometry-lastError* nil)
  (cond
    ((not (and (numberp spacing) (> spacing 0))) (photometry-fail "room" "the spacing must be positive"))
    ((not (setq points (photometry-roomGrid outline spacing height)))
     (photometry-fail "room" "no calculation point lies inside the outline"))
    (T
     (setq totals (photometry-sumFixtures fixtures points 'photometry-fixtureIlluminance
                                          'photometry-fixtureLuminaire))
     (if (not *photometry-lastError*)
       (progn
         (setq average (/ (apply '+ totals) (length totals)))
         (list (cons "POINTS" (mapcar 'cons points totals))
               (cons "AVERAGE" average)
               (cons "MAXIMUM" (apply 'max totals))
               (cons "MINIMUM" (apply 'min totals))
               (cons "UNIFORMITY" (if (> (apply 'min totals) 0.0) (/ average (apply 'min totals))))))))))

(princ)
