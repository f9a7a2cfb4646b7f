;;; One-line labels: the companion side of the module's label functions. The
;;; module keeps, draws and files the labels; these answer what it asks (the
;;; text size, which label the user means) and give the LISP layer the
;;; values its labels show.

;;; ---------------------------------------------------------------------------
;;; Text sizes. The project's tblTextStyle keeps plotted heights by key; the
;;; drawing's size is that height times DIMSCALE. Keys without a row use the
;;; "DEFAULT" row; "ONE LINE" without either is 3/32".

(defun getTextSize (key / db rows height scale)
  (setq scale (getvar "DIMSCALE"))
  (if (or (null scale) (<= scale 0)) (setq scale 1.0))
  (setq height
         (vl-catch-all-apply
           (function
             (lambda (/ db rows)
               (setq db (projectdb-open (getvar "DWGPREFIX")))
               (setq rows (projectdb-select db "select sKey, dHeight from tblTextStyle where sKey in (?, 'DEFAULT')"
                                            (list key)))
               (projectdb-close db)
               (cdr (assoc "dHeight" (cond ((vl-some (function (lambda (r) (if (= (cdr (assoc "sKey" r)) key) r)))
                                                      rows))
                                           ((car rows))))))) nil))
  (if (or (vl-catch-all-error-p height) (not (numberp height)) (<= height 0))
    (setq height 0.09375))
  (* height scale))

;;; ---------------------------------------------------------------------------
;;; Picking a label. The user picks a one-line device or feeder near one of
;;; its labels; the answer is (entity labelIndex), or nil.

(defun oneLineDiagram-nearestLabel (e pt / points best bestDistance n d)
  (setq points (qs_elec-oneLineDiagram-getLabelPoints e)
        n 0)
  (foreach p points
    (setq d (distance (list (car p) (cadr p)) (list (car pt) (cadr pt))))
    (if (or (null bestDistance) (< d bestDistance))
      (setq best n
            bestDistance d))
    (setq n (1+ n)))
  best)

(defun oneLineDiagram-selectLabel (prompt entity / picked index)
  (setq picked (entsel prompt))
  (if picked
    (progn
      (setq index (oneLineDiagram-nearestLabel (car picked) (cadr picked)))
      (if index (list (car picked) index) (exit)))
    (exit)))

;;; While a label is dragged its owner is highlighted; afterwards it is shown
;;; plainly again.
(setq *oneLineLabel-highlighted* nil)

(defun oneLine-highlightLabel (entity)
  (setq *oneLineLabel-highlighted* entity)
  (qs_elec-oneLineDiagram-highlightDevice entity T))

(defun oneLineDiagram-restoreLabels ()
  (if *oneLineLabel-highlighted*
    (qs_elec-oneLineDiagram-highlightDevice *oneLineLabel-highlighted* nil))
  (setq *oneLineLabel-highlighted* nil))

;;; ---------------------------------------------------------------------------
;;; Values for panel rows: an association list of the fields a panel label
;;; shows, read from its tblPanel row, for qs_elec-oneLineDiagram-updateTextFieldValues.

(defun oneLineLabel-panelValues (ixPanel / db row)
  (setq row (vl-catch-all-apply
              (function
                (lambda (/ db rows)
                  (setq db (projectdb-open (getvar "DWGPREFIX")))
                  (setq rows (projectdb-select db "select * from tblPanel where ixPanel = ?" (list ixPanel)))
                  (projectdb-close db)
                  (car rows)))))
  (if (vl-catch-all-error-p row) (setq row nil))
  (vl-remove-if (function (lambda (p) (null (cdr p)))) row))
