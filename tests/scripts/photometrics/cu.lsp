;;; The coefficient of utilization by the zonal cavity method
;;; (room-elec-calculateCU) against hand calculations for analytic sources,
;;; and the coefficient tables of the public sample files.

(setq dir (getenv "QS_PHOTOMETRY_DIR"))
(setq iso (strcat dir "/isotropic.ies")
      lambert (strcat dir "/lambertian.ies"))

(defun near (a b tolerance) (<= (abs (- a b)) tolerance))
(defun rad (d) (* pi (/ d 180.0)))

;; Hand calculation. Zonal lumens: the candela at the middle of each
;; 10-degree zone times 2 pi (cos a - cos b).
(defun zone-lumens (candela zone)
  (* (candela (+ 5.0 (* 10.0 zone))) 2.0 pi (- (cos (rad (* 10.0 zone))) (cos (rad (* 10.0 (1+ zone)))))))
;; Zonal multipliers exp(-A RCR^B), the published constants.
(setq As '(0.0 0.041 0.070 0.100 0.136 0.190 0.315 0.640 2.10)
      Bs '(0.0 0.98 1.05 1.12 1.16 1.25 1.25 1.25 0.80))
(defun multiplier (zone rcr) (if (= zone 0) 1.0 (exp (- (* (nth zone As) (expt rcr (nth zone Bs)))))))

;; (down up direct) lumens for a source, RCR.
(defun split (candela rcr / zone down up direct)
  (setq zone 0 down 0.0 up 0.0 direct 0.0)
  (repeat 9
    (setq down (+ down (zone-lumens candela zone))
          direct (+ direct (* (multiplier zone rcr) (zone-lumens candela zone)))
          zone (1+ zone)))
  (repeat 9
    (setq up (+ up (zone-lumens candela zone))
          zone (1+ zone)))
  (list down up direct))

(defun isotropic (v) 1000.0)
(defun lambertian (v) (if (<= v 90.0) (* 1000.0 (cos (rad v))) 0.0))

;; The Lambertian file holds its values to 4 decimals.
(setq tolerance 1e-6)

;; No reflection anywhere: only the direct share reaches the work plane.
;; The lamp lumens of these absolute files are the luminaire's own.
(foreach c (list (list iso 'isotropic 1.0) (list iso 'isotropic 5.0) (list lambert 'lambertian 1.0)
                 (list lambert 'lambertian 3.0) (list lambert 'lambertian 8.0))
  (setq s (split (eval (cadr c)) (caddr c)))
  (check (strcat "black room, RCR " (rtos (caddr c) 2 0) ", " (vl-prin1-to-string (cadr c))) T
         (near (room-elec-calculateCU (car c) (caddr c) 0.0 0.0 0.0 1000.0)
               (/ (caddr s) (+ (car s) (cadr s))) tolerance)))

;; RCR 0 (no walls): the ceiling returns the upward light and the two planes
;; exchange: (down + rc up) / (1 - rc rf).
(foreach c '((0.8 0.2) (0.5 0.1) (0.7 0.3))
  (setq s (split isotropic 0.0))
  (check (strcat "no walls, ceiling " (rtos (car c) 2 1)) T
         (near (room-elec-calculateCU iso 0.0 0.5 (car c) (cadr c) 1000.0)
               (/ (/ (+ (car s) (* (car c) (cadr s))) (- 1.0 (* (car c) (cadr c)))) (+ (car s) (cadr s))) tolerance))
  (setq s (split lambertian 0.0))
  (check (strcat "no walls, Lambertian, ceiling " (rtos (car c) 2 1)) T
         (near (room-elec-calculateCU lambert 0 0.5 (car c) (cadr c) 1000.0)
               (/ (/ (car s) (- 1.0 (* (car c) (cadr c)))) (car s)) tolerance)))

;; Walls alone reflect: they take (1 - direct) of the downward light and
;; hand the floor F13 of what they give out, B = rw W / (1 - rw F11), with
;; f = (sqrt(RCR^2 + 25) - RCR) / 5, F13 = (1 - f) / (0.4 RCR), F11 = 1 - 2 F13.
(foreach c '((2.0 0.5) (5.0 0.7) (8.0 0.3))
  (setq rcr (car c) rw (cadr c)
        f (/ (- (sqrt (+ (* rcr rcr) 25.0)) rcr) 5.0)
        f13 (/ (- 1.0 f) (* 0.4 rcr)))
  (foreach source (list (list iso isotropic) (list lambert lambertian))
    (setq s (split (cadr source) rcr))
    (check (strcat "walls only, RCR " (rtos rcr 2 0)) T
           (near (room-elec-calculateCU (car source) rcr rw 0.0 0.0 1000.0)
                 (/ (+ (caddr s) (* f13 (/ (* rw (- (car s) (caddr s))) (- 1.0 (* rw (- 1.0 (* 2.0 f13)))))))
                    (+ (car s) (cadr s)))
                 tolerance))))

;; Effective cavity reflectance against the published table of percent
;; effective ceiling or floor cavity reflectances (whole percents), by base
;; reflectance and wall reflectance, for cavity ratios 0.4, 1, 2 and 3:
;; every entry within 1.5 points, on average within half a point.
(setq columns '((90 90) (90 70) (90 50) (90 30) (80 80) (80 70) (80 50) (80 30) (70 70) (70 50) (70 30)
                (50 70) (50 50) (50 30) (30 70) (30 50) (30 30) (30 10) (10 50) (10 30) (10 10))
      published '((0.4 88 86 84 81 77 76 74 72 67 65 63 48 47 45 30 29 28 26 11 10 9)
                  (1.0 86 80 75 69 74 72 67 62 62 58 53 46 43 38 30 27 24 22 12 10 8)
                  (2.0 83 72 62 53 69 64 56 48 56 49 40 43 37 30 29 24 20 16 13 9 6)
                  (3.0 80 64 52 42 65 58 47 37 52 42 32 40 32 24 29 22 17 12 13 9 5))
      worst 0.0
      total 0.0
      count 0)
(foreach row published
  (mapcar '(lambda (c v / d)
             (setq d (abs (- (* 100.0 (lighting-effectiveReflectance (car row) (/ (car c) 100.0) (/ (cadr c) 100.0))) v))
                   worst (max worst d)
                   total (+ total d)
                   count (1+ count)))
          columns (cdr row)))
(princ (strcat "\neffective reflectances: largest difference " (rtos worst 2 2) " points, mean "
               (rtos (/ total count) 2 2) " over " (itoa count)))
(check "effective reflectances within 1.5 points of the published table" T (<= worst 1.5))
(check "effective reflectances on average within half a point" T (<= (/ total count) 0.5))

;; Percentages read as fractions; the answer is cached per file and
;; arguments.
(check "percentages" (room-elec-calculateCU lambert 2.0 0.5 0.8 0.2 1000.0)
       (room-elec-calculateCU lambert 2.0 50 80 20 1000.0))
(check "unreadable file" nil (room-elec-calculateCU "no-such.ies" 2.0 0.5 0.8 0.2 1000.0))

;; Reflections raise the coefficient, a deeper room lowers it.
(setq table (room-elec-cuTable lambert))
(check "eleven rows" 11 (length table))
(check "24 columns" 24 (length (cdr (car table))))
(check "RCR 0, 80/70/20: 1 / (1 - 0.16)" (fix (+ 0.5 (/ 100.0 (- 1.0 0.16)))) (cadr (car table)))
(check "falls with RCR" T (apply '> (mapcar 'cadr table)))

;; The sample files' tables, printed for the record.
(setq samples (getenv "QS_SAMPLE_IES_DIR"))
(if (and samples (findfile (strcat samples "/SOURCES.txt")))
  (progn
    (foreach name '("C_h0-180_ft_mult0.9687_cu4.IES" "C_h0-90_ft_cu5.IES" "C_h0-360_m_cu6.IES" "C_h0only_ft_cu7.IES"
                    "C_h0-90_ft_IESNA95_radiance_examp1.ies")
      (setq rows (room-elec-printCUTable (strcat samples "/" name)))
      (check (strcat name ": a full table") 11 (length rows))
      ;; Absolute files count the luminaire's output as lamp lumens: with
      ;; 80 % ceiling and 20 % floor a coefficient may reach 1 / (1 - 0.16).
      (check (strcat name ": between 0 and 119") T
             (vl-every '(lambda (row) (vl-every '(lambda (v) (<= 0 v 119)) (cdr row))) rows)))
    (check "type B: no coefficients" nil
           (room-elec-calculateCU (strcat samples "/B_h0-90_ft_flood2.1.IES") 2.0 0.5 0.8 0.2 1000.0))
    (check-done))
  (progn
    (check-done)
    (princ "SKIPPED: the sample photometric files (QS_SAMPLE_IES_DIR) are absent\n")))
