;;; Prompts, a jig and selection driven by the answers in interactive.txt,
;;; one answer per line, taken in order by every prompt of this script.

(setq p (getpoint "\nFirst point: "))
(check "getpoint" '(1.0 2.0 0.0) p)
(check "relative to the base point" '(4.0 6.0 0.0) (getpoint p "\nNext point: "))
(initget 1 "Yes No")
(check "getkword asks again after Enter" "No" (getkword "\nSure? [Yes/No]: "))
(check "getint refuses a real" 5 (getint "\nCount: "))
(check "getdist by two points" 5.0 (getdist "\nDistance: "))

;; The polyline jig of the test plug-in.
(setq r (jig-pline))
(check "jig ends with Enter" "done" (car r))
(check "jig statuses" '(0 0 0 -1) (caddr r))
(check "jig appended a polyline" "LWPOLYLINE" (cdr (assoc 0 (entget (cadr r)))))
(setq before (entlast))
(check "jig cancelled" "cancelled" (car (jig-pline)))
(check "a cancelled jig leaves nothing behind" before (entlast))
(setq r (jig-pline))
(check "keywords reach the sampler" '(0 0 2 0 1) (caddr r))
(check "closed by keyword" 1 (logand 1 (cdr (assoc 70 (entget (cadr r))))))

;; Selection by drawn geometry: a crossing window inside the big ring's
;; circle finds nothing, a fence across the circle finds it.
(ring-make '(30.0 0.0) 3)
(setq big (ring-make '(50.0 0.0) 10))
(setq ss (ssget))
(check "interactive selection" 1 (sslength ss))
(check "the fence found the big ring" big (ssname ss 0))
(check "rings by type" 2 (sslength (ssget "_X" '((0 . "QS_RING")))))

;; The answers are used up: a prompt now answers Esc instead of waiting.
(check "no input left" "Function cancelled" (error-of '(getpoint "\nOne more: ")))
(check-done)
