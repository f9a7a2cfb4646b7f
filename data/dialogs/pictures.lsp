; Draws each customization dialog as the user first sees it, into
; docs/dialogs/ (run from the checkout: scripts/dialog-pictures.sh).
(defun picture (dialog file before)
  (dialog-actions dialog (append before (list (list "picture" (strcat "docs/dialogs/" file)) '("press" "Cancel")))))

; The options: the first category open, the cursor on a yes/no option.
(picture "qs_elec:optionsCustomization" "options.png" '(("select" "grid" "value" 4)))
(qs_elec-customizeOptions "")

; The wire sizing tables with the current option shown.
(picture "qs_elec:WiringSizeCustomization" "wire-sizing.png" '(("select" "breakers" "iAmps" 3)))
(qs_elec-customizeWireSizing "")
(picture "qs_elec:NewWireSizingOption" "new-wire-sizing-option.png" '(("set" "name" "Aluminum XHHW 75C")))
(dialog-actions "qs_elec:WiringSizeCustomization" '(("press" "newOption") ("press" "Cancel")))
(qs_elec-customizeWireSizing "")

; A device block table opened with its 3-D columns, and a one-line member.
(picture "qs_elec:dwgLtgCustomization" "light-fixture-blocks.png" '(("press" "add")))
(qs_elec-customizeDwgLtg "" nil T)
(picture "qs_elec:dwgEquCustomization" "equipment-blocks.png" '())
(qs_elec-customizeDwgEqu "")
(picture "qs_elec:dwgOneLineWireCustomization" "one-line-wire-blocks.png" '())
(qs_elec-customizeDwgOneLineWire "")

; A few rows for the explorer, the circuit mover and the group dialogs.
(defun picture-circuit (db panel number description)
  (projectdb-exec db (strcat "insert into tblCircuit (ixPanel, ixPanelInstance, bBreakerFixed, bHrWiresFixed,"
                             " bWireBreakerFixed, bConduitFixed, GND, ISO_GND, iCirNum, bIsTap, bIsFuse, iPoles,"
                             " PHA_AMP, PHB_AMP, PHC_AMP, UNDERGROUND, bShuntTrip, iGround, iNeutral,"
                             " sVDConduitLength, dVDBuildingAngle, dVDKvaTimesLength, CIR_DESC_1, ixBreaker, KVA_CON)"
                             " values (?, 0, 0, 0, 0, 0, '', '', ?, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, '', 0, 0, ?, 2, ?)")
                  (list panel number description (if (= description "SPACE") 0.0 1.2))))
(room-withDatabase
  (function
    (lambda (db)
      (projectdb-exec db "insert into tblLtgSGroup (ixLtgSGroup, sName) values (1, 'Lighting')" nil)
      (projectdb-exec db "insert into tblLtgS (ixLtgS, ixLtgSGroup, ixDwgLtg, LF_KEY) values (1, 1, 1, 'A'), (2, 1, 1, 'B')" nil)
      (projectdb-exec db "insert into tblPanel (ixPanel, sDescription, iPanelType) values (1, 'LA', 0), (2, 'LB', 0)" nil)
      (foreach c '((1 1 "Lights 101") (1 3 "Lights 102") (1 5 "Receptacles") (2 1 "Copier") (2 2 "SPACE")
                   (2 3 "SPACE") (2 4 "SPACE"))
        (picture-circuit db (car c) (cadr c) (caddr c)))
      (projectdb-exec db "insert into tblConduit3dGroup (sName, iSortOrder) values ('Branch', 1), ('Feeders', 2), ('Fire Alarm', 3)" nil)
      (projectdb-exec db "insert into tblCableTrayGroup (sName, iSortOrder) values ('Data', 1), ('Power', 2)" nil))))
(foreach p '((10.0 10.0) (60.0 10.0) (110.0 10.0))
  (device-place "LIGHT" "QS-LIGHT-2X4" (list (car p) (cadr p) 108.0) 0.0))
(room-withDatabase
  (function (lambda (db) (projectdb-exec db "update tblLtgL set ixCircuit1 = 1 where ixLtgL < 3" nil))))

; The explorer opened on a fixture.
(picture "qs_elec:ProjectExplorer" "project-explorer.png" '())
(qs_elec-doProjectExplorer "Normal" 2 1 (getvar "DWGNAME"))
; Three circuits of LA on their way to the spaces of LB.
(picture "qs_elec:IncrementCircuits" "increment-circuits.png"
         '(("cell" "grid" "targetPanel" 0 "LB (Panel)") ("cell" "grid" "targetPanel" 1 "LB (Panel)")
           ("cell" "grid" "targetCircuit" 1 "4")))
(qs_elec-incrementCircuits 1 2 3)
; The raceway groups.
(picture "qs_elec:ConduitGroup" "conduit-groups.png" '())
(qs_elec-customizeConduit3dGroup)
(picture "qs_elec:CableTrayGroup" "cable-tray-groups.png" '())
(qs_elec-customizeCableTrayGroup)
(princ "\nDialog pictures written to docs/dialogs.")

; The one-line label defaults with a panel row, and the labels of a block device.
(picture "qs_elec:SetOneLineLabels" "one-line-labels.png"
         '(("choose" "kind" "Panel") ("press" "add") ("cell" "grid" "s_Prefix" 0 "PANEL ")))
(qs_elec-customizeOneLineLabels "")
(setq dev (qs_elec-oneLineDiagram-insertBlock "Panel" 1 '(0.0 0.0) "QS-OL-TRANSFORMER" 1.0))
(qs_elec-oneLineDiagram-addLabel dev '(("sDescription" "XFMR ") "dXFMRKva") '(10.0 0.0) 0.0 nil 1 nil "" 0.0 nil)
(qs_elec-oneLineDiagram-addLabel dev '(("FAULT_PN_KA" "" " AIC")) '(10.0 -10.0) 0.0 nil 1 nil "" 0.0 nil)
(picture "qs_elec:editOneLineLabels" "edit-one-line-labels.png" '(("select" "grid" "sField" 1)))
(qs_elec-editOneLineLabels dev)
(princ "\nLabel dialog pictures written to docs/dialogs.")
