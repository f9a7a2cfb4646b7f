#!/usr/bin/env bash
# A user at the command line of a project drawing (the REPL through a pipe):
# commands typed by name in any case, the module's commands among them,
# answers checked and asked again, drawing commands, and UNDO of a whole
# command.
#   typed_commands.sh QSCAD WORK_DIR
set -u
qscad=$1; work=$2
rm -rf "$work"; mkdir -p "$work"
"$qscad" new-project "$work/p" --name Job > /dev/null || exit 1
failures=0
expect() {  # expect WHAT TEXT: TEXT must be in the session's output
  grep -qF -- "$2" "$work/out.txt" || { echo "FAILED: $1 (no \"$2\")"; failures=$((failures + 1)); }
}
reject() {
  if grep -qF -- "$2" "$work/out.txt"; then echo "FAILED: $1 (\"$2\" shown)"; failures=$((failures + 1)); fi
}

# ROOM typed in lower case: an empty number and an unknown type are asked
# again, a room with no area is refused and its corners asked again.
cat > "$work/session.txt" <<'IN'
room

101
Open office
closet
open office
0,0
0,0
0,0

5,5
0,0
240,0
240,180
0,180

20,20
(length (ssgetx-elecRoom))
line
0,0
10,0
u
10,10
20,10

(getvar "CLAYER")
LAYER
new
E-POWER
set
E-POWER

circle
5,5
2
(cdr (assoc 8 (entget (entlast))))
undo
1
(cdr (assoc 0 (entget (entlast))))
HELP
(command "ROOM" "" "102" "Office" "" "300,0" "400,0" "400,100" "300,100" "" "310,10")
(length (ssgetx-elecRoom))
(getint "Int:")
x
7
(dwg-save)
IN
"$qscad" repl --drawing "$work/p/Job.dxf" < "$work/session.txt" > "$work/out.txt" 2>&1
status=$?
cat "$work/out.txt"
[ "$status" -eq 0 ] || { echo "FAILED: exit status $status"; failures=$((failures + 1)); }
reject "ROOM is a command" 'Unknown command "ROOM"'
expect "an empty room number is asked again" "A room needs a number."
expect "an unknown room type is asked again" "No such room type. The project has:"
expect "a room without area is refused" "A room needs an area above zero"
expect "the room is drawn" "Room 101 drawn."
expect "one room" $'\n1\n'
expect "U at a LINE point takes back the last segment" "Specify next point or [Undo]: u"
expect "the new layer is current for new objects" '"E-POWER"'
expect "UNDO takes back the whole CIRCLE" '"LINE"'
expect "HELP lists the built-in commands" "Commands: "
expect "HELP lists the module's commands" "LTGGROUP"
expect "(command \"ROOM\" ...) runs the companion's command" "Room 102 drawn."
expect "two rooms" $'\n2\n'
expect "a refused answer ends its line before the prompt comes again" $'Requires an integer value.\nInt:'
reject "no internal messages" "function failed"
# QUIT asks to save a drawing that differs from its file (Cancel stays in
# the session, Yes saves), and asks nothing when it does not; EXIT is QUIT.
quit_session() {  # quit_session NAME LINES...: runs the lines, output in $work/NAME.txt
  local name=$1; shift
  printf '%s\n' "$@" | "$qscad" repl --drawing "$work/p/Job.dxf" > "$work/$name.txt" 2>&1
  echo "exit status $?" >> "$work/$name.txt"
  cat "$work/$name.txt"
}
circles='(princ (strcat "circles: " (itoa (length (vl-remove-if-not (function (lambda (e) (= (cdr (assoc 0 (entget e))) "CIRCLE"))) (progn (setq e (entnext) all nil) (while e (setq all (cons e all) e (entnext e))) all))))))'
quit_session quit1 circle 500,500 5 quit c '(princ "still here")' QUIT y
quit_session quit2 "$circles" exit
quit_session quit3 circle 600,600 5 quit No
quit_session quit4 "$circles"
grep -qF "Save changes to Job.dxf? [Yes/No/Cancel] <Yes>: c" "$work/quit1.txt" || { echo "FAILED: QUIT asks before leaving a changed drawing"; failures=$((failures + 1)); }
grep -qF "still here" "$work/quit1.txt" || { echo "FAILED: Cancel stays in the session"; failures=$((failures + 1)); }
grep -qF "Saved $work/p/Job.dxf." "$work/quit1.txt" || { echo "FAILED: Yes saves"; failures=$((failures + 1)); }
grep -qF "Save changes" "$work/quit2.txt" && { echo "FAILED: an unchanged drawing is not asked about"; failures=$((failures + 1)); }
grep -qF "circles: 1" "$work/quit2.txt" || { echo "FAILED: the saved circle is in the file"; failures=$((failures + 1)); }
grep -qF "circles: 1" "$work/quit4.txt" || { echo "FAILED: No leaves the file as it was"; failures=$((failures + 1)); }
grep -qF "exit status 0" "$work/quit3.txt" || { echo "FAILED: QUIT ends the session"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "the command line behaved as a CAD user expects"
[ "$failures" -eq 0 ]
