;;; PLOT from LISP: settings changed from its menu (a wrong value is refused
;;; and asked again from the menu), Enter plots onto the paper asked for.

(command "LINE" '(0 0) '(100 0) "")
(setq out (strcat (getvar "DWGPREFIX") "plot-command.svg"))
(if (findfile out) (vl-file-delete out))
(command "PLOT" out "Paper" "B5" "Paper" "A4" "Orientation" "Portrait" "Scale" "1:1" "")
(check "the plot is written" T (not (null (findfile out))))

;; The page size is on the svg element.
(setq f (open out "r") page nil)
(while (and (null page) (setq line (read-line f)))
  (if (vl-string-search "<svg" line) (setq page line)))
(close f)
(check "A4 portrait" T (not (null (vl-string-search "width=\"595.275591pt\" height=\"841.889764pt\"" page))))
(check-done)
