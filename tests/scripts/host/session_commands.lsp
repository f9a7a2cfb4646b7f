;;; The view commands and CLAYER: ZOOM (window, scale, centre, previous,
;;; extents) and PAN move the view VIEWCTR and VIEWSIZE report; CLAYER names
;;; and sets the current layer.

(check "an empty drawing has no view" nil (getvar "VIEWSIZE"))
(command "LINE" '(0 0) '(100 50) "")
(check "the view starts at the extents" '((50.0 25.0 0.0) 50.0) (list (getvar "VIEWCTR") (getvar "VIEWSIZE")))

(foreach case
  (list
    (list "scale 2x" '("2x") '((50.0 25.0 0.0) 25.0))
    (list "window" '((10 10) (30 20)) '((20.0 15.0 0.0) 10.0))
    (list "pan moves the view against the drawing" '("PAN" (0 0) (5 5)) '((15.0 10.0 0.0) 10.0))
    (list "previous" '("P") '((20.0 15.0 0.0) 10.0))
    (list "a scale without X" '("0.5") '((20.0 15.0 0.0) 20.0))
    (list "centre and height" '("C" (0 0) 8) '((0.0 0.0 0.0) 8.0))
    (list "a bad scale changes nothing" '("0") '((0.0 0.0 0.0) 8.0))
    (list "extents" '("E") '((50.0 25.0 0.0) 50.0))
    (list "Enter is extents" '("") '((50.0 25.0 0.0) 50.0)))
  (if (= (car (cadr case)) "PAN")
    (apply 'command (cadr case))
    (apply 'command (cons "ZOOM" (cadr case))))
  (check (car case) (caddr case) (list (getvar "VIEWCTR") (getvar "VIEWSIZE"))))
(check "VIEWSIZE is read-only" T (/= nil (error-of '(setvar "VIEWSIZE" 3.0))))

(check "CLAYER names the current layer" "0" (getvar "CLAYER"))
(command "LAYER" "New" "E-LIGHT" "")
(check "setvar CLAYER makes a layer current" "E-LIGHT" (setvar "CLAYER" "E-LIGHT"))
(command "CIRCLE" '(5 5) 2)
(check "new objects go on it" "E-LIGHT" (cdr (assoc 8 (entget (entlast)))))
(check "a layer that does not exist is refused" T (/= nil (error-of '(setvar "CLAYER" "NO-SUCH"))))
(check "and the current one stays" "E-LIGHT" (getvar "CLAYER"))
(check-done)
