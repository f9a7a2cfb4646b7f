(entmake '((0 . "LINE") (8 . "Walls") (10 0.0 0.0 0.0) (11 1.0 2.0 0.0)))
(setq e (entlast) l (entget e))
(entmod (subst '(10 5.0 6.0 0.0) (assoc 10 l) l))
