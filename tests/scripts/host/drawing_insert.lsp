;;; Another program's drawing brought in as a block: on a layer of its own,
;;; scaled from its units (millimetres) to the drawing's (inches), repaired
;;; while read (its text style pointer is a name).

(defun write-lines (path lines / f)
  (setq f (open path "w"))
  (foreach l lines (write-line l f))
  (close f))

(write-lines "plan-mm.dxf"
  '("0" "SECTION" "2" "HEADER" "9" "$ACADVER" "1" "AC1015" "9" "$INSUNITS" "70" "4" "0" "ENDSEC"
    "0" "SECTION" "2" "ENTITIES"
    "0" "LINE" "5" "20" "330" "Standard" "8" "WALLS" "10" "0" "20" "0" "11" "2540" "21" "0"
    "0" "ENDSEC" "0" "EOF"))

(check "inches here" 1 (getvar "INSUNITS"))
(setq ref (entget (drawing-insert "plan-mm.dxf" '(10 20))))
(check "block named after the file" "plan-mm" (cdr (assoc 2 ref)))
(check "on a layer of that name" "plan-mm" (cdr (assoc 8 ref)))
(check "placed" '(10.0 20.0 0.0) (cdr (assoc 10 ref)))
(check "millimetres to inches" T (equal (/ 1.0 25.4) (cdr (assoc 41 ref)) 1e-12))
(check "the layer exists" "plan-mm" (cdr (assoc 2 (tblsearch "LAYER" "plan-mm"))))
(check "the file's own layer came along" "WALLS" (cdr (assoc 2 (tblsearch "LAYER" "WALLS"))))
;; A second insert of the same file gets a block of its own.
(check "a second time" "plan-mm_2" (cdr (assoc 2 (entget (drawing-insert "plan-mm.dxf" '(0 0))))))
(check "missing file" T (/= nil (error-of '(drawing-insert "no-such-plan.dxf" '(0 0)))))
(check-done)
