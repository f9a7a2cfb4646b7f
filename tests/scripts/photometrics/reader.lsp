;;; Reading photometric files: the project's own files (QS_PHOTOMETRY_DIR),
;;; and files written here in the forms real files take, good and bad.

(setq dir (getenv "QS_PHOTOMETRY_DIR")
      here (getvar "DWGPREFIX"))

(defun counts (d)
  (list (photometry-get d "PHOTOMETRIC-TYPE") (photometry-get d "VERTICAL-COUNT")
        (photometry-get d "HORIZONTAL-COUNT") (length (photometry-get d "VERTICAL"))
        (length (photometry-get d "HORIZONTAL")) (length (photometry-get d "CANDELA"))
        (length (car (photometry-get d "CANDELA")))))

;;; The project's files: every table has the size its counts give.
(foreach f '(("isotropic" 1 37 1) ("lambertian" 1 91 1) ("narrow_beam" 1 91 1) ("asymmetric_quadrant" 1 19 7)
             ("asymmetric_bilateral" 1 19 13) ("asymmetric_full" 1 19 25) ("floodlight_type_b" 2 37 19))
  (setq d (photometry-readIES (strcat dir "/" (car f) ".ies")))
  (check (car f) (list (cadr f) (caddr f) (cadddr f) (caddr f) (cadddr f) (cadddr f) (caddr f)) (counts d)))

(setq d (photometry-readIES (strcat dir "/lambertian.ies")))
(check "file" (strcat dir "/lambertian.ies") (photometry-get d "FILE"))
(check "header line" '("IESNA:LM-63-2002") (photometry-get d "HEADER"))
(check "keyword" "qscad" (cdr (assoc "MANUFAC" (photometry-get d "KEYWORDS"))))
(check "no tilt" "NONE" (photometry-get d "TILT"))
(check "lamp line" '(1 -1.0 1.0 1 1 0.0 0.0 0.0)
       (mapcar '(lambda (k) (photometry-get d k))
               '("LAMPS" "LUMENS" "MULTIPLIER" "PHOTOMETRIC-TYPE" "UNITS-TYPE" "WIDTH" "LENGTH" "HEIGHT")))
(check "ballast line" '(1.0 1.0 100.0)
       (mapcar '(lambda (k) (photometry-get d k)) '("BALLAST-FACTOR" "BALLAST-LAMP-FACTOR" "WATTS")))
(check "1000 cos 60" 500.0 (nth 60 (car (photometry-get d "CANDELA"))))
(check "straight down" 1000.0 (car (car (photometry-get d "CANDELA"))))

(setq d (photometry-readIES (strcat dir "/floodlight_type_b.ies")))
(check "tilt data included" "INCLUDE" (photometry-get d "TILT"))
(check "tilt geometry" 1 (photometry-get d "TILT-GEOMETRY"))
(check "tilt angles" '(0.0 15.0 30.0 45.0 60.0 75.0 90.0) (photometry-get d "TILT-ANGLES"))
(check "tilt factors" '(1.0 0.98 0.95 0.9 0.85 0.8 0.75) (photometry-get d "TILT-FACTORS"))
(check "type B vertical range" '(-90.0 90.0)
       (list (car (photometry-get d "VERTICAL")) (last (photometry-get d "VERTICAL"))))

;;; A file in the forms real files take: CRLF line ends, a non-breaking
;;; space (byte 160) after a keyword, a keyword whose text says TILT=, a
;;; continued keyword, lamp tilt data, numbers wrapped anywhere and
;;; separated by blanks, tabs and commas, a multiplier, meters.
(defun write-file (name lines ending / f)
  (setq f (open (strcat here name) "w"))
  (foreach line lines (write-line (strcat line ending) f))
  (close f)
  (strcat here name))

(setq real-lines
       (list "IESNA:LM-63-2002" "[TEST] T-1" (strcat "[LUMCAT]" (chr 160) "ABC-1")
             "[LUMINAIRE] TILT=INCLUDE in a keyword" "[MORE] and its next line" "[_OWN]" "TILT=INCLUDE" "1" "3"
             "0 45" "90 1.0 0.9" "0.8" "2 1000 0.5 3 2 1 2 0.1 0.2 0.0" "1.0,1.0"
             (strcat "50" (chr 9) "0 45") "90 0" "180 300 200" "100 300" "200,100" ""))
(setq d (photometry-readIES (write-file "real.ies" real-lines (chr 13))))
(check "keywords in order, trimmed, continued"
       '(("TEST" . "T-1") ("LUMCAT" . "ABC-1") ("LUMINAIRE" . "TILT=INCLUDE in a keyword and its next line")
         ("_OWN" . ""))
       (photometry-get d "KEYWORDS"))
(check "tilt" '("INCLUDE" 1 (0.0 45.0 90.0) (1.0 0.9 0.8))
       (mapcar '(lambda (k) (photometry-get d k)) '("TILT" "TILT-GEOMETRY" "TILT-ANGLES" "TILT-FACTORS")))
(check "lamps, lumens, multiplier, units" '(2 1000.0 0.5 2 50.0)
       (mapcar '(lambda (k) (photometry-get d k)) '("LAMPS" "LUMENS" "MULTIPLIER" "UNITS-TYPE" "WATTS")))
(check "angles" '((0.0 45.0 90.0) (0.0 180.0))
       (list (photometry-get d "VERTICAL") (photometry-get d "HORIZONTAL")))
(check "candela rows" '((300.0 200.0 100.0) (300.0 200.0 100.0)) (photometry-get d "CANDELA"))
(check "line ends do not matter" (cdr d)
       (cdr (photometry-readIES (write-file "real-lf.ies" real-lines ""))))

;;; Refusals: nil, and the reason.
(defun refused (name lines)
  (if (photometry-readIES (write-file name lines ""))
    "read"
    (substr (photometry-lastError) (+ 3 (strlen (strcat here name))))))
(setq good-tail '("1 -1 1 2 1 1 1 0 0 0" "1 1 10" "0 90" "0" "100 50"))
(check "no TILT line" "no TILT= line" (refused "a.ies" (list "IESNA:LM-63-2002" "[TEST] x")))
(check "a word among the numbers" "not a number: 9O"
       (refused "b.ies" '("TILT=NONE" "1 -1 1 2 1 1 1 0 0 0" "1 1 10" "0 9O" "0" "100 50")))
(check "one value short" "17 numbers where the counts call for 18"
       (refused "c.ies" '("TILT=NONE" "1 -1 1 2 1 1 1 0 0 0" "1 1 10" "0 90" "0" "100")))
(check "one value too many" "19 numbers where the counts call for 18"
       (refused "d.ies" (append '("TILT=NONE") good-tail '("7"))))
(check "a count that is not whole" "the angle counts are not whole numbers of at least 1"
       (refused "e.ies" '("TILT=NONE" "1 -1 1 2.5 1 1 1 0 0 0" "1 1 10" "0 90" "0" "100 50")))
(check "a count of 0" "the angle counts are not whole numbers of at least 1"
       (refused "f.ies" '("TILT=NONE" "1 -1 1 0 1 1 1 0 0 0" "1 1 10")))
(check "the lamp line cut short" "the lamp and ballast lines are incomplete" (refused "g.ies" '("TILT=NONE" "1 -1 1")))
(check "tilt data cut short" "incomplete lamp tilt data" (refused "h.ies" '("TILT=INCLUDE" "1" "4" "0 45")))
(check "the good tail reads" "read" (refused "i.ies" (cons "TILT=NONE" good-tail)))
;; Counts past the largest table are refused before anything is multiplied or
;; walked: a tilt count of 2^31-1 once looped for minutes, and angle counts of
;; 65536 x 65536 wrapped to a table of no candela values.
(check "a tilt count of 2^31-1" "more than 10000 lamp tilt angles"
       (refused "j.ies" '("TILT=INCLUDE" "1 2147483647" "0 45 90" "1 1 1")))
(check "angle counts whose product wraps" "an angle count is above 10000"
       (refused "k.ies" '("TILT=NONE" "1 -1 1 65536 65536 1 1 0 0 0" "1 1 10" "0 90" "0" "100 50")))
(check "a count beyond any integer" "an angle count is above 10000"
       (refused "l.ies" '("TILT=NONE" "1 -1 1 1e30 1 1 1 0 0 0" "1 1 10" "0 90" "0" "100 50")))
(check "counts within limits, table too large" "more than 1000000 candela values"
       (refused "m.ies" '("TILT=NONE" "1 -1 1 10000 101 1 1 0 0 0" "1 1 10" "0 90" "0" "100 50")))
(check "no such file" nil (photometry-readIES (strcat here "missing.ies")))
(check "why" (strcat here "missing.ies: cannot be opened") (photometry-lastError))
(check-done)
