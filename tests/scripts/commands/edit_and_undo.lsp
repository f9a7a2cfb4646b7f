;;; Editing commands run from LISP on the shape plug-in's tags, then undone
;;; in one step: the tags end where they started and the copies are gone.

(setq e (tag-make '(0 0) '(10 0) 2.0))

(command "MOVE" e "" '(0 0) '(5 0))
(check "move" '((5.0 0.0 0.0) (15.0 0.0 0.0) 2.0) (tag-data e))

;; Only the tail lies in the window.
(command "STRETCH" "CROSSING 13,-1 17,1" "" '(0 0) '(0 5))
(check "stretch" '((5.0 0.0 0.0) (15.0 5.0 0.0) 2.0) (tag-data e))

(command "COPY" e "" '(0 0) '(0 -20))
(setq c (entlast))
(check "copy" '((5.0 -20.0 0.0) (15.0 -15.0 0.0) 2.0) (tag-data c))

(command "EXPLODE" c "")
(check "explode erases the tag" nil (entget c))
(check "explode leaves a point" "POINT" (cdr (assoc 0 (entget (entlast)))))

(command "UNDO" 4)
(check "undo restores" '((0.0 0.0 0.0) (10.0 0.0 0.0) 2.0) (tag-data e))
(check "undo removes the copy" nil (entget c))

(check "no command runs" "" (getvar "CMDNAMES"))
(check "unknown command" nil (vl-cmdf "NO-SUCH-COMMAND"))
(check-done)
