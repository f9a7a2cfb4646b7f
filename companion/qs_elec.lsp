;;; The companion LISP layer of the electrical module: the functions the
;;; module calls back (through its companion calls) and the helpers the
;;; product's commands are written with.

;;; ---------------------------------------------------------------------------
;;; Pending work. Code that must run in a drawing once it is active queues a
;;; form with qs_elec-queueToDo; activating the drawing runs the queue.

(setq *qs_elec-todo* nil)

(defun qs_elec-queueToDo (form)
  (setq *qs_elec-todo* (append *qs_elec-todo* (list form)))
  form)

(defun c:qs_elec-doToDo (/ pending form)
  (setq pending *qs_elec-todo*
        *qs_elec-todo* nil)
  (foreach form pending
    (if (vl-catch-all-error-p (vl-catch-all-apply 'eval (list form)))
      (princ "\nA pending electrical task failed and was dropped.")))
  (princ))

;;; ---------------------------------------------------------------------------
;;; Number formatting.

;; VALUE rounded to PRECISION places in unit mode MODE (the modes of rtos).
(defun rtosRound (value mode precision)
  (rtos value mode precision))

;; A length in the drawing's units: architectural feet and inches when the
;; drawing works in inches, decimals otherwise.
(defun rToLength (value)
  (if (= (getvar "LUNITS") 4)
    (rtos value 4 (getvar "LUPREC"))
    (rtos value 2 (getvar "LUPREC"))))

;;; ---------------------------------------------------------------------------
;;; Named timers around long operations. Each clock keeps its start time; the
;;; end prints how long it ran when timing is switched on.

(setq *qs_elec-clocks* nil
      *qs_elec-showClocks* nil)

(defun clocks-start (name)
  (setq *qs_elec-clocks*
         (cons (cons name (getvar "MILLISECS"))
               (vl-remove (assoc name *qs_elec-clocks*) *qs_elec-clocks*)))
  name)

(defun clocks-end (name / started)
  (if (setq started (cdr (assoc name *qs_elec-clocks*)))
    (progn
      (setq *qs_elec-clocks* (vl-remove (assoc name *qs_elec-clocks*) *qs_elec-clocks*))
      (if *qs_elec-showClocks*
        (princ (strcat "\n" name ": " (itoa (- (getvar "MILLISECS") started)) " ms")))
      (- (getvar "MILLISECS") started))))

(princ)
