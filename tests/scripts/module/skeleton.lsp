;;; The electrical module loaded by qscad in two drawings: its functions in
;;; both, the listings, the to-do switch and the database guard.

(setq b (cadr (dwg-list)))

(check "module loaded" '("qs_duzuVir23i64.arx") (arx))
(foreach name '(qs_elec-disconnect qs_elec-setDoDocumentActivated ssgetx-elecRoom
                qs_elec-oneLineDiagram-insertBlock qs_elec-oneLineDiagram-setAttachemnt
                qs_elec-doPointbyPointCalcs AddPanelBump DoVerticalBusJig qs_elec-oneLineDiagram-explode)
  (check (strcat "here: " (vl-symbol-name name)) 'EXRXSUBR (type (eval name)))
  (check (strcat "there: " (vl-symbol-name name)) 'EXRXSUBR (dwg-eval b (list 'type name))))

(check "no rooms" nil (ssgetx-elecRoom))
(check "no feeders" nil (ssgetx-oneLineConnection))
(check "no devices" nil (dwg-eval b '(ssgetx-oneLineDevice)))

;; Activation asks the companion layer to run the drawing's pending work,
;; unless switched off. (This drawing runs the script, so it is busy; the
;; work is queued in the other one.)
(setq a (car (dwg-list)))
(dwg-eval b '(setq ran 0))
(dwg-eval b '(qs_elec-queueToDo '(setq ran (1+ ran))))
(dwg-activate b)
(dwg-activate a)
(check "pending work ran once" 1 (dwg-eval b 'ran))
(qs_elec-setDoDocumentActivated nil)
(dwg-eval b '(qs_elec-queueToDo '(setq ran (1+ ran))))
(dwg-activate b)
(dwg-activate a)
(check "switched off" 1 (dwg-eval b 'ran))
(qs_elec-setDoDocumentActivated T)
(dwg-activate b)
(dwg-activate a)
(check "switched on again" 2 (dwg-eval b 'ran))

;; Functions behind the database guard answer nil while the folder has no
;; project database.
(check "guarded without a database" nil (qs_elec-clearRoomList))
(check "not built yet" nil (qs_elec-drawRoom))
(check-done)
