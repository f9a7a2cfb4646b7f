;;; Writes what a drawing and its project database hold, in a form that two
;;; runs can compare line by line: every model-space entity (its entity list
;;; without names and handles, its file record, and the plain entities it
;;; explodes into) and every row of every table of the project database.
;;; The entities go to the file named by the environment variable QS_DUMP,
;;; the rows to the one named by QS_DUMP_ROWS.

(defun dump-clean (x)
  (cond ((= (type x) 'ENAME) "<ename>")
        ((and (listp x) x (not (listp (cdr x))))
         (cons (dump-clean (car x)) (dump-clean (cdr x))))
        ((listp x) (mapcar 'dump-clean x))
        (T x)))

(defun dump-entity-list (data)
  (dump-clean (vl-remove-if '(lambda (pair) (member (car pair) '(-1 5 330))) data)))

(defun dump-write (f x) (write-line (vl-prin1-to-string x) f))

(setq dump-file (open (getenv "QS_DUMP") "w"))
;; How many objects are live (not proxies): a drawing read without its
;; module must not pass for one read with it.
(write-line (strcat "rooms " (itoa (length (ssgetx-elecRoom)))) dump-file)
(setq e (entnext))
(while e
  (write-line "entity" dump-file)
  (dump-write dump-file (dump-entity-list (entget e)))
  (dump-write dump-file (entrecord e))
  (foreach piece (entexplode e) (dump-write dump-file (dump-clean piece)))
  (setq e (entnext e)))

(close dump-file)

(setq dump-file (open (getenv "QS_DUMP_ROWS") "w"))
(setq dump-db (projectdb-open (getvar "DWGPREFIX")))
(foreach table (projectdb-select dump-db "select name from sqlite_master where type = 'table' order by name")
  (write-line (strcat "table " (cdr (car table))) dump-file)
  (foreach row (projectdb-select dump-db (strcat "select * from \"" (cdr (car table)) "\" order by rowid"))
    (dump-write dump-file row)))
(projectdb-close dump-db)
(close dump-file)
(princ)
