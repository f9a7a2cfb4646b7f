(setq d nil) (repeat 50 (setq d (list d))) (vl-prin1-to-string d) (equal d d)
