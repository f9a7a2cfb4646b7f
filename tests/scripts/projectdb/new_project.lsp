;;; A project made by qscad new-project: its options and rows through the
;;; project database functions, working in the project's starter drawing.

(setq db (projectdb-open (getvar "DWGPREFIX")))
(check "the database of the folder" T (wcmatch (projectdb-path db) "*Job qs_elec.qs"))

;; Options carry their defaults; yes/no options are text, numbers numbers.
(check "yes/no default" "NO" (projectdb-option db "PHOTO-IS_METRIC"))
(check "numeric default" 8.0 (projectdb-option db "REC-CIRCNTLIMIT"))
(check "choice default" "IGNORE" (projectdb-option db "XFMR_VD"))
(check "no such option" nil (projectdb-option db "NO-SUCH-OPTION"))
(projectdb-set-option db "PHOTO-IS_METRIC" "YES")
(check "option written" "YES" (projectdb-option db "PHOTO-IS_METRIC"))
(projectdb-set-option db "NEW-NUMBER" 2.5)
(check "new numeric option" 2.5 (projectdb-option db "NEW-NUMBER"))

;; Values travel bound, so text with apostrophes needs no quoting.
(check "row written" 1
       (projectdb-exec db "insert into tblGlobal (sKey, bNumeric, sText) values (?, ?, ?)"
                       (list "NOTE" 0 "Bob's room")))
(check "row read" '((("sText" . "Bob's room") ("dNumber")))
       (projectdb-select db "select sText, dNumber from tblGlobal where sKey = ?" '("NOTE")))
(check "template rows" '((("n" . 7)))
       (projectdb-select db "select count(*) as n from tblDwgTickMark"))
(check "database errors are LISP errors" "projectdb-exec: (10001) no such table: tblNothing"
       (error-of '(projectdb-exec db "update tblNothing set x = 1")))

;; The starter drawing is set up for a 1/4" = 1'-0" plan in inches, so
;; labels and symbols that follow the dimension scale are readable.
(check "starter drawing dimension scale" 48.0 (getvar "DIMSCALE"))
(check "starter drawing units are inches" 1 (getvar "INSUNITS"))

(check "closed" T (projectdb-close db))
(check "a closed handle is refused" (strcat "projectdb-option: no open project database " (itoa db))
       (error-of '(projectdb-option db "PHOTO-IS_METRIC")))
(check-done)
