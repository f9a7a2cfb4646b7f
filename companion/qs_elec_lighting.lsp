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

(defun lighting-findFile (name / dir found)
  (cond
    ((or (null name) (= name "")) nil)
    ((findfile name))
    ((and (getvar "DWGPREFIX") (setq found (findfile (strcat (getvar "DWGPREFIX") name)))) found)
    ((and (setq dir (getenv "QS_PHOTOMETRY_DIR")) (setq found (findfile (strcat dir "/" name)))) found)))

;; The photometric data of the named file, or nil.
(defun lighting-photometry (name / path data)
  (cond
    ((setq data (assoc name *lighting-files*)) (cdr data))
    ((and (setq path (lighting-findFile name)) (setq data (photometry-readIES path)))
     ;; The zonal lumens go with the data: a coefficient table asks for them
     ;; hundreds of times.
     (setq data (cons (cons "ZONES" (lighting-zonalLumens data)) data))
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

;; The lumens of the 18 zones, nadir first, with the file's multiplier;
;; those stored with the data when it was read once for the session.
(defun lighting-zonalLumens (data)
  (cond ((photometry-get data "ZONES"))
        ((lighting-computeZones data))))

(defun lighting-computeZones (data / zone out)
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

;;; ---------------------------------------------------------------------------
;;; The whole-room calculation: direct light fixture by fixture through the
;;; module, and the light the room's surfaces reflect, as patches gathered by
;;; the module.
;;;
;;; A room for the calculation is an association list:
;;;   "OUTLINE"  the outline, 2-D points in drawing units
;;;   "CEILING"  ceiling height, inches above the floor
;;;   "WORKPLANE" work-plane height, inches
;;;   "REFLECTANCES" (ceiling wall floor) as fractions
;;;   "UNITS"    inches per drawing unit
;;; A fixture is a list (position rotation data factor [tilt [roll]]):
;;; position x, y in drawing units, z inches; rotation radians; the
;;; photometric data; the factor that scales the file's candela values to
;;; the fixture's lamps and light losses; tilt and roll in degrees (from a
;;; fixture row's TILT and ROLL), 0 when left out. The reflected light takes
;;; every fixture as aimed straight down.

;; The points of a grid of SPACING (drawing units) centred in the outline's
;; extent, equal margins on opposite sides, at HEIGHT; only those inside.
(defun lighting-grid (outline spacing height / xs ys minX minY maxX maxY nx ny x0 y0 i j x y points)
  (setq xs (mapcar 'car outline) ys (mapcar 'cadr outline)
        minX (apply 'min xs) maxX (apply 'max xs) minY (apply 'min ys) maxY (apply 'max ys)
        nx (max 1 (fix (/ (- maxX minX) spacing)))
        ny (max 1 (fix (/ (- maxY minY) spacing)))
        x0 (+ minX (/ (- (- maxX minX) (* (1- nx) spacing)) 2.0))
        y0 (+ minY (/ (- (- maxY minY) (* (1- ny) spacing)) 2.0))
        j 0)
  (repeat ny
    (setq i 0
          y (+ y0 (* j spacing)))
    (repeat nx
      (setq x (+ x0 (* i spacing)))
      (if (photometry-insideOutline (list x y) outline)
        (setq points (cons (list x y (float height)) points)))
      (setq i (1+ i)))
    (setq j (1+ j)))
  (reverse points))

;; Twice the signed area of an outline: positive when counter-clockwise.
(defun lighting-signedArea (outline / previous sum)
  (setq previous (last outline)
        sum 0.0)
  (foreach p outline
    (setq sum (+ sum (- (* (car previous) (cadr p)) (* (car p) (cadr previous))))
          previous p))
  sum)

(defun lighting-perimeter (outline / previous total)
  (setq previous (last outline)
        total 0.0)
  (foreach p outline
    (setq total (+ total (distance (list (car previous) (cadr previous)) (list (car p) (cadr p))))
          previous p))
  total)

;; The wall patches of an outline: each edge cut into pieces no wider than
;; SIZE, each piece into bands no taller than SIZE from BOTTOM to TOP
;; (inches); a patch is (position front back direction) with its front, the
;; room's side, at INTENSITY and its back dark.
(defun lighting-wallPatches (outline size bottom top intensity inches / ccw previous dx dy len n m i k direction out)
  (setq ccw (> (lighting-signedArea outline) 0.0)
        previous (last outline)
        m (max 1 (fix (+ 0.999999 (/ (- top bottom) (* size inches))))))
  (foreach p outline
    (setq dx (- (car p) (car previous))
          dy (- (cadr p) (cadr previous))
          len (sqrt (+ (* dx dx) (* dy dy))))
    (if (> len 0.0)
      (progn
        ;; Front is where n.x (patch.y - P.y) - n.y (patch.x - P.x) > 0:
        ;; the left of the edge direction reversed, the room's side when the
        ;; outline runs counter-clockwise.
        (setq direction (if ccw (list (- (/ dx len)) (- (/ dy len))) (list (/ dx len) (/ dy len)))
              n (max 1 (fix (+ 0.999999 (/ len size))))
              i 0)
        (repeat n
          (setq k 0)
          (repeat m
            (setq out (cons (list (list (+ (car previous) (* dx (/ (+ i 0.5) n)))
                                        (+ (cadr previous) (* dy (/ (+ i 0.5) n)))
                                        (+ bottom (* (- top bottom) (/ (+ k 0.5) m))))
                                  (float intensity) 0.0 direction)
                            out)
                  k (1+ k)))
          (setq i (1+ i)))))
    (setq previous p))
  (reverse out))

;; The ceiling patches: a grid of SIZE over the outline at HEIGHT, lighting
;; both ways alike (a point below is on neither side).
(defun lighting-ceilingPatches (outline size height intensity)
  (mapcar '(lambda (p) (list p (float intensity) (float intensity) '(1.0 0.0)))
          (lighting-grid outline size height)))

;; The values of a reflection result at POINTS, 0 for points it left out.
(defun lighting-valuesAt (points result / out)
  (foreach p points
    (if (and result (equal (car (car result)) p 1e-9))
      (setq out (cons (cdr (car result)) out)
            result (cdr result))
      (setq out (cons 0.0 out))))
  (reverse out))

(defun lighting-mean (values) (if values (/ (apply '+ values) (length values)) 0.0))

;; The lumens each of the room's surfaces receives in all, directly and by
;; interreflection: (walls ceiling workplane).
;; Each fixture's downward light falls on the work plane (its direct ratio
;; for the cavity below it) and the walls; its upward light on the ceiling
;; (its direct ratio for the cavity above it) and the walls. The floor
;; cavity below the work plane counts with its effective reflectance.
(defun lighting-surfaceFlux (room fixtures / inches outline area rcr hc wp rho fcr rfc zones down up dr ur
                              initial)
  (setq inches (cdr (assoc "UNITS" room))
        outline (cdr (assoc "OUTLINE" room))
        hc (cdr (assoc "CEILING" room))
        wp (cdr (assoc "WORKPLANE" room))
        rho (cdr (assoc "REFLECTANCES" room))
        area (* 0.5 (abs (lighting-signedArea outline)) inches inches)
        rcr (/ (* 2.5 (- hc wp) (lighting-perimeter outline) inches) area)
        fcr (/ (* rcr wp) (- hc wp))
        rfc (lighting-effectiveReflectance fcr (nth 2 rho) (nth 1 rho))
        initial (list 0.0 0.0 0.0))
  (foreach fx fixtures
    (setq zones (mapcar '(lambda (z) (* z (nth 3 fx))) (lighting-zonalLumens (nth 2 fx)))
          down (lighting-take 9 zones)
          up (reverse (lighting-drop 9 zones))
          dr (lighting-directShare down (* rcr (/ (max 0.0 (- (caddr (car fx)) wp)) (- hc wp))))
          ur (lighting-directShare up (* rcr (/ (max 0.0 (- hc (caddr (car fx)))) (- hc wp))))
          initial (mapcar '+ initial
                          (list (+ (- (apply '+ down) dr) (- (apply '+ up) ur)) ur dr))))
  (lighting-cavityFlux rcr (list (nth 1 rho) (nth 0 rho) rfc) initial))

;; The exitances of the room's reflecting surfaces, lumens per square foot:
;; (walls ceiling). Each surface re-emits what the flux transfer gives it,
;; evenly over its area.
(defun lighting-exitances (room fixtures / inches outline hc wp rho flux perimeter area)
  (setq inches (cdr (assoc "UNITS" room))
        outline (cdr (assoc "OUTLINE" room))
        hc (float (cdr (assoc "CEILING" room)))
        wp (float (cdr (assoc "WORKPLANE" room)))
        rho (cdr (assoc "REFLECTANCES" room))
        flux (lighting-surfaceFlux room fixtures)
        perimeter (* (lighting-perimeter outline) inches)
        area (* 0.5 (abs (lighting-signedArea outline)) inches inches))
  (list (/ (* (nth 1 rho) (nth 0 flux)) (/ (* perimeter (- hc wp)) 144.0))
        (/ (* (nth 0 rho) (nth 1 flux)) (/ area 144.0))))

;; The form factor from a small horizontal surface at P facing up to the
;; polygon POLYGON (3-D points, not below P, seen whole from P): the share
;; of the light a diffuse surface of that outline sends P per unit of its
;; exitance. Lambert's contour integral: the sum over the edges of the
;; angle each subtends at P times the vertical component of the unit normal
;; of the plane through P and the edge, over 2 pi.
(defun lighting-formFactor (p polygon / previous a b cx cy cz s sum)
  (setq previous (last polygon)
        sum 0.0)
  (foreach v polygon
    (setq a (mapcar '- previous p)
          b (mapcar '- v p)
          cx (- (* (cadr a) (caddr b)) (* (caddr a) (cadr b)))
          cy (- (* (caddr a) (car b)) (* (car a) (caddr b)))
          cz (- (* (car a) (cadr b)) (* (cadr a) (car b)))
          s (sqrt (+ (* cx cx) (* cy cy) (* cz cz))))
    (if (> s 1e-12)
      (setq sum (+ sum (* (atan s (+ (* (car a) (car b)) (* (cadr a) (cadr b)) (* (caddr a) (caddr b))))
                          (/ cz s)))))
    (setq previous v))
  (/ (abs sum) (* 2.0 pi)))

;; The reflecting surfaces of the room seen from the work plane, in inches:
;; each wall above the work plane as (polygon nx ny), its inward normal
;; (nx ny), and the ceiling as (polygon). Walls below the work plane lie
;; under a point's horizon and send it nothing directly.
(defun lighting-surfaces (room / inches outline hc wp ccw previous dx dy len walls)
  (setq inches (cdr (assoc "UNITS" room))
        outline (cdr (assoc "OUTLINE" room))
        hc (float (cdr (assoc "CEILING" room)))
        wp (float (cdr (assoc "WORKPLANE" room)))
        ccw (> (lighting-signedArea outline) 0.0)
        previous (last outline))
  (foreach p outline
    (setq dx (- (car p) (car previous))
          dy (- (cadr p) (cadr previous))
          len (sqrt (+ (* dx dx) (* dy dy))))
    (if (> len 0.0)
      (setq walls (cons (list (list (list (* inches (car previous)) (* inches (cadr previous)) wp)
                                    (list (* inches (car p)) (* inches (cadr p)) wp)
                                    (list (* inches (car p)) (* inches (cadr p)) hc)
                                    (list (* inches (car previous)) (* inches (cadr previous)) hc))
                              (if ccw (- (/ dy len)) (/ dy len))
                              (if ccw (/ dx len) (- (/ dx len))))
                        walls)))
    (setq previous p))
  (list (reverse walls)
        (mapcar '(lambda (q) (list (* inches (car q)) (* inches (cadr q)) hc)) outline)))

;; Whether an outline is convex: every corner turns the same way.
(defun lighting-convexp (outline / a b turn sign ok)
  (setq a (cadr (reverse outline))
        b (last outline)
        ok T)
  (foreach c outline
    (setq turn (- (* (- (car b) (car a)) (- (cadr c) (cadr b))) (* (- (cadr b) (cadr a)) (- (car c) (car b)))))
    (cond ((< (abs turn) 1e-12))
          ((null sign) (setq sign (if (> turn 0.0) 1 -1)))
          ((< (* sign turn) 0.0) (setq ok nil)))
    (setq a b
          b c))
  ok)

;; Where a ray from the 2-D point P at ANGLE (radians) first meets the
;; outline: (point edge), edge counting the outline's edges from the one
;; that ends at its first point; nil when it meets none.
(defun lighting-rayHit (p angle outline / dx dy previous i ex ey denom t0 s0 best edge)
  (setq dx (cos angle)
        dy (sin angle)
        previous (last outline)
        i 0)
  (foreach v outline
    (setq ex (- (car v) (car previous))
          ey (- (cadr v) (cadr previous))
          denom (- (* dx ey) (* dy ex)))
    (if (> (abs denom) 1e-15)
      (progn
        (setq t0 (/ (- (* (- (car previous) (car p)) ey) (* (- (cadr previous) (cadr p)) ex)) denom)
              s0 (/ (- (* (- (car previous) (car p)) dy) (* (- (cadr previous) (cadr p)) dx)) denom))
        (if (and (> t0 1e-9) (>= s0 -1e-12) (<= s0 (+ 1.0 1e-12)) (or (null best) (< t0 best)))
          (setq best t0
                edge i))))
    (setq previous v
          i (1+ i)))
  (if best (list (list (+ (car p) (* best dx)) (+ (cadr p) (* best dy))) edge)))

;; What of the outline the 2-D point P inside it sees: the points where rays
;; toward every corner, and just either side of it, first meet the outline,
;; in order of angle, each with its edge. Walls run from floor to ceiling,
;; so what hides a wall in plan hides it at every height.
(defun lighting-visible (p outline / angles a hits hit)
  (foreach v outline
    (setq a (atan (- (cadr v) (cadr p)) (- (car v) (car p)))
          angles (append (list (- a 1e-7) a (+ a 1e-7)) angles)))
  (foreach a (vl-sort angles '<)
    (if (setq hit (lighting-rayHit p a outline))
      (setq hits (cons hit hits))))
  (reverse hits))

;; The form factors from the point AT (inches; X, Y in drawing units in P)
;; of a room that is not convex: (walls ceiling), the walls counting only
;; what the point sees of them and the ceiling what lies over the part of
;; the floor it sees.
(defun lighting-hiddenFactors (p at outline inches hc wp / hits previous walls ceiling)
  (setq hits (lighting-visible p outline)
        previous (last hits)
        walls 0.0)
  (foreach h hits
    (if (= (cadr h) (cadr previous))
      (setq walls (+ walls (lighting-formFactor at (list (list (* inches (car (car previous))) (* inches (cadr (car previous))) wp)
                                                         (list (* inches (car (car h))) (* inches (cadr (car h))) wp)
                                                         (list (* inches (car (car h))) (* inches (cadr (car h))) hc)
                                                         (list (* inches (car (car previous))) (* inches (cadr (car previous))) hc))))))
    (setq ceiling (cons (list (* inches (car (car h))) (* inches (cadr (car h))) hc) ceiling)
          previous h))
  (list walls (lighting-formFactor at (reverse ceiling))))

;; The reflected illuminance (foot-candles) at each of POINTS: every
;; surface's exitance times its form factor from the point. A wall counts
;; only for points on the room's side of it; in a room that is not convex,
;; only for what the point sees of it. Progress goes to the counter.
(defun lighting-reflected (room fixtures points / inches exitance surfaces wallM ceilingM at e corner done total
                           percent out outline convex hc wp factors)
  (setq inches (cdr (assoc "UNITS" room))
        outline (cdr (assoc "OUTLINE" room))
        convex (lighting-convexp outline)
        hc (float (cdr (assoc "CEILING" room)))
        wp (float (cdr (assoc "WORKPLANE" room)))
        exitance (lighting-exitances room fixtures)
        wallM (car exitance)
        ceilingM (cadr exitance)
        surfaces (lighting-surfaces room)
        total (length points)
        done 0
        percent 0)
  ;; Counted in percent, so the count ends at 100 whatever the number of
  ;; points.
  (qs_dwm-count-init "Calculating reflections" T 100)
  (foreach p points
    (setq at (list (* inches (car p)) (* inches (cadr p)) (float (caddr p))))
    (if convex
      (progn
        (setq e (* ceilingM (lighting-formFactor at (cadr surfaces))))
        (foreach w (car surfaces)
          (setq corner (car (car w)))
          (if (> (+ (* (cadr w) (- (car at) (car corner))) (* (caddr w) (- (cadr at) (cadr corner)))) 0.0)
            (setq e (+ e (* wallM (lighting-formFactor at (car w))))))))
      (setq factors (lighting-hiddenFactors p at outline inches hc wp)
            e (+ (* wallM (car factors)) (* ceilingM (cadr factors)))))
    (setq out (cons e out)
          done (1+ done))
    (if (/= percent (/ (* done 100) total))
      (qs_dwm-count (setq percent (/ (* done 100) total)))))
  (qs_dwm-count 100)
  (reverse out))

;; The reflecting patches of the room for the module's gather
;; (qs_elec-doReflectionCalcs), with their intensities: the walls above the
;; work plane and the ceiling, cut into patches of SIZE, at the exitances
;; above. A patch of area a is a diffuse emitter, (M a / pi) cos(phi) toward
;; a direction phi off its normal; the gather's point-source law takes one
;; intensity per side, so a patch sends every way what it sends toward the
;; middle of POINTS. Right for points far from the patch in that
;; direction, too bright for points close under a wall.
(defun lighting-patches (room fixtures size points / i inches outline hc wp exitance cx cy walls ceiling wallM
                         ceilingM perimeter area wallA ceilingA out)
  (setq inches (cdr (assoc "UNITS" room))
        outline (cdr (assoc "OUTLINE" room))
        hc (float (cdr (assoc "CEILING" room)))
        wp (float (cdr (assoc "WORKPLANE" room)))
        exitance (lighting-exitances room fixtures)
        perimeter (* (lighting-perimeter outline) inches)
        area (* 0.5 (abs (lighting-signedArea outline)) inches inches)
        wallM (car exitance)
        ceilingM (cadr exitance)
        cx (lighting-mean (mapcar 'car points))
        cy (lighting-mean (mapcar 'cadr points))
        walls (lighting-wallPatches outline size wp hc 1.0 inches)
        ceiling (lighting-ceilingPatches outline size hc 1.0)
        ;; Patch areas, square feet.
        wallA (/ (/ (* perimeter (- hc wp)) 144.0) (max 1 (length walls)))
        ceilingA (/ (/ area 144.0) (max 1 (length ceiling))))
  (foreach p walls
    (setq out (cons (list (car p) (lighting-towardCentre (car p) (nth 3 p) cx cy wp inches (/ (* wallM wallA) pi)) 0.0
                          (nth 3 p))
                    out)))
  (foreach p ceiling
    (setq i (* (/ (* ceilingM ceilingA) pi)
               (/ (- hc wp) (lighting-distance (car p) (list cx cy wp) inches))))
    (setq out (cons (list (car p) i i (nth 3 p)) out)))
  (reverse out))

(defun lighting-distance (a b inches / dx dy dz)
  (setq dx (* inches (- (car a) (car b)))
        dy (* inches (- (cadr a) (cadr b)))
        dz (- (caddr a) (caddr b)))
  (sqrt (+ (* dx dx) (* dy dy) (* dz dz))))

;; A wall patch's intensity toward the point (cx cy wp): PEAK cos(phi), phi
;; off the normal into the room; the direction n runs along the wall with
;; the room on its front side, so the normal is n turned a quarter back.
(defun lighting-towardCentre (at n cx cy wp inches peak / nx ny along)
  (setq nx (cadr n)
        ny (- (car n))
        along (* inches (+ (* nx (- cx (car at))) (* ny (- cy (cadr at))))))
  (* peak (max 0.0 (/ along (lighting-distance at (list cx cy wp) inches)))))

;; The room's illuminance in foot-candles: ((point direct reflected) ...)
;; over the centred grid of SPACING at the work plane. REFLECT nil leaves
;; reflected light out. nil when the module refuses a call (the reason in
;; (photometry-lastError)).
(defun lighting-calculate (room fixtures spacing reflect / outline hc wp points direct reflected)
  (setq *photometry-lastError* nil
        outline (cdr (assoc "OUTLINE" room))
        hc (float (cdr (assoc "CEILING" room)))
        wp (float (cdr (assoc "WORKPLANE" room)))
        points (lighting-grid outline spacing wp)
        direct (photometry-sumFixtures fixtures points 'lighting-fixtureIlluminance 'lighting-fixtureLuminaire))
  (setq reflected (mapcar '(lambda (p) 0.0) points))
  (if (and reflect fixtures points (not *photometry-lastError*) (> hc wp))
    (setq reflected (lighting-reflected room fixtures points)))
  (if (not *photometry-lastError*)
    (mapcar 'list points direct reflected)))

;; The direct illuminance of a fixture (position rotation data factor
;; [tilt [roll]]) at the points, through the module, aimed by its tilt and
;; roll (degrees); the file's lamp tilt factor applies for its tilt.
(defun lighting-fixtureIlluminance (fx points / data tilt roll)
  (setq data (nth 2 fx)
        tilt (float (cond ((nth 4 fx)) (0.0)))
        roll (float (cond ((nth 5 fx)) (0.0))))
  (qs_elec-doPointbyPointCalcs
    "ROOM" "" (car fx) (float (cadr fx)) tilt roll
    (* (nth 3 fx) (photometry-tiltFactor data tilt)) 1.0 0.0 0.0 0.0 0.0 "" nil nil points
    (photometry-get data "PHOTOMETRIC-TYPE") (photometry-get data "MULTIPLIER")
    (photometry-get data "VERTICAL-COUNT") (photometry-get data "HORIZONTAL-COUNT")
    (photometry-get data "VERTICAL") (photometry-get data "HORIZONTAL")
    (apply 'append (photometry-get data "CANDELA"))))

;; The same fixture as a luminaire of the room call.
(defun lighting-fixtureLuminaire (fx / data tilt)
  (setq data (nth 2 fx)
        tilt (float (cond ((nth 4 fx)) (0.0))))
  (photometry-roomLuminaire (car fx) (cadr fx) tilt (cond ((nth 5 fx)) (0.0))
                            (* (nth 3 fx) (photometry-tiltFactor data tilt)) data))

;; The statistics of totals in foot-candles, in UNIT ("fc" or "lux").
(defun lighting-statistics (rows target unit / totals k average minimum maximum)
  (setq k (if (= unit "lux") 10.7639 1.0)
        totals (mapcar '(lambda (r) (* k (+ (cadr r) (caddr r)))) rows)
        average (lighting-mean totals)
        minimum (if totals (apply 'min totals) 0.0)
        maximum (if totals (apply 'max totals) 0.0))
  (list (cons "UNIT" unit)
        (cons "POINTS" (length rows))
        (cons "AVERAGE" average)
        (cons "MAXIMUM" maximum)
        (cons "MINIMUM" minimum)
        (cons "AVG/MIN" (if (> minimum 0.0) (/ average minimum)))
        (cons "MAX/MIN" (if (> minimum 0.0) (/ maximum minimum)))
        (cons "DIRECT AVERAGE" (* k (lighting-mean (mapcar 'cadr rows))))
        (cons "REFLECTED AVERAGE" (* k (lighting-mean (mapcar 'caddr rows))))
        (cons "TARGET" (if target (* k target)))))

;;; The room from the project database.

(defun lighting-option (db key)
  (cdr (assoc "sText" (car (projectdb-select db "select sText from tblGlobal where sKey = ?" (list key))))))

(defun lighting-value (row key otherwise / v)
  (if (setq v (cdr (assoc key row))) v otherwise))

(defun lighting-inchesPerUnit (option)
  (cond ((= option "FOOT") 12.0) ((= option "MILLIMETER") (/ 1.0 25.4)) ((= option "CENTIMETER") (/ 1.0 2.54))
        ((= option "METER") (/ 1.0 0.0254)) (T 1.0)))

;; The lamp lumens of a fixture type row: every lamp set with lamps.
(defun lighting-typeLumens (type / total set)
  (setq total 0.0)
  (foreach set '(("NO_LAMP1" "LUM_LAMP1" "LMP_DEPR1") ("NO_LAMP2" "LUM_LAMP2" "LMP_DEPR2")
                 ("NO_LAMP3" "LUM_LAMP3" "LMP_DEPR3"))
    (if (and (cdr (assoc (car set) type)) (cdr (assoc (cadr set) type)) (cdr (assoc (caddr set) type))
             (> (cdr (assoc (car set) type)) 0))
      (setq total (+ total (* (cdr (assoc (car set) type)) (cdr (assoc (cadr set) type))
                              (cdr (assoc (caddr set) type)))))))
  total)

;; Everything the calculation needs about room entity ROOM:
;; (room fixtures target unit missing), missing counting the fixtures whose
;; photometric file could not be read.
(defun lighting-roomFromProject (entity / index)
  (setq index (cdr (assoc 90 (entget entity))))
  (room-withDatabase
    (function
      (lambda (db / row type floor units hc wp rho dirt rows fixtures data missing fileLumens)
        (setq row (car (projectdb-select db "select * from tblRoomL where ixRoomL = ?" (list index)))
              type (car (projectdb-select db "select * from tblRoomS where ixRoomS = ?"
                                          (list (lighting-value row "ixRoomS" -1))))
              floor (car (projectdb-select db "select * from tblFloor where ixFloor = ?"
                                           (list (lighting-value row "ixFloor" -1))))
              units (lighting-inchesPerUnit (lighting-option db "PHOTO_BASEUNIT"))
              hc (lighting-value row "dCeilingHeight" (lighting-value floor "dCeilingHeight" 108.0))
              wp (lighting-value row "dWorkspaceHeight" 30.0)
              rho (mapcar '(lambda (k) (lighting-fraction (lighting-value row k (lighting-value type k 0.0))))
                          '("dCeilingReflection" "dWallReflection" "dFloorReflection"))
              dirt (lighting-value row "dDirtDepreciation" (lighting-value type "dDirtDepreciation" 1.0))
              missing 0)
        (setq rows (projectdb-select db (strcat "select l.dX, l.dY, l.dZ, l.dRotation, l.TILT, l.ROLL, s.* from tblLtgL l join tblLtgS s"
                                                " on l.ixLtgS = s.ixLtgS where l.bDeleted = 0 and l.ixRoomL = ?")
                                     (list index)))
        (foreach r rows
          (if (setq data (lighting-photometry (cdr (assoc "IES_FILE" r))))
            (progn
              (setq fileLumens (lighting-lampLumens data (lighting-zonalLumens data)))
              (setq fixtures
                     (cons (list (list (lighting-value r "dX" 0.0) (lighting-value r "dY" 0.0)
                                       (float (if (> (lighting-value r "dZ" 0.0) 0.0) (cdr (assoc "dZ" r)) hc)))
                                 (lighting-value r "dRotation" 0.0) data
                                 (/ (* (lighting-typeLumens r) (lighting-value r "dScaleFactor" 1.0) dirt)
                                    fileLumens)
                                 (lighting-value r "TILT" 0.0) (lighting-value r "ROLL" 0.0))
                           fixtures)))
            (setq missing (1+ missing))))
        (list (list (cons "OUTLINE" (qs_elec-room-getPoints entity))
                    (cons "CEILING" (float hc)) (cons "WORKPLANE" (float wp))
                    (cons "REFLECTANCES" rho) (cons "UNITS" units))
              (reverse fixtures)
              (lighting-value row "dFootCandles" (lighting-value type "dFootCandles" nil))
              (if (= (lighting-option db "PHOTO_ILLUMINATION_UNIT") "FOOT-CANDLE") "fc" "lux")
              missing)))))

;; (room-elec-lightRoom room spacing): the illuminance of the room entity
;; ROOM from the fixtures the project places in it, direct plus reflected
;; unless the project option REFLECTION is "No reflection", on a grid of
;; SPACING drawing units centred in the room at its work plane. The
;; statistics (in the unit the project option PHOTO_ILLUMINATION_UNIT
;; names) followed by ("ROWS" (point direct reflected) ...) in foot-candles
;; and ("MISSING" . fixtures without a readable photometric file); nil when
;; the room has no row or no grid point falls inside it.
(defun room-elec-lightRoom (room spacing / project rows reflect)
  (if (and (setq project (lighting-roomFromProject room))
           (car project) (cdr (assoc "OUTLINE" (car project))))
    (progn
      (setq reflect (/= (room-withDatabase (function (lambda (db) (lighting-option db "REFLECTION"))))
                        "No reflection")
            rows (lighting-calculate (car project) (cadr project) (float spacing) reflect))
      (if rows
        (append (lighting-statistics rows (nth 2 project) (nth 3 project))
                (list (cons "REFLECTIONS" reflect) (cons "ROWS" rows) (cons "MISSING" (nth 4 project))))))))

(defun lighting-format (v) (if v (rtos v 2 1) "-"))

;; Draws the totals (direct + reflected) of a room-elec-lightRoom result on
;; the plan: values, isolines and the statistics table, named after the
;; room's number so a later run replaces them. What photometry-drawResults
;; answers.
(defun room-elec-drawTotals (room result / number factor)
  (setq number (room-withDatabase
                 (function (lambda (db)
                             (cdr (assoc "sNumber" (car (projectdb-select db "select sNumber from tblRoomL where ixRoomL = ?"
                                                                          (list (cdr (assoc 90 (entget room)))))))))))
        factor (if (= (cdr (assoc "UNIT" result)) "lux") 10.7639 1.0))
  (photometry-drawResults
    (list (cons "POINTS" (mapcar '(lambda (row) (cons (car row) (+ (cadr row) (caddr row)))) (cdr (assoc "ROWS" result)))))
    (cond (number) ("room")) nil 1
    (if (cdr (assoc "TARGET" result)) (/ (cdr (assoc "TARGET" result)) factor))))

;; ROOMLIGHTING: the user's command. Pick a room; the grid spacing in
;; drawing units.
(defun c:ROOMLIGHTING (/ picked spacing result unit)
  (if (and (setq picked (entsel "\nSelect a room: "))
           (= (cdr (assoc 0 (entget (car picked)))) "QS_ELECROOM"))
    (progn
      (setq spacing (getdist "\nGrid spacing <24>: "))
      (if (not spacing) (setq spacing 24.0))
      (if (setq result (room-elec-lightRoom (car picked) spacing))
        (progn
          (setq unit (cdr (assoc "UNIT" result)))
          (princ (strcat "\nAverage " (lighting-format (cdr (assoc "AVERAGE" result))) " " unit
                         " (direct " (lighting-format (cdr (assoc "DIRECT AVERAGE" result)))
                         ", reflected " (lighting-format (cdr (assoc "REFLECTED AVERAGE" result))) ")"
                         ", maximum " (lighting-format (cdr (assoc "MAXIMUM" result)))
                         ", minimum " (lighting-format (cdr (assoc "MINIMUM" result)))
                         ", avg/min " (lighting-format (cdr (assoc "AVG/MIN" result)))
                         ", max/min " (lighting-format (cdr (assoc "MAX/MIN" result)))
                         ", target " (lighting-format (cdr (assoc "TARGET" result))) " " unit
                         " over " (itoa (cdr (assoc "POINTS" result))) " points."))
          (room-elec-drawTotals (car picked) result))
        (princ "\nThe room cannot be calculated.")))
    (princ "\nThat is not a room."))
  (princ))


(princ)
