(setq a (+ 1 2.5) b (* a 4) c (/ 7 2) d (rem 7 3))
(list a b c d (expt 2 10) (sqrt 2.0) (atan 1 1))
