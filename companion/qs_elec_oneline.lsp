;;; The project's distribution as a one-line (riser) diagram, drawn from its
;;; database: every piece of distribution equipment (tblPanel rows) as a
;;; box, fed by the equipment its feeder circuit comes from, laid out by the
;;; module's riser layout and joined by feeders.
;;;
;;; ONELINE-FROMDB draws the diagram in the current drawing, or brings it up
;;; to date: equipment already drawn keeps its place (also when the user
;;; moved it), new equipment is placed under its parent, equipment whose row
;;; is gone is removed, labels get the rows' current values, and only the
;;; feeders whose ends moved are routed again.
;;;
;;; What a run leaves on each equipment's name text (extended data of
;;; application "QS_RISER"): the row (1071), the box's upper-left corner
;;; (1010) and the ends of its feeder (1011, 1012) as they were laid out.
;;; Devices and feeders carry their rows themselves.

(setq *oneline-app* "QS_RISER"
      *oneline-layer* "E-ONELINE"
      *oneline-textLayer* "E-ONELINE-TEXT")

;; The names of the panel types.
(setq *oneline-typeNames*
  '((0 . "PANEL") (1 . "TRANSFORMER") (2 . "WIREWAY") (3 . "BUS GUTTER") (4 . "BREAKER") (5 . "UPS")
    (6 . "TRANSFER SWITCH") (7 . "GENERATOR") (8 . "MCC") (9 . "SWITCHBOARD") (10 . "LV PANEL")
    (11 . "RECURRING PANEL") (12 . "METER CENTER")))

;; Sizes follow the drawing's scale: one unit is a quarter of DIMSCALE.
(defun oneline-unit () (/ (getvar "DIMSCALE") 4.0))
(defun oneline-textHeight () (* 0.75 (oneline-unit)))

;;; ---------------------------------------------------------------------------
;;; Rows.

;; Every piece of distribution equipment with what the diagram shows of it:
;; its name, type, ratings, the equipment that feeds it (through the circuit
;; of its first feeder) and that feeder's protection and wire size.
(defun oneline-rows ()
  (room-withDatabase
    (function
      (lambda (db)
        (projectdb-select db
          (strcat "select p.ixPanel, p.sDescription, p.iPanelType, p.iBusAmps, p.VOLTS, p.dXFMRKva,"
                  " p.sPrimaryVolts, p.sFdrWireDescription1, p.ixUpCircuit1, b.iAmps as iFdrAmps,"
                  " c.ixPanel as ixUpPanel"
                  " from tblPanel p left join tblCircuit c on c.ixCircuit = p.ixUpCircuit1"
                  " left join tblBreaker b on b.ixBreaker = p.ixFdrBreaker1"
                  " where p.sDescription <> '*NewRecord*' order by p.iPanelType desc, p.sDescription, p.ixPanel"))))))

(defun oneline-field (row name) (cdr (assoc name row)))

(defun oneline-text (value)
  (cond ((null value) "")
        ((= (type value) 'STR) value)
        ((= (type value) 'INT) (itoa value))
        (T (rtos value 2 (if (equal value (fix value) 1e-9) 0 1)))))

;; The three lines of an equipment's label: its name; its type and rating;
;; the feeder that supplies it (protection and wire size), when it has one.
(defun oneline-labelLines (row / kind kva volts amps fdr amps-fdr)
  (setq kind (oneline-field row "iPanelType")
        volts (oneline-text (oneline-field row "VOLTS"))
        amps (oneline-field row "iBusAmps")
        kva (oneline-field row "dXFMRKva")
        fdr (oneline-text (oneline-field row "sFdrWireDescription1"))
        amps-fdr (oneline-field row "iFdrAmps"))
  (list (cons "name" (oneline-text (oneline-field row "sDescription")))
        (cons "rating"
              (vl-string-trim " "
                (strcat (cond ((cdr (assoc kind *oneline-typeNames*))) (""))
                        (if (and (= kind 1) kva (> kva 0))
                          (strcat " " (oneline-text kva) " KVA "
                                  (if (oneline-field row "sPrimaryVolts")
                                    (strcat (oneline-text (oneline-field row "sPrimaryVolts")) "-")
                                    "")
                                  volts)
                          (strcat (if (and amps (> amps 0)) (strcat " " (itoa amps) "A") "") " " volts)))))
        (cons "feeder"
              (if (and (oneline-field row "ixUpPanel") (or (/= fdr "") (and amps-fdr (> amps-fdr 0))))
                (vl-string-trim " "
                  (strcat "FDR " (if (and amps-fdr (> amps-fdr 0)) (strcat (itoa amps-fdr) "A ") "") fdr))
                ""))))

;; The box an equipment gets: wide enough for its longest line, three lines
;; high.
(defun oneline-boxSize (lines / h longest)
  (setq h (oneline-textHeight)
        longest 0)
  (foreach l lines (setq longest (max longest (strlen (cdr l)))))
  (list (max (* 8.0 (oneline-unit)) (+ (* longest 0.9 h) (* 2.0 h))) (* 6.0 h)))

;; Adds a piece of distribution equipment: its tblPanel row and, when
;; PARENT (a panel row) feeds it, a circuit of the parent for its feeder with
;; the protection of FEEDERAMPS (a tblBreaker rating, or nil) and the wire
;; description WIRE. Returns the new row's key.
(defun oneline-addRow (name panelType parent busAmps volts feederAmps wire)
  (room-withDatabase
    (function
      (lambda (db / ix breaker)
        (projectdb-exec db "insert into tblPanel (sDescription, iPanelType, iBusAmps, VOLTS) values (?, ?, ?, ?)"
                        (list name panelType (cond (busAmps) (0)) (cond (volts) (""))))
        (setq ix (room-lastKey db "tblPanel" "ixPanel"))
        (if parent
          (progn
            (projectdb-exec db "insert into tblCircuit (ixPanel) values (?)" (list parent))
            (setq breaker (if feederAmps
                            (cdr (assoc "ixBreaker" (car (projectdb-select db "select ixBreaker from tblBreaker where iAmps = ?"
                                                                           (list feederAmps)))))))
            (projectdb-exec db (strcat "update tblPanel set ixUpCircuit1 = ?, ixFdrBreaker1 = ?,"
                                       " sFdrWireDescription1 = ? where ixPanel = ?")
                            (list (room-lastKey db "tblCircuit" "ixCircuit") breaker wire ix))))
        ix))))

;;; ---------------------------------------------------------------------------
;;; What is already drawn.

;; (row . device) for every one-line device of the drawing that stands for a
;; tblPanel row.
(defun oneline-drawnDevices (/ out ix)
  (foreach e (ssgetx-oneLineDevice)
    (if (setq ix (cdr (assoc 90 (qs_elec-oneLineDiagram-getIndexes e))))
      (setq out (cons (cons ix e) out))))
  out)

;; (downstream row . feeder) for every feeder of the drawing.
(defun oneline-drawnFeeders (/ out ix)
  (foreach f (ssgetx-oneLineConnection)
    (if (setq ix (cdr (assoc 91 (qs_elec-oneLineDiagram-getIndexes f))))
      (setq out (cons (cons ix f) out))))
  out)

;; ((row . kind) . text) for every label text the diagram wrote.
(defun oneline-drawnLabels (/ e data out x)
  (setq e (entnext))
  (while e
    (setq data (entget e (list *oneline-app*)))
    (if (and (= (cdr (assoc 0 data)) "TEXT") (setq x (cdr (assoc *oneline-app* (cdr (assoc -3 data))))))
      (setq out (cons (cons (cons (cdr (assoc 1071 x)) (cdr (assoc 1000 x))) e) out)))
    (setq e (entnext e)))
  out)

;; The extended data of a label: its row, its kind and what the run laid
;; out (the box's corner, the feeder's ends).
(defun oneline-labelData (text / x)
  (cdr (assoc *oneline-app* (cdr (assoc -3 (entget text (list *oneline-app*)))))))

;;; ---------------------------------------------------------------------------
;;; Drawing.

(defun oneline-makeText (at text kind row corner ends)
  (entmake (list '(0 . "TEXT") (cons 8 *oneline-textLayer*) (cons 10 at) (cons 40 (oneline-textHeight))
                 (cons 1 text)
                 (list -3 (oneline-xdata kind row corner ends))))
  (entlast))

(defun oneline-xdata (kind row corner ends)
  (append (list *oneline-app* (cons 1000 kind) (cons 1071 row) (cons 1010 corner))
          (if ends (list (cons 1011 (car ends)) (cons 1012 (last ends))))))

;; Where a label line goes in a box whose upper-left corner is CORNER.
(defun oneline-linePlace (corner kind / h n)
  (setq h (oneline-textHeight)
        n (cond ((= kind "name") 1) ((= kind "rating") 2) (T 3)))
  (list (+ (car corner) h) (- (cadr corner) (* h (+ 0.4 (* 1.6 n)))) 0.0))

;; Brings a label text up to date: its contents, its position moved with its
;; equipment (so a label the user moved keeps its place beside the box), and
;; what the run laid out.
(defun oneline-updateText (e text corner ends / data old offset at)
  (setq data (entget e (list *oneline-app*))
        old (cdr (assoc 1010 (oneline-labelData e)))
        offset (if old (mapcar '- corner old) '(0.0 0.0 0.0))
        at (mapcar '+ (cdr (assoc 10 data)) offset))
  (setq data (subst (cons 10 at) (assoc 10 data) data)
        data (subst (cons 1 text) (assoc 1 data) data)
        data (subst (list -3 (oneline-xdata (cdr (assoc 1000 (oneline-labelData e)))
                                            (cdr (assoc 1071 (oneline-labelData e))) corner ends))
                    (assoc -3 data) data))
  (entmod data))

(defun oneline-insertBox (row ix corner lowerRight)
  (qs_elec-oneLineDiagram-insertPanel "Panel" ix corner lowerRight "" nil "" nil "" nil nil
                                      "" *oneline-textLayer* *oneline-textLayer* "" 0.0 (oneline-textHeight) 0.0
                                      nil T))

(defun oneline-pointsEqual (a b)
  (and a b (< (distance a b) 1e-6)))

;;; ---------------------------------------------------------------------------
;;; The command.

;; Draws or updates the diagram; returns the counts
;; (("placed" . n) ("kept" . n) ("removed" . n) ("routed" . n) ("feeders kept" . n)).
(defun oneline-fromDatabase (/ rows devices feeders labels index entries layout placed kept removed routed
                               feedersKept u i row ix parent device box corner lowerRight lines route feeder
                               indexes label data ends size)
  (regapp *oneline-app*)
  (setq rows (oneline-rows)
        devices (oneline-drawnDevices)
        feeders (oneline-drawnFeeders)
        labels (oneline-drawnLabels)
        u (oneline-unit)
        placed 0 kept 0 removed 0 routed 0 feedersKept 0
        i 0)
  ;; Row key -> position in the layout.
  (foreach row rows
    (setq index (cons (cons (oneline-field row "ixPanel") i) index)
          i (1+ i)))
  ;; Equipment whose row is gone goes, with its feeder and labels.
  (foreach d devices
    (if (not (assoc (car d) index))
      (progn
        (if (assoc (car d) feeders) (entdel (cdr (assoc (car d) feeders))))
        (foreach l labels (if (= (caar l) (car d)) (entdel (cdr l))))
        (entdel (cdr d))
        (setq removed (1+ removed)))))
  ;; The layout's input: parent position, box size, and the box already drawn.
  (setq entries
    (mapcar
      (function
        (lambda (row / up size drawn)
          (setq up (cdr (assoc (oneline-field row "ixUpPanel") index))
                size (oneline-boxSize (oneline-labelLines row))
                drawn (cdr (assoc (oneline-field row "ixPanel") devices)))
          (append (list (if up up -1) (car size) (cadr size))
                  (if drawn (qs_elec-oneLineDiagram-getPanelPoints drawn)))))
      rows))
  (setq layout (qs_elec-oneLineDiagram-layoutRiser (* 2.0 u) (* 4.0 u) '(0.0 0.0 0.0) entries))
  ;; Boxes and labels.
  (setq i 0)
  (foreach row rows
    (setq ix (oneline-field row "ixPanel")
          box (nth i layout)
          corner (car box)
          lowerRight (cadr box)
          device (cdr (assoc ix devices)))
    (if device
      (setq kept (1+ kept))
      (progn
        (setq device (oneline-insertBox row ix corner lowerRight)
              devices (cons (cons ix device) devices)
              placed (1+ placed))))
    (foreach line (oneline-labelLines row)
      (setq label (cdr (assoc (cons ix (car line)) labels)))
      (cond ((= (cdr line) "") (if label (entdel label)))
            (label (oneline-updateText label (cdr line) corner (oneline-labelEnds label)))
            (T (oneline-makeText (oneline-linePlace corner (car line)) (cdr line) (car line) ix corner nil))))
    (setq i (1+ i)))
  ;; Feeders: new ones as laid out; existing ones routed again only when
  ;; their ends moved since the last run (the name text remembers them).
  (setq i 0
        labels (oneline-drawnLabels))
  (foreach row rows
    (setq ix (oneline-field row "ixPanel")
          route (caddr (nth i layout))
          parent (oneline-field row "ixUpPanel")
          feeder (cdr (assoc ix feeders))
          label (cdr (assoc (cons ix "name") labels)))
    (if (and feeder
             (or (null route)
                 (not (equal (cdr (assoc 90 (qs_elec-oneLineDiagram-getIndexes feeder))) parent))))
      (progn (entdel feeder) (setq feeder nil)))
    (if route
      (progn
        (setq ends (if label (oneline-labelEnds label)))
        (cond ((null feeder)
               (qs_elec-oneLineDiagram-connect (cond ((oneline-field row "ixUpCircuit1")) (0))
                                               (cdr (assoc parent devices)) (cdr (assoc ix devices)) 1
                                               nil "" (oneline-textHeight) nil route)
               (setq routed (1+ routed)))
              ((and (oneline-pointsEqual (car ends) (car route)) (oneline-pointsEqual (last ends) (last route)))
               (setq feedersKept (1+ feedersKept)))
              (T
               (qs_elec-oneLineDiagram-setFeederPoints feeder route)
               (setq routed (1+ routed))))
        (if label (oneline-updateText label (cdr (assoc 1 (entget label))) (car (nth i layout)) route))))
    (setq i (1+ i)))
  (list (cons "placed" placed) (cons "kept" kept) (cons "removed" removed) (cons "routed" routed)
        (cons "feeders kept" feedersKept)))

;; The feeder ends a name text remembers: (start end), or nil.
(defun oneline-labelEnds (text / x)
  (setq x (oneline-labelData text))
  (if (assoc 1011 x) (list (cdr (assoc 1011 x)) (cdr (assoc 1012 x)))))

;; ONELINE-FROMDB: the user's command.
(defun c:ONELINE-FROMDB (/ counts)
  (setq counts (oneline-fromDatabase))
  (princ (strcat "\nOne-line diagram: " (itoa (cdr (assoc "placed" counts))) " placed, "
                 (itoa (cdr (assoc "kept" counts))) " kept, " (itoa (cdr (assoc "removed" counts))) " removed, "
                 (itoa (cdr (assoc "routed" counts))) " feeders routed."))
  (princ))
