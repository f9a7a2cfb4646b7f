;;; The companion layer's part of the project database: repairing a damaged
;;; database file when the module's connection is told it needs repair.

;; Rebuilds the database file PATH from what can still be read (the damaged
;; file is kept beside it). DESTINATION is unused: the file is repaired in
;; place. MODE is "Repair". Answers T when the file was rebuilt, nil (after
;; saying why) when it could not be.
(defun compactDatabase (path destination mode / result)
  (princ (strcat "\nRepairing the project database " path " ..."))
  (setq result (vl-catch-all-apply 'projectdb-repair (list path)))
  (if (vl-catch-all-error-p result)
    (progn
      (princ (strcat "\nThe project database could not be repaired: " (vl-catch-all-error-message result)))
      nil)
    (progn
      (princ (strcat "\n" result))
      T)))

(princ)
