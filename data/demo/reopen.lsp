;;; Run by scripts/demo.sh in a second qscad process: reopens the drawing the
;;; demo saved and checks that every room, lighting group, leader and raceway
;;; it drew came back, against the counts the demo wrote in drawn.txt.
(load (strcat (getenv "QS_DEMO_DIR") "/counts.lsp"))
(setq f (open (strcat (getvar "DWGPREFIX") "drawn.txt") "r")
      drawn (read-line f))
(close f)
(setq reopened (demo-counts-text (demo-counts)))
(if (= drawn reopened)
  (princ (strcat "\nreopened in a new process: " reopened ", as drawn\n"))
  (progn
    (princ (strcat "\nreopened drawing differs: drawn " drawn "; reopened " reopened "\n"))
    (exit)))
(princ)
