;;; The whole-room calculation: direct light through the module, reflected
;;; light from patches gathered by the module, on a grid centred in the
;;; room; checked against the integrating-sphere formula and the lumen
;;; method, then run from the project database.

(setq dir (getenv "QS_PHOTOMETRY_DIR"))
(setq iso (photometry-readIES (strcat dir "/isotropic.ies"))
      lambert (photometry-readIES (strcat dir "/lambertian.ies")))

(defun within (a b fraction) (<= (abs (- a b)) (* fraction (abs b))))
(defun room (outline ceiling workplane rho)
  (list (cons "OUTLINE" outline) (cons "CEILING" ceiling) (cons "WORKPLANE" workplane)
        (cons "REFLECTANCES" rho) (cons "UNITS" 1.0)))

;; The grid: equal margins on opposite walls.
(setq points (lighting-grid '((0.0 0.0) (100.0 0.0) (100.0 70.0) (0.0 70.0)) 24.0 30.0))
(check "grid: 4 x 2" 8 (length points))
(check "grid: centred" '(14.0 86.0 23.0 47.0)
       (list (apply 'min (mapcar 'car points)) (apply 'max (mapcar 'car points))
             (apply 'min (mapcar 'cadr points)) (apply 'max (mapcar 'cadr points))))

;; A closed 10 ft cube of one reflectance lit by a 1000 cd isotropic source
;; at its centre: the reflected illuminance at the middle of the floor
;; against rho Phi / (S (1 - rho)), Phi = 4 pi 1000 lm, S = 600 sf.
(setq cube '((0.0 0.0) (120.0 0.0) (120.0 120.0) (0.0 120.0)))
(foreach rho '(0.2 0.5 0.8)
  (setq rows (lighting-calculate (room cube 120.0 0.0 (list rho rho rho)) (list (list '(60.0 60.0 60.0) 0.0 iso 1.0))
                                 24.0 T)
        centre (assoc '(60.0 60.0 0.0) rows)
        sphere (/ (* rho 4.0 pi 1000.0) (* 600.0 (- 1.0 rho))))
  (princ (strcat "\ncube, rho " (rtos rho 2 1) ": reflected " (rtos (caddr centre) 2 3) " fc, sphere formula "
                 (rtos sphere 2 3) " fc, direct " (rtos (cadr centre) 2 3) " fc"))
  (check (strcat "integrating sphere within 10 %, rho " (rtos rho 2 1)) T (within (caddr centre) sphere 0.10))
  (check (strcat "direct below the source, rho " (rtos rho 2 1)) T (within (cadr centre) (/ 1000.0 25.0) 1e-9)))

;; An empty 20 x 30 ft room, ceiling 9 ft, desks 2.5 ft, 80/50/20, six
;; Lambertian downlights in a regular array at the ceiling: the average
;; against the lumen method, lumens x CU / area.
(setq office '((0.0 0.0) (240.0 0.0) (240.0 360.0) (0.0 360.0))
      rho '(0.8 0.5 0.2)
      array nil)
(foreach x '(60.0 180.0)
  (foreach y '(60.0 180.0 300.0)
    (setq array (cons (list (list x y 108.0) 0.0 lambert 1.0) array))))
(setq rows (lighting-calculate (room office 108.0 30.0 rho) array 12.0 T)
      stats (lighting-statistics rows 50.0 "fc")
      rcr (/ (* 2.5 (- 108.0 30.0) 1200.0) (* 600.0 144.0))
      lumens (* 6 1000.0 pi)
      lumenMethod (/ (* lumens (room-elec-calculateCU (strcat dir "/lambertian.ies") rcr 0.5 0.8
                                                      (lighting-effectiveReflectance (* rcr (/ 30.0 78.0)) 0.2 0.5)
                                                      1000.0))
                     600.0))
(princ (strcat "\noffice: average " (rtos (cdr (assoc "AVERAGE" stats)) 2 2) " fc (direct "
               (rtos (cdr (assoc "DIRECT AVERAGE" stats)) 2 2) ", reflected "
               (rtos (cdr (assoc "REFLECTED AVERAGE" stats)) 2 2) "), lumen method " (rtos lumenMethod 2 2) " fc"))
;; Within a patch of a wall the patches overstate the walls' light (one
;; intensity per side cannot follow a diffuse wall's cosine), which lifts
;; the room's average: it lands within 20 %, the inner points closer.
(check "whole room against the lumen method within 20 %" T (within (cdr (assoc "AVERAGE" stats)) lumenMethod 0.20))
(check "reflections add light" T (> (cdr (assoc "REFLECTED AVERAGE" stats)) 0.0))
(check "statistics" T
       (and (= (cdr (assoc "POINTS" stats)) 600)
            (within (cdr (assoc "AVG/MIN" stats)) (/ (cdr (assoc "AVERAGE" stats)) (cdr (assoc "MINIMUM" stats))) 1e-12)
            (within (cdr (assoc "MAX/MIN" stats)) (/ (cdr (assoc "MAXIMUM" stats)) (cdr (assoc "MINIMUM" stats))) 1e-12)
            (= (cdr (assoc "TARGET" stats)) 50.0)))
(setq lux (lighting-statistics rows 50.0 "lux"))
(check "lux" T (and (within (cdr (assoc "AVERAGE" lux)) (* 10.7639 (cdr (assoc "AVERAGE" stats))) 1e-12)
                    (within (cdr (assoc "TARGET" lux)) 538.195 1e-12)))
(check "no reflection" 0.0 (apply '+ (mapcar 'caddr (lighting-calculate (room office 108.0 30.0 rho) array 12.0 nil))))
(check "no fixtures" '(0.0 0.0) (list (apply '+ (mapcar 'cadr (lighting-calculate (room office 108.0 30.0 rho) nil 24.0 T)))
                                      (apply '+ (mapcar 'caddr (lighting-calculate (room office 108.0 30.0 rho) nil 24.0 T)))))

;; Lamp tilt factors: the synthetic file's 0/45/90/180 -> 1/.9/.8/1.
(setq samples (getenv "QS_SAMPLE_IES_DIR"))
(if (and samples (setq tilted (photometry-readIES (strcat samples "/C_tiltinclude_synthetic_eulumdat-rs.ies"))))
  (check "tilt factors interpolate" '(1.0 0.95 0.9 0.85 1.0 1.0)
         (mapcar '(lambda (a) (/ (fix (+ 0.5 (* 1000.0 (photometry-tiltFactor tilted a)))) 1000.0))
                 '(0.0 22.5 45.0 67.5 180.0 200.0)))
  (princ "\nSKIPPED: the sample photometric files (QS_SAMPLE_IES_DIR) are absent, so the tilt factors were not checked; the other checks ran\n"))
(check "no tilt data: factor 1" 1.0 (photometry-tiltFactor lambert 30.0))

;; The progress counter draws only on a terminal; this run's output is not
;; one.
(check "progress counter quiet off a terminal" '(nil T T T)
       (list (terminal-output-p) (qs_dwm-count-init "Calculating" T 5) (qs_dwm-count 40) (qs_dwm-count 5)))

;;; From the project: a room drawn with two fixtures of a type whose file is
;;; the Lambertian one.
(room-withDatabase
  (function
    (lambda (db)
      (projectdb-exec db (strcat "insert into tblLtgS (ixLtgS, ixLtgSGroup, ixDwgLtg, LF_KEY, sDescription, MOUNTG,"
                                 " MODEL_1, MODEL_2, MODEL_3, V_P_W, ARM, dScaleFactor, IES_FILE, LOAD_DES1, KVA1,"
                                 " sLamp1, LUM_LAMP1, LMP_DEPR1, NO_LAMP1, BALLAST1, bExempt, WATTS_LAMP1,"
                                 " sShortDescription, bShowInSchedule, sSchNote1, sSchNote2, sSchNote3) values"
                                 " (1, 0, 0, 'A', 'Downlight', '', '', '', '', '', 0, 1.0, 'lambertian.ies', '', 0.05,"
                                 " '', 3141.59, 1.0, 1, '', 0, 50, 'A', 1, '', '', '')")
                      nil)
      (projectdb-exec db "update tblGlobal set sText = 'LUX' where sKey = 'PHOTO_ILLUMINATION_UNIT'" nil)
      (projectdb-exec db "update tblGlobal set sText = 'Single reflection' where sKey = 'REFLECTION'" nil))))
(setq lights (list (device-place "LIGHT" "QS-LIGHT-2X4" '(60.0 60.0 108.0) 0.0)
                   (device-place "LIGHT" "QS-LIGHT-2X4" '(180.0 60.0 108.0) 0.0)))
(input-push '("0,0" "240,0" "240,120" "0,120" "" "20,100"))
(setq r (room-draw "201" "Lab" "Office"))
(setq result (room-elec-lightRoom r 24.0))
(check "project room: unit and target" '("lux" 538.195)
       (list (cdr (assoc "UNIT" result)) (/ (fix (+ 0.5 (* 1000 (cdr (assoc "TARGET" result))))) 1000.0)))
(check "project room: two fixtures light it" T (> (cdr (assoc "DIRECT AVERAGE" result)) 0.0))
(check "project room: with reflections" T (> (cdr (assoc "REFLECTED AVERAGE" result)) 0.0))
(check "project room: nothing missing" 0 (cdr (assoc "MISSING" result)))
(setq drawn (room-elec-drawTotals r result))
(check "the totals drawn on the plan agree with the calculation" T
       (and (> (cdr (assoc "ENTITIES" drawn)) (cdr (assoc "POINTS" result)))
            (equal (cdr (assoc "AVERAGE" drawn)) (cdr (assoc "AVERAGE" result)) 1e-6)))
(setq info (qs_elec-getRoomInfo (cdr (assoc 90 (entget r)))))
(check "the summary asks the companion for the CU" T (< 0.3 (cdr (assoc "CU" info)) 1.2))
(check-done)
