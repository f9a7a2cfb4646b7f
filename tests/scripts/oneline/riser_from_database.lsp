;;; The project's distribution drawn from its rows as a riser diagram, then
;;; brought up to date after rows change and a panel was moved by hand.

(setvar "DIMSCALE" 48.0)
;; The labels' text size: the project's plotted height (its "DEFAULT" row,
;; 3/32") times the dimension scale.
(check "one-line text size from the project's text styles" 4.5 (getTextSize "ONE LINE"))
(setq msb (oneline-addRow "MSB" 9 nil 2000 "480Y/277V" nil nil)
      t1 (oneline-addRow "T1" 1 msb nil "208Y/120V" 225 "4#4/0, 1#4G")
      hp1 (oneline-addRow "HP1" 0 msb 225 "480Y/277V" 225 "4#4/0, 1#4G")
      dp1 (oneline-addRow "DP1" 0 t1 400 "208Y/120V" 400 "2 SETS 4#250, 1#3G")
      lp1 (oneline-addRow "LP1" 0 dp1 100 "208Y/120V" 100 "4#1, 1#8G")
      lp2 (oneline-addRow "LP2" 0 dp1 100 "208Y/120V" 100 "4#1, 1#8G")
      lp3 (oneline-addRow "LP3" 0 t1 225 "208Y/120V" nil nil))

;; (row . entity) of every device; the device of a row.
(defun devices (/ out)
  (foreach e (ssgetx-oneLineDevice)
    (setq out (cons (cons (cdr (assoc 90 (qs_elec-oneLineDiagram-getIndexes e))) e) out))))
(defun device (ix) (cdr (assoc ix (devices))))
(defun feeder-into (ix / found)
  (foreach f (ssgetx-oneLineConnection)
    (if (= (cdr (assoc 91 (qs_elec-oneLineDiagram-getIndexes f))) ix) (setq found f)))
  found)
(defun texts (/ e out)
  (setq e (entnext))
  (while e
    (if (= (cdr (assoc 0 (entget e))) "TEXT") (setq out (cons (cdr (assoc 1 (entget e))) out)))
    (setq e (entnext e)))
  out)
(defun text-at (string / e at)
  (setq e (entnext))
  (while e
    (if (and (= (cdr (assoc 0 (entget e))) "TEXT") (= (cdr (assoc 1 (entget e))) string))
      (setq at (cdr (assoc 10 (entget e)))))
    (setq e (entnext e)))
  at)
;; Boxes (upper-left lower-right) overlapping pairwise.
(defun overlaps (/ boxes n)
  (setq boxes (mapcar '(lambda (d) (qs_elec-oneLineDiagram-getPanelPoints (cdr d))) (devices))
        n 0)
  (foreach a boxes
    (foreach b boxes
      (if (and (not (eq a b))
               (< (car (car a)) (car (cadr b))) (< (car (car b)) (car (cadr a)))
               (< (cadr (cadr a)) (cadr (car b))) (< (cadr (cadr b)) (cadr (car a))))
        (setq n (1+ n)))))
  n)
(defun orthogonal (points / ok)
  (setq ok T)
  (while (cdr points)
    (if (not (or (equal (car (car points)) (car (cadr points)) 1e-9)
                 (equal (cadr (car points)) (cadr (cadr points)) 1e-9)))
      (setq ok nil))
    (setq points (cdr points)))
  ok)
(defun top-centre (ix / box)
  (setq box (qs_elec-oneLineDiagram-getPanelPoints (device ix)))
  (list (/ (+ (car (car box)) (car (cadr box))) 2.0) (cadr (car box)) 0.0))

;;; First run: everything placed and joined.
(check "first run" '(("placed" . 7) ("kept" . 0) ("removed" . 0) ("routed" . 6) ("feeders kept" . 0))
       (oneline-fromDatabase))
(check "seven devices" 7 (length (ssgetx-oneLineDevice)))
(check "six feeders" 6 (length (ssgetx-oneLineConnection)))
(check "no boxes overlap" 0 (overlaps))
(check "feeders orthogonal" T
       (apply 'and (mapcar '(lambda (f) (orthogonal (qs_elec-oneLineDiagram-getFeederPoints f)))
                           (ssgetx-oneLineConnection))))
(check "source on top" T
       (apply 'and (mapcar '(lambda (ix) (< (cadr (top-centre ix)) (cadr (top-centre msb)))) (list t1 hp1 dp1 lp3))))
(check "feeder ends at the panel's top centre" (top-centre dp1) (last (qs_elec-oneLineDiagram-getFeederPoints (feeder-into dp1))))
(check "name and rating" T (and (member "MSB" (texts)) (member "SWITCHBOARD 2000A 480Y/277V" (texts)) T))
(check "feeder size" T (and (member "FDR 400A 2 SETS 4#250, 1#3G" (texts)) T))
(check "a feeder line wherever there is feeder data" 5 (length (vl-remove-if-not '(lambda (s) (wcmatch s "FDR*")) (texts))))

;;; Second run with nothing changed: nothing moves.
(setq before (mapcar 'qs_elec-oneLineDiagram-getFeederPoints (ssgetx-oneLineConnection)))
(check "second run" '(("placed" . 0) ("kept" . 7) ("removed" . 0) ("routed" . 0) ("feeders kept" . 6))
       (oneline-fromDatabase))
(check "feeders as they were" before (mapcar 'qs_elec-oneLineDiagram-getFeederPoints (ssgetx-oneLineConnection)))

;;; The user moves LP2; rows change: DP1 renamed, LP3 gone, LP4 new.
(setq lp2-box (qs_elec-oneLineDiagram-getPanelPoints (device lp2))
      lp2-text (text-at "LP2")
      t1-feeder (qs_elec-oneLineDiagram-getFeederPoints (feeder-into t1)))
(command "MOVE" (device lp2) "" "0,0" "0,-240")
(setq moved-box (qs_elec-oneLineDiagram-getPanelPoints (device lp2)))
(check "moved by hand" (- (cadr (car lp2-box)) 240.0) (cadr (car moved-box)))
(room-withDatabase
  (function (lambda (db)
              (projectdb-exec db "update tblPanel set sDescription = 'DP-1' where ixPanel = ?" (list dp1))
              (projectdb-exec db "delete from tblPanel where ixPanel = ?" (list lp3)))))
(setq lp4 (oneline-addRow "LP4" 0 dp1 100 "208Y/120V" 60 "4#6, 1#10G"))
;; LP4 is new; LP1's and LP2's feeders move to new taps of DP-1 (and LP2's
;; end moved with it); DP-1's feeder moves to T1's only tap now that LP3 is
;; gone; the switchboard's two feeders stay.
(check "third run" '(("placed" . 1) ("kept" . 6) ("removed" . 1) ("routed" . 4) ("feeders kept" . 2))
       (oneline-fromDatabase))
(check "the moved panel stays" moved-box (qs_elec-oneLineDiagram-getPanelPoints (device lp2)))
(check "its label went with it" (list (car lp2-text) (- (cadr lp2-text) 240.0) 0.0) (text-at "LP2"))
(check "its feeder routed to it" (top-centre lp2) (last (qs_elec-oneLineDiagram-getFeederPoints (feeder-into lp2))))
(check "its feeder orthogonal" T (orthogonal (qs_elec-oneLineDiagram-getFeederPoints (feeder-into lp2))))
(check "an unmoved feeder kept" t1-feeder (qs_elec-oneLineDiagram-getFeederPoints (feeder-into t1)))
(check "renamed" T (and (member "DP-1" (texts)) (not (member "DP1" (texts))) T))
(check "gone with its labels and feeder" '(nil nil nil) (list (device lp3) (feeder-into lp3) (member "LP3" (texts))))
(check "new one placed clear of the rest" 0 (overlaps))
(check "new one under its parent" T (< (cadr (top-centre lp4)) (cadr (top-centre dp1))))
(check "seven devices again" 7 (length (ssgetx-oneLineDevice)))

(check-done)
