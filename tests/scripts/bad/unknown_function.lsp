;; expect: no function definition: NO-SUCH-FUNCTION
(no-such-function 1 2)
