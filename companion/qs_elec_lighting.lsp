;;; Room lighting: the coefficient of utilization of a photometric file by
;;; the zonal cavity method, reflecting patches, and the whole-room
;;; calculation a designer runs (direct plus reflected light on a work-plane
;;; grid), with the progress counter the module reports through.
;;;
;;; The model and its limits are described in docs/lighting.md.

;;; ---------------------------------------------------------------------------
;;; Progress counter. The module calls qs_dwm-count-init before a long
;;; calculation and qs_dwm-count with a percentage as it goes, and with the
;;; total it was given at the end. On a terminal a bar is drawn in place;
;;; when the output goes anywhere else nothing is printed.

(setq *qs_dwm-count* nil)

(defun qs_dwm-count-bar (percent / width filled)
  (setq width 30
        filled (fix (/ (* width (max 0 (min 100 percent))) 100)))
  (princ (strcat "\r" (car *qs_dwm-count*) " ["
                 (apply 'strcat (qs_dwm-repeat "#" filled))
                 (apply 'strcat (qs_dwm-repeat "-" (- width filled)))
                 "] " (itoa (max 0 (min 100 percent))) "%")))

(defun qs_dwm-repeat (text count / out)
  (repeat count (setq out (cons text out)))
  out)

;; MESSAGE: what is being done; SHOW: nil keeps the counter quiet; TOTAL:
;; the value that ends the count.
(defun qs_dwm-count-init (message show total)
  (setq *qs_dwm-count*
         (if (and show (terminal-output-p))
           (list message total)))
  (if *qs_dwm-count* (qs_dwm-count-bar 0))
  T)

(defun qs_dwm-count (value)
  (if *qs_dwm-count*
    (if (or (= value (cadr *qs_dwm-count*)) (>= value 100))
      (progn
        (qs_dwm-count-bar 100)
        (princ "\n")
        (setq *qs_dwm-count* nil))
      (qs_dwm-count-bar value)))
  T)

;;; ---------------------------------------------------------------------------
;;; Photometric files by name. A name from the project database is looked up
;;; as given, then in the project's folder, then in the folder named by
;;; QS_PHOTOMETRY_DIR. Each file is read once per session.

(setq *lighting-files* nil)

(defun lighting-findFile (name / dir)
  (cond
    ((or (null name) (= name "")) nil)
    ((findfile name))
    ((and (getvar "DWGPREFIX") (findfile (strcat (getvar "DWGPREFIX") name))))
    ((and (setq dir (getenv "QS_PHOTOMETRY_DIR")) (findfile (strcat dir "/" name))))))

;; The photometric data of the named file, or nil.
(defun lighting-photometry (name / path data)
  (cond
    ((setq data (assoc name *lighting-files*)) (cdr data))
    ((and (setq path (lighting-findFile name)) (setq data (photometry-readIES path)))
     (setq *lighting-files* (cons (cons name data) *lighting-files*))
     data)))

;;; ---------------------------------------------------------------------------
;;; Zonal lumens. The candela table (type C) is averaged over its horizontal
;;; angles at the middle of each 10-degree zone from the nadir (5, 15, ...
;;; 175 degrees) and multiplied by the zone's solid angle
;;; 2 pi (cos a - cos b).

;; Linear interpolation of VALUES over ascending ANGLES at A; 0 outside.
(defun lighting-interpolate (a angles values / result previousA previousV)
  (cond
    ((or (< a (car angles)) (> a (last angles))) 0.0)
    ((= (length angles) 1) (float (car values)))
    (T
     (while (and angles (not result))
       (if (<= a (car angles))
         (setq result
                (if previousA
                  (+ previousV (* (- (car values) previousV) (/ (- a previousA) (- (car angles) previousA))))
                  (float (car values)))))
       (setq previousA (car angles)
             previousV (car values)
             angles (cdr angles)
             values (cdr values)))
     result)))

;; The mean over the horizontal angles (trapezoids, the table's own range)
;; of the candela at vertical angle V.
(defun lighting-meanCandela (data v / horizontal rows values sum span previousH previousC)
  (setq horizontal (photometry-get data "HORIZONTAL")
        rows (photometry-get data "CANDELA")
        values (mapcar '(lambda (row) (lighting-interpolate v (photometry-get data "VERTICAL") row)) rows))
  (if (or (= (length horizontal) 1) (= (setq span (- (last horizontal) (car horizontal))) 0))
    (car values)
    (progn
      (setq sum 0.0)
      (foreach h horizontal
        (if previousH
          (setq sum (+ sum (* (- h previousH) 0.5 (+ previousC (car values))))))
        (setq previousH h
              previousC (car values)
              values (cdr values)))
      (/ sum span))))

(defun lighting-radians (degrees) (* pi (/ degrees 180.0)))

;; The lumens of the 18 zones, nadir first, with the file's multiplier.
(defun lighting-zonalLumens (data / zone out)
  (setq zone 0)
  (repeat 18
    (setq out (cons (* (photometry-get data "MULTIPLIER")
                       (lighting-meanCandela data (+ 5.0 (* 10.0 zone)))
                       2.0 pi
                       (- (cos (lighting-radians (* 10.0 zone))) (cos (lighting-radians (* 10.0 (1+ zone))))))
                    out)
          zone (1+ zone)))
  (reverse out))

;; The lamp lumens the candela values are relative to. An absolute file
;; (lumens per lamp -1) counts the luminaire's own output as its lamps'.
(defun lighting-lampLumens (data zones)
  (if (> (photometry-get data "LUMENS") 0)
    (* (photometry-get data "LAMPS") (photometry-get data "LUMENS"))
    (apply '+ zones)))

;;; ---------------------------------------------------------------------------
;;; The zonal cavity method.

;; Zonal multipliers: the share of each downward zone's flux that reaches
;; the floor of a cavity directly, exp(-A RCR^B) for the zones 0-10 ... 80-90.
(setq *lighting-zonalA* '(0.0 0.041 0.070 0.100 0.136 0.190 0.315 0.640 2.10)
      *lighting-zonalB* '(0.0 0.98 1.05 1.12 1.16 1.25 1.25 1.25 0.80))

(defun lighting-zonalMultiplier (zone rcr)
  (if (or (= zone 0) (<= rcr 0.0))
    1.0
    (exp (- (* (nth zone *lighting-zonalA*) (expt rcr (nth zone *lighting-zonalB*)))))))

;; Of the flux in the nine zones FLUX (first zone first), what reaches the
;; cavity's far plane directly.
(defun lighting-directShare (flux rcr / zone sum)
  (setq zone 0
        sum 0.0)
  (foreach f flux
    (setq sum (+ sum (* f (lighting-zonalMultiplier zone rcr)))
          zone (1+ zone)))
  sum)

;; Form factor between the two end planes of a cavity of ratio CR,
;; (sqrt(CR^2 + 25) - CR) / 5; 1 for a cavity of no height.
(defun lighting-endFactor (cr)
  (/ (- (sqrt (+ (* cr cr) 25.0)) cr) 5.0))

;; The flux a cavity's three surfaces exchange: walls (1), top (2) and
;; bottom (3) with reflectances RHO, given the flux INITIAL first falling on
;; each. Answers the flux each surface receives in all, initial and
;; interreflected, as a list (walls top bottom).
;;   B_i = rho_i (initial_i + sum_j B_j F_ji), received_i = B_i / rho_i,
;; with F_23 = F_32 = f, F_21 = F_31 = 1 - f, F_12 = F_13 = (1 - f) / (0.4 CR)
;; and F_11 = 1 - 2 F_12 (the walls' area is 0.4 CR times the floor's).
(defun lighting-cavityFlux (cr rho initial / f f12 matrix)
  (setq f (lighting-endFactor cr))
  (if (> cr 0.0)
    (setq f12 (/ (- 1.0 f) (* 0.4 cr)))
    (setq f12 0.0))
  ;; F[j][i]: from j to i.
  (setq matrix (list (list (- 1.0 (* 2.0 f12)) f12 f12)
                     (list (- 1.0 f) 0.0 f)
                     (list (- 1.0 f) f 0.0)))
  (if (<= cr 0.0)
    ;; No walls: they take no light and give none.
    (setq matrix (list (list 0.0 0.0 0.0) (list 0.0 0.0 1.0) (list 0.0 1.0 0.0))))
  (lighting-exchange matrix rho initial))

;; Solves received_i = initial_i + sum_j rho_j received_j F_ji for the three
;; surfaces (Gaussian elimination with row pivoting).
(defun lighting-exchange (matrix rho initial / a i j rows n pivot factor x)
  ;; Row i: received_i - sum_j rho_j F_ji received_j = initial_i.
  (setq rows nil
        i 0)
  (repeat 3
    (setq j 0
          a nil)
    (repeat 3
      (setq a (cons (- (if (= i j) 1.0 0.0) (* (nth j rho) (nth i (nth j matrix)))) a)
            j (1+ j)))
    (setq rows (cons (append (reverse a) (list (float (nth i initial)))) rows)
          i (1+ i)))
  (setq rows (reverse rows))
  (lighting-solve rows))

;; Solves a small linear system given as rows (a1 .. an b).
(defun lighting-solve (rows / n k i best pivot rest solved sum)
  (setq n (length rows)
        k 0)
  (while (< k n)
    ;; Pivot: the row from k on with the largest entry in column k.
    (setq best (nth k rows))
    (foreach r (lighting-drop k rows)
      (if (> (abs (nth k r)) (abs (nth k best))) (setq best r)))
    (setq rest (vl-remove best (lighting-drop k rows))
          rows (append (lighting-take k rows) (list best) rest)
          pivot (nth k best))
    (setq rows (append (lighting-take (1+ k) rows)
                       (mapcar '(lambda (r / factor)
                                  (setq factor (/ (nth k r) pivot))
                                  (mapcar '(lambda (x y) (- x (* factor y))) r best))
                               (lighting-drop (1+ k) rows))))
    (setq k (1+ k)))
  ;; Back substitution.
  (setq k (1- n))
  (while (>= k 0)
    (setq sum (last (nth k rows))
          i 0)
    (foreach v solved
      (setq sum (- sum (* (nth (+ k 1 i) (nth k rows)) v))
            i (1+ i)))
    (setq solved (cons (/ sum (nth k (nth k rows))) solved)
          k (1- k)))
  solved)

(defun lighting-take (count items / out)
  (repeat count
    (setq out (cons (car items) out)
          items (cdr items)))
  (reverse out))
(defun lighting-drop (count items)
  (repeat count (setq items (cdr items)))
  items)

;; The effective reflectance of a cavity of ratio CR whose base reflects
;; BASE and whose walls reflect WALL: the share of diffuse light entering
;; through its opening that leaves through it again.
(defun lighting-effectiveReflectance (cr base wall / f received)
  (if (<= cr 0.0)
    base
    (progn
      (setq f (lighting-endFactor cr))
      ;; Surfaces: walls, the opening (black), the base; the light enters
      ;; from the opening.
      (setq received (lighting-cavityFlux cr (list wall 0.0 base) (list (- 1.0 f) 0.0 f)))
      ;; What the opening receives leaves the cavity, less the initial 0.
      (nth 1 received))))

;; The coefficient of utilization of DATA in a room of cavity ratio RCR with
;; effective ceiling and floor cavity reflectances RC and RF and wall
;; reflectance RW: the share of the lamp lumens that reaches the work plane,
;; directly and by interreflection. The luminaires are at the ceiling plane:
;; their upward flux falls on the ceiling, their downward flux on the work
;; plane (the direct ratio, from the zonal multipliers) and the walls.
(defun lighting-zonalCavityCU (data rcr rc rw rf / zones down up lamps direct received)
  (setq zones (lighting-zonalLumens data)
        down (lighting-take 9 zones)
        up (lighting-drop 9 zones)
        lamps (lighting-lampLumens data zones))
  (if (> lamps 0)
    (progn
      (setq direct (lighting-directShare down rcr))
      (setq received (lighting-cavityFlux rcr (list rw rc rf)
                                          (list (- (apply '+ down) direct) (apply '+ up) direct)))
      (/ (nth 2 received) lamps))))

;; The luminaire's share of lamp lumens going down and up, and its direct
;; ratio in a room of cavity ratio RCR: (down up directRatio).
(defun lighting-ratios (data rcr / zones down lamps)
  (setq zones (lighting-zonalLumens data)
        down (lighting-take 9 zones)
        lamps (lighting-lampLumens data zones))
  (list (/ (apply '+ down) lamps) (/ (apply '+ (lighting-drop 9 zones)) lamps)
        (if (> (apply '+ down) 0) (/ (lighting-directShare down rcr) (apply '+ down)) 0.0)))

;;; ---------------------------------------------------------------------------
;;; The call the module makes for a room's lighting summary, and the
;;; coefficient tables manufacturers publish.

(setq *room-elec-cuCache* nil)

;; (room-elec-calculateCU file rcr wall ceiling floor lampLumens): the
;; coefficient of utilization of the fixture type whose photometric file is
;; FILE in a room of cavity ratio RCR with these reflectances (fractions,
;; or percentages above 1), the ceiling and floor taken as effective cavity
;; reflectances. LAMPLUMENS is the type's lumens per lamp: it does not
;; change the coefficient, which is a share of the lamps' own lumens. nil
;; when the file cannot be read or is not of type C.
(defun room-elec-calculateCU (file rcr wall ceiling floor lampLumens / key found data cu)
  (setq key (list file rcr wall ceiling floor lampLumens))
  (cond
    ((setq found (assoc key *room-elec-cuCache*)) (cdr found))
    ((and (setq data (lighting-photometry file))
          (= (photometry-get data "PHOTOMETRIC-TYPE") 1)
          (setq cu (lighting-zonalCavityCU data (max 0.0 (float rcr)) (lighting-fraction ceiling)
                                           (lighting-fraction wall) (lighting-fraction floor))))
     (setq *room-elec-cuCache* (cons (cons key cu) *room-elec-cuCache*))
     cu)))

(defun lighting-fraction (value)
  (setq value (float value))
  (if (> value 1.0) (/ value 100.0) value))

(setq *room-elec-cuCeilings* '(80 70 50 30 10 0)
      *room-elec-cuWalls* '(70 50 30 10))

;; The coefficient table of FILE: one row per room cavity ratio 0 to 10,
;; each (rcr cu ...) with the coefficients in percent for every ceiling
;; 80 70 50 30 10 0 and, under each, every wall 70 50 30 10; floor cavity
;; 20 %. nil when the file cannot be used.
(defun room-elec-cuTable (file / rcr row rows ok cu)
  (setq rcr 0
        ok T)
  (while (and ok (<= rcr 10))
    (setq row nil)
    (foreach c *room-elec-cuCeilings*
      (foreach w *room-elec-cuWalls*
        (if (setq cu (room-elec-calculateCU file rcr w c 20 0.0))
          (setq row (cons (fix (+ 0.5 (* 100.0 cu))) row))
          (setq ok nil))))
    (setq rows (cons (cons rcr (reverse row)) rows)
          rcr (1+ rcr)))
  (if ok (reverse rows)))

(defun lighting-pad (text width)
  (while (< (strlen text) width) (setq text (strcat " " text)))
  text)

;; Prints the coefficient table of FILE in the published layout; answers
;; the rows, or nil when the file cannot be used.
(defun room-elec-printCUTable (file / rows line n)
  (if (setq rows (room-elec-cuTable file))
    (progn
      (princ (strcat "\nCoefficients of utilization: " file "\nFloor cavity reflectance 20%\n"))
      (setq line "Ceiling  ")
      (foreach c *room-elec-cuCeilings*
        (setq line (strcat line (lighting-pad (itoa c) 5) "            ")))
      (princ (strcat line "\n"))
      (setq line "Wall     ")
      (foreach c *room-elec-cuCeilings*
        (foreach w *room-elec-cuWalls* (setq line (strcat line (lighting-pad (itoa w) 4))))
        (setq line (strcat line " ")))
      (princ (strcat line "\n"))
      (foreach row rows
        (setq line (strcat "RCR " (lighting-pad (itoa (car row)) 2) "   ")
              n 0)
        (foreach v (cdr row)
          (setq line (strcat line (lighting-pad (itoa v) 4))
                n (1+ n))
          (if (= (rem n 4) 0) (setq line (strcat line " "))))
        (princ (strcat line "\n")))
      rows)
    (princ (strcat "\nNo coefficients for " file "."))))

(defun c:CUTABLE (/ file)
  (setq file (getstring T "\nPhotometric file: "))
  (room-elec-printCUTable file)
  (princ))

(princ)
