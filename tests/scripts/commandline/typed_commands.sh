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
[ "$failures" -eq 0 ] && echo "the command line behaved as a CAD user expects"
[ "$failures" -eq 0 ]
