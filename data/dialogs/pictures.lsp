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
