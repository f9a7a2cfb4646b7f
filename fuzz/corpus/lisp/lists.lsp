(setq l '(1 (2 . 3) "s" 4.5 nil t))
(list (assoc 2 (cdr l)) (subst 9 1 l) (reverse l) (equal l l) (member 4.5 l) (vl-sort '(3 1 2) '<) (mapcar '1+ '(1 2 3)) (apply '+ '(1 2)))
