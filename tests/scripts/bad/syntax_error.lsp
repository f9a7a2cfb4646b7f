;; expect: malformed list on input
(princ "before")
(defun broken (x)
  (+ x 1)
