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

;; The form factor from a point facing up to a surface: under the middle
;; of a 2a x 2b rectangle at height h it is four times the corner formula
;; (X / sqrt(1 + X^2)) atan(Y / sqrt(1 + X^2)) + (Y / sqrt(1 + Y^2)) atan(X / sqrt(1 + Y^2))
;; over 2 pi, X = a / h, Y = b / h; and from inside a closed room the walls
;; above the point and the ceiling fill its whole view (they add up to 1).
(defun corner-factor (x y)
  (/ (+ (* (/ x (sqrt (+ 1 (* x x)))) (atan (/ y (sqrt (+ 1 (* x x))))))
        (* (/ y (sqrt (+ 1 (* y y)))) (atan (/ x (sqrt (+ 1 (* y y)))))))
     (* 2.0 pi)))
(foreach c '((1.0 1.0 1.0) (3.0 1.0 2.0) (0.5 4.0 10.0))
  (check (strcat "form factor under a rectangle's middle, " (vl-prin1-to-string c)) T
         (within (lighting-formFactor '(0.0 0.0 0.0)
                                      (list (list (- (car c)) (- (cadr c)) (caddr c)) (list (car c) (- (cadr c)) (caddr c))
                                            (list (car c) (cadr c) (caddr c)) (list (- (car c)) (cadr c) (caddr c))))
                 (* 4.0 (corner-factor (/ (car c) (caddr c)) (/ (cadr c) (caddr c))))
                 1e-9)))
(setq office '((0.0 0.0) (240.0 0.0) (240.0 360.0) (0.0 360.0))
      surfaces (lighting-surfaces (room office 108.0 30.0 '(0.8 0.5 0.2))))
(foreach p '((120.0 180.0 30.0) (6.0 6.0 30.0) (230.0 100.0 30.0) (1.0 359.0 30.0))
  (check (strcat "walls and ceiling fill the view from " (vl-prin1-to-string p)) T
         (within (+ (lighting-formFactor p (cadr surfaces))
                    (apply '+ (mapcar '(lambda (w) (lighting-formFactor p (car w))) (car surfaces))))
                 1.0 1e-9)))

;; In an L-shaped room the inner corner hides part of the walls and the
;; ceiling from some points; what the point sees still fills its view.
(setq ell '((0.0 0.0) (360.0 0.0) (360.0 180.0) (180.0 180.0) (180.0 360.0) (0.0 360.0))
      ellRoom (room ell 108.0 30.0 '(0.8 0.5 0.2)))
(check "an L is not convex either way round, a rectangle is" '(nil nil nil T)
       (list (lighting-convexp ell) (lighting-convexp (reverse ell))
             (lighting-convexp '((360.0 0.0) (0.0 0.0) (0.0 360.0) (180.0 360.0) (180.0 180.0) (360.0 180.0)))
             (lighting-convexp office)))
(foreach p '((300.0 30.0 30.0) (30.0 300.0 30.0) (170.0 170.0 30.0) (90.0 90.0 30.0))
  (setq factors (lighting-hiddenFactors (list (car p) (cadr p)) p ell 1.0 108.0 30.0))
  (check (strcat "L: what is seen fills the view from " (vl-prin1-to-string p)) T
         (within (+ (car factors) (cadr factors)) 1.0 1e-6)))

;; Empty rooms with a regular array of fixtures: the whole-room average
;; (direct + reflected) against the lumen method, lamp lumens x CU / area,
;; the CU taken with the room's cavity ratio and effective ceiling and floor
;; cavity reflectances. Rooms: an office of Lambertian downlights, a square
;; room with darker surfaces, a narrow room with light walls, an L, and
;; isotropic pendants hung 3 ft below the ceiling (half their light goes up).
;;   (name outline ceiling workplane (ceiling wall floor) fixture-height file positions)
(setq rooms
       (list (list "office 20 x 30, 80/50/20" office 108.0 30.0 '(0.8 0.5 0.2) 108.0 "lambertian.ies"
                   '((60.0 60.0) (60.0 180.0) (60.0 300.0) (180.0 60.0) (180.0 180.0) (180.0 300.0)))
             (list "square 30 x 30, 70/30/10" '((0.0 0.0) (360.0 0.0) (360.0 360.0) (0.0 360.0)) 108.0 30.0
                   '(0.7 0.3 0.1) 108.0 "lambertian.ies"
                   '((60.0 60.0) (60.0 180.0) (60.0 300.0) (180.0 60.0) (180.0 180.0) (180.0 300.0) (300.0 60.0)
                     (300.0 180.0) (300.0 300.0)))
             (list "narrow 10 x 40, 80/70/20" '((0.0 0.0) (120.0 0.0) (120.0 480.0) (0.0 480.0)) 120.0 30.0
                   '(0.8 0.7 0.2) 120.0 "lambertian.ies" '((60.0 60.0) (60.0 180.0) (60.0 300.0) (60.0 420.0)))
             (list "L-shaped 30 x 30 less 15 x 15, 80/50/20" ell 108.0 30.0 '(0.8 0.5 0.2) 108.0 "lambertian.ies"
                   '((45.0 45.0) (135.0 45.0) (225.0 45.0) (315.0 45.0) (45.0 135.0) (135.0 135.0) (225.0 135.0)
                     (315.0 135.0) (45.0 225.0) (135.0 225.0) (45.0 315.0) (135.0 315.0)))
             (list "pendants 20 x 30, 80/50/20" office 120.0 30.0 '(0.8 0.5 0.2) 84.0 "isotropic.ies"
                   '((60.0 60.0) (60.0 180.0) (60.0 300.0) (180.0 60.0) (180.0 180.0) (180.0 300.0)))))
;; The lumen method's average and the part of it that comes straight from
;; the fixtures (lamp lumens x downward share x direct ratio / area), in fc.
(defun lumen-method (r / outline hc wp rho hf area perimeter rcr ccr fcr data lumens ratios)
  (setq outline (nth 1 r) hc (nth 2 r) wp (nth 3 r) rho (nth 4 r) hf (nth 5 r)
        area (* 0.5 (abs (lighting-signedArea outline)))   ; square inches
        perimeter (lighting-perimeter outline)
        rcr (/ (* 2.5 (- hf wp) perimeter) area)
        ccr (/ (* 2.5 (- hc hf) perimeter) area)
        fcr (/ (* 2.5 wp perimeter) area)
        data (photometry-readIES (strcat dir "/" (nth 6 r)))
        lumens (* (length (nth 7 r)) (lighting-lampLumens data (lighting-zonalLumens data))))
  (setq ratios (lighting-ratios data rcr))
  (list (/ (* lumens (room-elec-calculateCU (strcat dir "/" (nth 6 r)) rcr (nth 1 rho)
                                            (lighting-effectiveReflectance ccr (nth 0 rho) (nth 1 rho))
                                            (lighting-effectiveReflectance fcr (nth 2 rho) (nth 1 rho)) 1000.0))
           (/ area 144.0))
        (/ (* lumens (car ratios) (caddr ratios)) (/ area 144.0))))
(foreach r rooms
  (setq data (photometry-readIES (strcat dir "/" (nth 6 r)))
        rows (lighting-calculate (room (nth 1 r) (nth 2 r) (nth 3 r) (nth 4 r))
                                 (mapcar '(lambda (xy) (list (list (car xy) (cadr xy) (nth 5 r)) 0.0 data 1.0)) (nth 7 r))
                                 12.0 T)
        stats (lighting-statistics rows nil "fc")
        lumenMethod (car (lumen-method r))
        lumenReflected (- lumenMethod (cadr (lumen-method r))))
  (princ (strcat "\n" (car r) ": average " (rtos (cdr (assoc "AVERAGE" stats)) 2 2) " fc (direct "
                 (rtos (cdr (assoc "DIRECT AVERAGE" stats)) 2 2) ", reflected "
                 (rtos (cdr (assoc "REFLECTED AVERAGE" stats)) 2 2) "), lumen method " (rtos lumenMethod 2 2)
                 " fc (reflected " (rtos lumenReflected 2 2) "), "
                 (rtos (* 100.0 (- (/ (cdr (assoc "AVERAGE" stats)) lumenMethod) 1.0)) 2 1) " %"))
  (check (strcat (car r) ": whole room against the lumen method within 15 %") T
         (within (cdr (assoc "AVERAGE" stats)) lumenMethod 0.15))
  ;; With the fixtures at the ceiling the walls and ceiling give the grid
  ;; what the flux transfer says the work plane receives from them: what is
  ;; left between the two averages is the direct light, where the zonal
  ;; multipliers are only fitted. (For pendants the lumen method folds the
  ;; space above them into an effective ceiling reflectance while the whole
  ;; room keeps those walls, so the two split the reflected light apart by
  ;; a few per cent.)
  (if (= (nth 5 r) (nth 2 r))
    (check (strcat (car r) ": reflected light as the lumen method's within 3 %") T
           (within (cdr (assoc "REFLECTED AVERAGE" stats)) lumenReflected 0.03)))
  (check (strcat (car r) ": reflections add light") T (> (cdr (assoc "REFLECTED AVERAGE" stats)) 0.0)))

;; The office again for the statistics, and the module's gather over the
;; reflecting patches: at the middle of the room, where each patch is aimed,
;; it agrees with the form factors; under a wall it gives more than a
;; diffuse wall does.
(setq rho '(0.8 0.5 0.2)
      array (mapcar '(lambda (xy) (list (list (car xy) (cadr xy) 108.0) 0.0 lambert 1.0)) (nth 7 (car rooms)))
      rows (lighting-calculate (room office 108.0 30.0 rho) array 12.0 T)
      stats (lighting-statistics rows 50.0 "fc")
      probe '((114.0 174.0 30.0) (6.0 174.0 30.0))
      exact (lighting-reflected (room office 108.0 30.0 rho) array probe)
      gathered (lighting-valuesAt probe (qs_elec-doReflectionCalcs T probe (lighting-patches (room office 108.0 30.0 rho)
                                                                                              array 12.0 (mapcar 'car rows)))))
(princ (strcat "\noffice, reflected at the middle: form factors " (rtos (car exact) 2 3) ", patches " (rtos (car gathered) 2 3)
               "; 6 in from a wall: " (rtos (cadr exact) 2 3) ", " (rtos (cadr gathered) 2 3)))
(check "patches agree with the form factors at the middle within 5 %" T (within (car gathered) (car exact) 0.05))
(check "patches overstate a wall's light close under it" T (> (cadr gathered) (cadr exact)))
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
  (progn
    (check "tilt factors interpolate" '(1.0 0.95 0.9 0.85 1.0 1.0)
           (mapcar '(lambda (a) (/ (fix (+ 0.5 (* 1000.0 (photometry-tiltFactor tilted a)))) 1000.0))
                   '(0.0 22.5 45.0 67.5 180.0 200.0)))
    ;; A fixture tilted 45 degrees gives 0.9 of what the same file without
    ;; lamp tilt data gives in the same aim.
    (setq probe '((30.0 60.0 30.0) (60.0 60.0 30.0) (90.0 40.0 30.0))
          untilted (vl-remove (assoc "TILT-FACTORS" tilted) tilted))
    (check "a tilted fixture's lamp output follows the tilt factors" T
           (vl-every '(lambda (a b) (within (cdr a) (* 0.9 (cdr b)) 1e-9))
                     (lighting-fixtureIlluminance (list '(60.0 60.0 108.0) 0.0 tilted 1.0 45.0 0.0) probe)
                     (lighting-fixtureIlluminance (list '(60.0 60.0 108.0) 0.0 untilted 1.0 45.0 0.0) probe))))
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
;; The rows' tilt and roll aim the fixtures: tilted 60 degrees they send
;; much of their light to the walls.
(room-withDatabase (function (lambda (db) (projectdb-exec db "update tblLtgL set TILT = 60, ROLL = 10" nil))))
(setq aimed (room-elec-lightRoom r 24.0))
(room-withDatabase (function (lambda (db) (projectdb-exec db "update tblLtgL set TILT = 0, ROLL = 0" nil))))
(check "project room: the rows' tilt aims the fixtures" T
       (< (cdr (assoc "DIRECT AVERAGE" aimed)) (* 0.8 (cdr (assoc "DIRECT AVERAGE" result)))))
(setq drawn (room-elec-drawTotals r result))
(check "the totals drawn on the plan agree with the calculation" T
       (and (> (cdr (assoc "ENTITIES" drawn)) (cdr (assoc "POINTS" result)))
            (equal (cdr (assoc "AVERAGE" drawn)) (cdr (assoc "AVERAGE" result)) 1e-6)))
(setq info (qs_elec-getRoomInfo (cdr (assoc 90 (entget r)))))
(check "the summary asks the companion for the CU" T (< 0.3 (cdr (assoc "CU" info)) 1.2))
(check-done)
