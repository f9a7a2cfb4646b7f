;;; A plug-in's functions in two drawings: defined in the first only, calling
;;; back into LISP, failing cleanly, and gone after unloading.

(setq b (cadr (dwg-list)))

(check "defined here" 'EXRXSUBR (type echo-args))
(check "round trip" '(1 2.5 "s" (1.0 2.0 3.0) ("k" . 4) nil T) (echo-args 1 2.5 "s" '(1.0 2.0 3.0) '("k" . 4) nil T))

(defun inner (x) (* x 10))
(defun middle (x) (echo-invoke "inner" (1+ x)))
(check "nested invoke" '(5100 (5100 30)) (echo-invoke "middle" 2))

(check "failure is an error" "ECHO-FAIL: function failed" (error-of '(echo-fail)))
(check "still alive" '(7) (echo-args 7))

(check "not defined there" nil (dwg-eval b '(type echo-args)))
(check "calling it there" "no function definition: ECHO-ARGS" (error-of (list 'dwg-eval b ''(echo-args 1))))

(arxunload "qs_test_echo.arx")
(check "gone after unload" nil (type echo-args))
(check-done)
