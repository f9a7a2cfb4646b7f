(defun f (n / r) (setq r 1) (while (> n 0) (setq r (* r n) n (1- n))) r)
(f 10) (foreach x '(1 2 3) (princ x)) (repeat 3 (setq z (cons 1 z)))
