;;; What the demo drew, counted from the drawing itself: rooms, lighting
;;; groups, the leaders they show, conduit runs and cable trays. Used by the
;;; demo when it finishes and again by a second qscad process that reopens
;;; the saved drawing (data/demo/reopen.lsp), so the two can be compared.

;; True when the entity draws a leader: some of the plain entities it
;; explodes into are on a leader layer.
(defun demo-has-leader (e)
  (vl-some '(lambda (piece) (wcmatch (strcase (cdr (assoc 8 piece))) "*-LEAD"))
           (entexplode e)))

(defun demo-counts (/ e type rooms groups leaders conduits trays)
  (setq rooms 0 groups 0 leaders 0 conduits 0 trays 0
        e (entnext))
  (while e
    (setq type (cdr (assoc 0 (entget e))))
    (cond ((= type "QS_ELECROOM") (setq rooms (1+ rooms)))
          ((= type "QS_LTGGROUP") (setq groups (1+ groups)))
          ((= type "QSELECCONDUIT") (setq conduits (1+ conduits)))
          ((= type "QSELECCABLETRAY") (setq trays (1+ trays))))
    (if (and (member type '("QS_ELECROOM" "QS_LTGGROUP")) (demo-has-leader e)) (setq leaders (1+ leaders)))
    (setq e (entnext e)))
  (list (cons "rooms" rooms) (cons "lighting groups" groups) (cons "leaders" leaders)
        (cons "conduit runs" conduits) (cons "cable-tray runs" trays)))

(defun demo-counts-text (counts)
  (apply 'strcat
         (cons (strcat (itoa (cdr (car counts))) " " (car (car counts)))
               (mapcar '(lambda (c) (strcat ", " (itoa (cdr c)) " " (car c))) (cdr counts)))))
