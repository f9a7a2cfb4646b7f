#!/usr/bin/env bash
# UNDO, REDO and Esc keep the drawing and the project database in step: a
# command that wrote rows (ROOM, LTGGROUP, a command of the user's own) is
# taken back (and brought back) with its rows, also after the drawing was saved, and what is saved then
# reopens in a new process with the same rooms in the drawing and the
# database.
#   undo_rows.sh QSCAD WORK_DIR
set -u
qscad=$1; work=$2
rm -rf "$work"; mkdir -p "$work"
"$qscad" new-project "$work/p" --name Job > /dev/null || exit 1
failures=0
expect() {  # expect WHAT TEXT FILE: TEXT must be in FILE
  grep -qF -- "$2" "$3" || { echo "FAILED: $1 (no \"$2\")"; failures=$((failures + 1)); }
}

# What the drawing and the database hold: rooms drawn, room rows, groups
# drawn, group rows, and whether every room drawn has its row.
state='(list (length (ssgetx-elecRoom)) (nrows "tblRoomL") (length (all-of "QS_LTGGROUP")) (nrows "tblLtgGroup") (vl-every (function (lambda (r) (> (nrows (strcat "tblRoomL where ixRoomL = " (itoa (cdr (assoc 90 (entget r))))))  0))) (ssgetx-elecRoom)))'
helpers='(progn (defun nrows (table) (room-withDatabase (function (lambda (db) (cdr (assoc "n" (car (projectdb-select db (strcat "select count(*) as n from " table))))))))) (defun all-of (type / e out) (setq e (entnext)) (while e (if (= (cdr (assoc 0 (entget e))) type) (setq out (cons e out))) (setq e (entnext e))) out) (princ))'

cat > "$work/one.txt" <<IN
$helpers
room
101
Office
Office
0,0
240,0
240,180
0,180

20,20
ltggroup
Cove A
1
Area
10,10
100,10
100,100

50,50
room
102
Lab
Office
300,0
400,0
400,100
300,100

310,10
(princ "after three:")
$state
undo
1
(princ "after undo:")
$state
redo
(princ "after redo:")
$state
u
(princ "after u:")
$state
save
undo

(princ "after undo past the save:")
$state
(defun c:ADDROOMROW () (room-addRow "900" "Scratch" "Office") (command "LINE" "0,0" "50,50" "") (getpoint "\nOne more point: "))
addroomrow
ESC
(princ "after Esc:")
$state
(length (all-of "LINE"))
save
IN
"$qscad" repl --drawing "$work/p/Job.dxf" < "$work/one.txt" > "$work/one.out" 2>&1
cat "$work/one.out"
expect "three drawn" $'after three:\n(2 2 1 1 T)' "$work/one.out"
expect "UNDO takes back the second room and its row" $'Undone: ROOM'  "$work/one.out"
expect "one room, one group left" $'after undo:\n(1 1 1 1 T)' "$work/one.out"
expect "REDO brings back the room and its row" $'Redone: ROOM' "$work/one.out"
expect "both back" $'after redo:\n(2 2 1 1 T)' "$work/one.out"
expect "U takes them back again" $'after u:\n(1 1 1 1 T)' "$work/one.out"
expect "UNDO after a save takes back the group and its row" $'Undone: LTGGROUP' "$work/one.out"
expect "one room left" $'after undo past the save:\n(1 1 0 0 T)' "$work/one.out"
expect "Esc takes back the row and the line the command made" $'after Esc:\n(1 1 0 0 T)' "$work/one.out"
expect "no line left" $'\n0\n' "$work/one.out"

# A new process: the saved drawing and the database agree; a room drawn and
# undone there is gone from both after another save and reopen.
cat > "$work/two.txt" <<IN
$helpers
(princ "reopened:")
$state
room
103
Store
Office
0,300
50,300
50,350

10,310
undo

save
IN
"$qscad" repl --drawing "$work/p/Job.dxf" < "$work/two.txt" > "$work/two.out" 2>&1
cat "$work/two.out"
expect "reopened as saved" $'reopened:\n(1 1 0 0 T)' "$work/two.out"
expect "room 103 drawn" "Room 103 drawn." "$work/two.out"
printf '%s\n%s\n%s\n' "$helpers" '(princ "third:")' "$state" > "$work/three.txt"
"$qscad" repl --drawing "$work/p/Job.dxf" < "$work/three.txt" > "$work/three.out" 2>&1
cat "$work/three.out"
expect "room 103 gone from both" $'third:\n(1 1 0 0 T)' "$work/three.out"
# Rows that cannot be put back (another program holds the database locked)
# leave the drawing alone too; once the file is free, UNDO works.
python3 - "$work/p/Job qs_elec.qs" "$work" <<'PY' &
import os, sqlite3, sys, time
db, work = sys.argv[1], sys.argv[2]
for _ in range(600):
    if os.path.exists(work + "/go"):
        break
    time.sleep(0.05)
c = sqlite3.connect(db, isolation_level=None)
c.execute("BEGIN EXCLUSIVE")
open(work + "/locked", "w").close()
time.sleep(2)
c.execute("ROLLBACK")
c.close()
open(work + "/released", "w").close()
PY
waitfor() { echo "(progn (setq n 0) (while (and (not (findfile \"$work/$1\")) (< (setq n (1+ n)) 3000000))) (princ))"; }
cat > "$work/four.txt" <<IN
$helpers
room
104
Store
Office
0,400
50,400
50,450

10,410
(close (open "$work/go" "w"))
$(waitfor locked)
undo

$(waitfor released)
(princ "while locked:")
$state
undo

(princ "once free:")
$state
IN
QS_DB_BUSY_TIMEOUT_MS=200 "$qscad" repl --drawing "$work/p/Job.dxf" < "$work/four.txt" > "$work/four.out" 2>&1
wait
cat "$work/four.out"
expect "the locked file is reported" "could not be put back" "$work/four.out"
expect "nothing undone while locked" $'while locked:\n(2 2 0 0 T)' "$work/four.out"
expect "undone once free" $'once free:\n(1 1 0 0 T)' "$work/four.out"

[ "$failures" -eq 0 ] && echo "undo and Esc kept the drawing and its rows in step"
[ "$failures" -eq 0 ]
