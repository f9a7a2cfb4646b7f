;; expect: bad argument type
(+ 1 "two")
