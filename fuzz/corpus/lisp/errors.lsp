(vl-catch-all-apply '/ '(1 0)) (if (vl-catch-all-error-p (vl-catch-all-apply 'car '(1))) "bad")
(cond ((= 1 2) 1) (t 2))
