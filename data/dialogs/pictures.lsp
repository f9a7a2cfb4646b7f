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
