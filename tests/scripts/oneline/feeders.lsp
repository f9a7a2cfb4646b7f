;;; Feeders between panels in a fresh project: connected and routed, dragged
;;; along when a panel moves, both restored by UNDO, copied with their
;;; devices under negated rows, then saved (feeders.reopen.lsp reads them
;;; back in a new process).

(setvar "DIMSCALE" 1.0)
(defun panel (row corner opposite)
  (qs_elec-oneLineDiagram-insertPanel "Panel" row corner opposite "" nil "" nil "" nil nil
                                      "Standard" "0" "0" "" 0.0 1.0 1.0 nil T))
(setq main (panel 12 '(0.0 100.0) '(40.0 60.0))
      sub (panel 13 '(100.0 0.0) '(140.0 -40.0))
      other (panel 14 '(200.0 0.0) '(240.0 -40.0)))
(check "panel out-point" '(20.0 60.0 0.0) (qs_elec-oneLineDiagram-getDefaultOutPoint main))
(check "panel in-point" '(120.0 0.0 0.0) (qs_elec-oneLineDiagram-getDefaultInPoint sub 1))

;;; Connected: both ends linked, routed down, across and down.
(setq f (qs_elec-oneLineDiagram-connect 7 main nil sub 1 nil "Standard" 1.0 nil nil))
(setq route '((20.0 60.0 0.0) (20.0 30.0 0.0) (120.0 30.0 0.0) (120.0 0.0 0.0)))
(check "default route" route (qs_elec-oneLineDiagram-getFeederPoints f))
(check "indexes" '((90 . 12) (91 . 13) (93 . 7)) (qs_elec-oneLineDiagram-getIndexes f))
(check "leaves main" (list f) (qs_elec-oneLineDiagram-getDownstreamFeeders main))
(check "feeds sub" (list f) (qs_elec-oneLineDiagram-getUpstreamFeeders sub))
(setq g (qs_elec-oneLineDiagram-connect 8 main nil other 1 nil "Standard" 1.0 nil nil))
(check "two feeders leave main" 2 (length (qs_elec-oneLineDiagram-getDownstreamFeeders main)))

;;; MOVE drags both feeders' ends; UNDO puts panel and feeders back.
(command "MOVE" main "" '(0 0) '(-10 5))
(check "moved panel" '(10.0 65.0 0.0) (qs_elec-oneLineDiagram-getDefaultOutPoint main))
(check "feeder start dragged" '((10.0 65.0 0.0) (10.0 30.0 0.0) (120.0 30.0 0.0) (120.0 0.0 0.0))
       (qs_elec-oneLineDiagram-getFeederPoints f))
(check "other feeder dragged" '(10.0 65.0 0.0) (car (qs_elec-oneLineDiagram-getFeederPoints g)))
;; Moved together with a feeder, the panel leaves that feeder to move itself.
(command "MOVE" sub f "" '(0 0) '(0 -10))
(check "moved with its panel" '((10.0 55.0 0.0) (10.0 20.0 0.0) (120.0 20.0 0.0) (120.0 -10.0 0.0))
       (qs_elec-oneLineDiagram-getFeederPoints f))
(command "UNDO" 2)
(check "panel back" '(20.0 60.0 0.0) (qs_elec-oneLineDiagram-getDefaultOutPoint main))
(check "feeder back" route (qs_elec-oneLineDiagram-getFeederPoints f))
(check "sub back" '(120.0 0.0 0.0) (qs_elec-oneLineDiagram-getDefaultInPoint sub 1))

;;; A copy of a panel and its feeder: every row negated (the copy names no
;;; row of its own yet), then linked again to the panel copied with it.
(command "COPY" sub f "" '(0 0) '(0 -200))
(setq fc (entlast))
(check "copy's rows are negated" '((90 . -12) (91 . -13) (93 . -7)) (qs_elec-oneLineDiagram-getIndexes fc))
(check "the original keeps its rows" '((90 . 12) (91 . 13) (93 . 7)) (qs_elec-oneLineDiagram-getIndexes f))
(setq subCopy (car (vl-remove-if-not '(lambda (d) (equal (qs_elec-oneLineDiagram-getIndexes d) '((90 . -13))))
                                     (ssgetx-oneLineDevice))))
(check "the panel copy" '((90 . -13)) (qs_elec-oneLineDiagram-getIndexes subCopy))
(check "copy linked again" T (qs_elec-oneLineDiagram-setDownConn fc 1))
(check "copied panel is fed by the copied feeder" (list fc) (qs_elec-oneLineDiagram-getUpstreamFeeders subCopy))
(check "the original still fed by its own" (list f) (qs_elec-oneLineDiagram-getUpstreamFeeders sub))

(dwg-save)
(check-done)
