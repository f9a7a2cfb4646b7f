(entmake '((0 . "LWPOLYLINE") (100 . "AcDbEntity") (100 . "AcDbPolyline") (90 . 3) (70 . 1) (10 0.0 0.0) (42 . 0.5) (10 3.0 0.0) (10 3.0 4.0)))
(entget (entlast))
