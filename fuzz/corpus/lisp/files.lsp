(setq f (open "out.txt" "w")) (write-line "1 2 3" f) (close f) (setq f (open "out.txt" "r")) (read-line f) (close f)
