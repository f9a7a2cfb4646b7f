(entmake '((0 . "POLYLINE") (66 . 1) (70 . 1) (10 0.0 0.0 0.0)))
(foreach p '((0.0 0.0 0.0) (10.0 0.0 0.0)) (entmake (list '(0 . "VERTEX") (cons 10 p))))
(entmake '((0 . "SEQEND")))
