(setq s (ssget "X" '((0 . "LINE")))) (if s (list (sslength s) (ssname s 0))) (ssadd) (entdel (entlast))
