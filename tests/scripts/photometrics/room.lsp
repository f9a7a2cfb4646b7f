;;; Lighting through the module: the project's analytic photometric files
;;; (QS_PHOTOMETRY_DIR) read by the companion layer, handed to
;;; qs_elec-doPointbyPointCalcs fixture by fixture, and summed over the grid
;;; of a room. The project's unit option is INCH, as new projects start.

(setq dir (getenv "QS_PHOTOMETRY_DIR"))
(setq iso (photometry-readIES (strcat dir "/isotropic.ies"))
      lambert (photometry-readIES (strcat dir "/lambertian.ies"))
      full (photometry-readIES (strcat dir "/asymmetric_full.ies"))
      beam (photometry-readIES (strcat dir "/narrow_beam.ies")))

(defun near (a b tolerance) (<= (abs (- a b)) (* tolerance (abs b))))

;; I0 cos^n(theta) / h'^2, h' in feet, for a luminaire at LIGHT and a point.
(defun analytic (i0 n light pt / h c)
  (setq h (- (caddr light) (caddr pt))
        c (/ (abs h) (distance light pt)))
  (/ (* i0 (expt c n)) (* (/ h 12.0) (/ h 12.0))))

(setq points '((0.0 0.0 30.0) (60.0 0.0 30.0) (100.0 -70.0 30.0) (-200.0 150.0 30.0) (35.0 20.0 -40.0)))

(setq result (photometry-fixtureIlluminance (list '(0.0 0.0 120.0) 0.0 iso) points))
(check "one pair per point, in order" points (mapcar 'car result))
(check "isotropic: I0 cos^3 / h^2" T
       (vl-every '(lambda (p) (near (cdr p) (analytic 1000.0 3 '(0.0 0.0 120.0) (car p)) 1e-9)) result))

;; The Lambertian file is sampled every degree: linear interpolation of the
;; cosine is good to 4e-5.
(setq result (photometry-fixtureIlluminance (list '(10.0 -5.0 120.0) 0.7 lambert) points))
(check "Lambertian: I0 cos^4 / h^2" T
       (vl-every '(lambda (p) (near (cdr p) (analytic 1000.0 4 '(10.0 -5.0 120.0) (car p)) 5e-5)) result))

;; Turned a quarter, the asymmetric luminaire puts at (0, 60) what it put at
;; (60, 0), and at (-60, 0) what it put at (0, 60).
(defun at (fixture pt) (cdr (car (photometry-fixtureIlluminance fixture (list pt)))))
(setq still (list '(0.0 0.0 120.0) 0.0 full)
      turned (list '(0.0 0.0 120.0) (/ pi 2) full))
(check "a quarter turn turns the pattern" '(T T)
       (list (near (at turned '(0.0 60.0 0.0)) (at still '(60.0 0.0 0.0)) 1e-8)
             (near (at turned '(-60.0 0.0 0.0)) (at still '(0.0 60.0 0.0)) 1e-8)))
(check "the pattern is not round" nil (near (at still '(0.0 60.0 0.0)) (at still '(60.0 0.0 0.0)) 1e-3))

;; Tilted 30 degrees, the narrow beam's axis meets the floor h tan 30 along
;; the luminaire's x axis.
(setq reach (* 120.0 (/ (sin (/ pi 6)) (cos (/ pi 6)))))
(check "the tilted beam lands where its axis meets the floor" T
       (near (at (list '(0.0 0.0 120.0) 0.0 beam 30.0) (list reach 0.0 0.0))
             (analytic 20000.0 3 '(0.0 0.0 120.0) (list reach 0.0 0.0)) 1e-6))

;;; A room: an L-shaped outline 20 ft across, a 2 ft grid at desk height.
(setq outline '((0.0 0.0) (240.0 0.0) (240.0 120.0) (120.0 120.0) (120.0 240.0) (0.0 240.0)))
(setq grid (photometry-roomGrid outline 24.0 30.0))
(check "grid points inside the outline" 75 (length grid))
(check "none in the notch" nil (vl-some '(lambda (p) (and (> (car p) 120.0) (> (cadr p) 120.0))) grid))
(check "first point half a spacing in" '(12.0 12.0 30.0) (car grid))
(check "inside" '(T T nil nil)
       (mapcar '(lambda (p) (photometry-insideOutline p outline)) '((10.0 10.0) (100.0 200.0) (200.0 200.0) (-1.0 5.0))))

(setq a '(60.0 60.0 108.0)
      b '(60.0 180.0 108.0))
(setq room (photometry-calculateRoom outline (list (list a 0.0 iso) (list b 1.0 iso)) 24.0 30.0))
(setq lit (cdr (assoc "POINTS" room)))
(check "every grid point" grid (mapcar 'car lit))
(check "each point is the sum of both fixtures" T
       (vl-every '(lambda (p) (near (cdr p) (+ (analytic 1000.0 3 a (car p)) (analytic 1000.0 3 b (car p))) 1e-9))
                 lit))
(setq values (mapcar 'cdr lit))
(check "average" T (near (cdr (assoc "AVERAGE" room)) (/ (apply '+ values) (length values)) 1e-12))
(check "maximum and minimum" (list (apply 'max values) (apply 'min values))
       (list (cdr (assoc "MAXIMUM" room)) (cdr (assoc "MINIMUM" room))))
(check "uniformity, average over minimum" T
       (near (cdr (assoc "UNIFORMITY" room)) (/ (cdr (assoc "AVERAGE" room)) (apply 'min values)) 1e-12))

;;; The whole room in one call (qs_elec-doRoomPointbyPointCalcs) gives each
;;; point exactly the sum of the fixtures' own calls, added in order.
(setq fixtures (list (list a 0.0 iso) (list b 1.0 full) (list '(200.0 60.0 110.0) 0.4 beam 20.0 -10.0)
                     (list '(30.0 200.0 96.0) 2.0 lambert)))
(setq one-by-one (mapcar '(lambda (p) 0.0) grid))
(foreach f fixtures
  (setq one-by-one (mapcar '+ one-by-one (mapcar 'cdr (photometry-fixtureIlluminance f grid)))))
(setq together (qs_elec-doRoomPointbyPointCalcs "ROOM" nil grid (mapcar 'photometry-fixtureLuminaire fixtures)))
(check "one pair per point, in order" grid (mapcar 'car together))
(check "the room call is the sum of the fixtures' calls" one-by-one (mapcar 'cdr together))
(check "every point lit" T (> (apply 'min one-by-one) 0.0))
(check "the room uses it" one-by-one
       (mapcar 'cdr (cdr (assoc "POINTS" (photometry-calculateRoom outline fixtures 24.0 30.0)))))
(check "no luminaires: 0 everywhere" (mapcar '(lambda (p) 0.0) grid)
       (mapcar 'cdr (qs_elec-doRoomPointbyPointCalcs "ROOM" nil grid nil)))
;; A table whose count disagrees with its list refuses the whole call; the
;; room then names the fixture.
(setq broken (subst (cons "VERTICAL-COUNT" 4) (assoc "VERTICAL-COUNT" iso) iso))
(check "refused" "QS_ELEC-DOROOMPOINTBYPOINTCALCS: function failed"
       (error-of '(qs_elec-doRoomPointbyPointCalcs "ROOM" nil grid
                   (mapcar 'photometry-fixtureLuminaire (list (list a 0.0 iso) (list b 0.0 broken))))))
(check "the room is refused" nil (photometry-calculateRoom outline (list (list a 0.0 iso) (list b 0.0 broken)) 24.0 30.0))
(check "which fixture" "room: fixture 2 was refused" (photometry-lastError))

;; A narrow beam leaves the far corner dark: no uniformity.
(setq room (photometry-calculateRoom outline (list (list '(30.0 30.0 108.0) 0.0 beam)) 24.0 30.0))
(check "dark corner" 0.0 (cdr (assoc "MINIMUM" room)))
(check "no uniformity" nil (cdr (assoc "UNIFORMITY" room)))

(check "spacing must be positive" nil (photometry-calculateRoom outline (list (list a 0.0 iso)) 0 30.0))
(check "why" "room: the spacing must be positive" (photometry-lastError))
(check "a point outline holds no grid" nil (photometry-calculateRoom '((0.0 0.0) (1.0 0.0) (0.0 1.0)) nil 24.0 30.0))

;;; The module refuses a table whose count disagrees with its list.
(check "refused" "QS_ELEC-DOPOINTBYPOINTCALCS: function failed"
       (error-of '(qs_elec-doPointbyPointCalcs "ROOM" "" '(0.0 0.0 120.0) 0.0 0.0 0.0 1.0 1.0 0.0 0.0 0.0 0.0 "" nil
                                               nil '((0.0 0.0 0.0)) 1 1.0 4 1 '(0.0 45.0 90.0) '(0.0)
                                               '(1.0 1.0 1.0))))
(check-done)
