(entmake '((0 . "LINE") (10 0.0 0.0 0.0) (11 1.0 0.0 0.0)))
(regapp "APP")
(entmod (append (entget (entlast)) '((-3 ("APP" (1000 . "hi") (1070 . 5) (1010 1.0 2.0 3.0))))))
(entget (entlast) '("APP"))
