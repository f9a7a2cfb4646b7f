;;; Helpers of the companion layer for the module's drawing utilities.

;;; ---------------------------------------------------------------------------
;;; Blocks. The module asks for a block definition by name; when neither the
;;; drawing nor the support path has it, the user is told which file to
;;; provide.

(defun qsBlock-alertMissing (name)
  (alert (strcat "The block file " name ".dwg could not be found."
                 "\nAdd it to a folder on the support file search path."))
  nil)
