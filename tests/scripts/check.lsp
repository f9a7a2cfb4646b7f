;;; A small checking library for the integration scripts: (check name
;;; expected actual) compares with equal, (check-done) prints the tally and
;;; fails the run when anything failed.

(setq *check-failed* 0
      *check-passed* 0)

(defun check (name expected actual)
  (if (equal expected actual)
    (setq *check-passed* (1+ *check-passed*))
    (progn
      (setq *check-failed* (1+ *check-failed*))
      (princ (strcat "\nFAIL " name ": expected " (vl-prin1-to-string expected)
                     ", got " (vl-prin1-to-string actual)))))
  actual)

;; The message of the error that evaluating FORM raises, or nil.
(defun error-of (form / r)
  (setq r (vl-catch-all-apply 'eval (list form)))
  (if (vl-catch-all-error-p r) (vl-catch-all-error-message r)))

(defun check-done ()
  (princ (strcat "\n" (itoa *check-passed*) " passed, " (itoa *check-failed*) " failed\n"))
  (if (> *check-failed* 0) (exit))
  (princ))
