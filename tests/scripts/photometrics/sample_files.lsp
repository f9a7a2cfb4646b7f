;;; Public photometric files from other sources (QS_SAMPLE_IES_DIR, with
;;; SOURCES.txt saying where each comes from): CRLF line ends, a
;;; non-breaking space in a keyword line, a candela multiplier, meters,
;;; circular openings, type B, TILT=INCLUDE. Every one is read, and lights a
;;; point straight below it through the module. They are read where they
;;; are, never copied; without the folder this test is reported as skipped.

(setq dir (getenv "QS_SAMPLE_IES_DIR"))

;; file, type, units, multiplier, counts, tilt, first and last horizontal angle
(setq expected
       '(("B_h0-90_ft_flood2.1.IES" 2 1 1.0 45 23 "NONE" 0.0 90.0)
         ("B_hm90-90_m_flood2.2.ies" 2 2 1.0 45 45 "NONE" -90.0 90.0)
         ("C_h0-180_ft_mult0.9687_cu4.IES" 1 1 0.9687 73 9 "NONE" 0.0 180.0)
         ("C_h0-360_m_cu6.IES" 1 2 1.0 37 9 "NONE" 0.0 360.0)
         ("C_h0-90_ft_IESNA95_radiance_examp1.ies" 1 1 1.0 73 5 "NONE" 0.0 90.0)
         ("C_h0-90_ft_cu5.IES" 1 1 1.0 37 5 "NONE" 0.0 90.0)
         ("C_h0only_ft_cu7.IES" 1 1 1.0 37 1 "NONE" 0.0 0.0)
         ("C_tiltinclude_synthetic_eulumdat-rs.ies" 1 2 1.0 5 1 "INCLUDE" 0.0 0.0)))

(defun near (a b tolerance) (<= (abs (- a b)) (* tolerance (abs b))))

;; The candela straight down: vertical angle 0 (type C: first angle of the
;; first plane; type B: the angle 0 of the plane 0).
(defun candela-down (d / row)
  (setq row (car (photometry-get d "CANDELA")))
  (if (= (photometry-get d "PHOTOMETRIC-TYPE") 1)
    (car row)
    (nth (vl-position 0.0 (photometry-get d "VERTICAL"))
         (nth (vl-position 0.0 (photometry-get d "HORIZONTAL")) (photometry-get d "CANDELA")))))

(if (not (and dir (findfile (strcat dir "/SOURCES.txt"))))
  (princ (strcat "\nSKIPPED: no sample photometric files in " (if dir dir "(QS_SAMPLE_IES_DIR not set)")))
  (progn
    (foreach e expected
      (setq d (photometry-readIES (strcat dir "/" (car e))))
      (check (strcat (car e) " reads") T (if d T (photometry-lastError)))
      (if d
        (progn
          (check (strcat (car e) " numbers")
                 (cdr e)
                 (list (photometry-get d "PHOTOMETRIC-TYPE") (photometry-get d "UNITS-TYPE")
                       (photometry-get d "MULTIPLIER") (photometry-get d "VERTICAL-COUNT")
                       (photometry-get d "HORIZONTAL-COUNT") (photometry-get d "TILT")
                       (car (photometry-get d "HORIZONTAL")) (last (photometry-get d "HORIZONTAL"))))
          (check (strcat (car e) " table size")
                 (list (photometry-get d "HORIZONTAL-COUNT") (photometry-get d "VERTICAL-COUNT"))
                 (list (length (photometry-get d "CANDELA")) (length (car (photometry-get d "CANDELA")))))
          ;; 12.5 ft straight below: candela x multiplier x ballast factors / 12.5^2.
          (check (strcat (car e) " lights the point below") T
                 (near (cdr (car (photometry-fixtureIlluminance (list '(0.0 0.0 180.0) 0.0 d) '((0.0 0.0 30.0)))))
                       (/ (* (candela-down d) (photometry-get d "MULTIPLIER") (photometry-get d "BALLAST-FACTOR")
                             (photometry-get d "BALLAST-LAMP-FACTOR"))
                          156.25)
                       1e-12)))))
    (check "the keyword after a non-breaking space" "BAYLED78W+GDBAYLED78FP (with standoffs installed)"
           (cdr (assoc "LUMCAT" (photometry-get (photometry-readIES (strcat dir "/C_h0-180_ft_mult0.9687_cu4.IES"))
                                                "KEYWORDS"))))))
(check-done)
