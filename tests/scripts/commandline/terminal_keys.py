#!/usr/bin/env python3
"""A user at a terminal: the REPL runs in a pseudo-terminal and receives keys
as a terminal sends them (Enter as CR, Esc alone, arrows as escape
sequences). Checks ROOM typed by name, a bad room type asked again, Esc in
the middle of ROOM (drawing and rows unchanged), UNDO after ROOM (room and
row gone), history recall and editing, Enter repeating the last command, U
and C at point prompts, no blank line after typed answers, QUIT asking to
save.
    terminal_keys.py QSCAD WORK_DIR
"""
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import time

qscad, work = sys.argv[1], sys.argv[2]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
subprocess.run([qscad, "new-project", os.path.join(work, "p"), "--name", "Job"], check=True,
               stdout=subprocess.DEVNULL)

master, slave = pty.openpty()
proc = subprocess.Popen([qscad, "repl", "--drawing", os.path.join(work, "p", "Job.dxf")],
                        stdin=slave, stdout=slave, stderr=slave, start_new_session=True)
os.close(slave)
seen = ""      # everything the terminal showed, line ends as \n
failures = []


def read_until(text, timeout=20.0):
    """Reads the terminal until text has appeared after the last send."""
    global seen, mark
    end = time.time() + timeout
    while text not in seen[mark:]:
        left = end - time.time()
        if left <= 0:
            return False
        ready, _, _ = select.select([master], [], [], left)
        if ready:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                return False
            if not chunk:
                return False
            seen += chunk.decode("utf-8", "replace").replace("\r\n", "\n")
    mark = seen.index(text, mark) + len(text)
    return True


mark = 0


def step(what, keys, expect):
    if keys:
        os.write(master, keys.encode())
    if not read_until(expect):
        print("FAILED at", what, repr(seen[-400:]), file=sys.stderr, flush=True)
        failures.append(f"{what}: no {expect!r} (last shown: {seen[-300:]!r})")


state = ('(list (length (ssgetx-elecRoom)) (cdr (assoc "n" (car (room-withDatabase (function (lambda (db) '
         '(projectdb-select db "select count(*) as n from tblRoomL"))))))))\r')

step("the prompt", "", "Command: ")
step("ROOM typed by name", "room\r", "Room number: ")
step("number", "101\r", "Room use: ")
step("use", "Office\r", "Room type <Office>: ")
step("a bad room type is asked again", "lab\r", "No such room type.")
step("the type prompt again", "", "Room type <Office>: ")
step("type in any case", "office\r", "Specify first room point:")
for p in ["0,0", "240,0", "240,180", "0,180"]:
    step("corner " + p, p + "\r", "point")
step("finish", "\r", "Specify room info location:")
step("label", "20,20\r", "Room 101 drawn.")
step("one room, one row", state, "(1 1)")

step("a second room", "room\r", "Room number: ")
step("number", "102\r", "Room use: ")
step("use", "Lab\r", "Room type <Office>: ")
step("type by Enter", "\r", "Specify first room point:")
step("corner", "300,0\r", "Specify next room point")
step("corner", "400,0\r", "Specify next room point")
step("Esc in the middle of ROOM", "\x1b", "*Cancel*")
step("back at the prompt", "", "Command: ")
step("drawing and rows as before", state, "(1 1)")

step("UNDO after ROOM", "undo\r", "<1>: ")
step("undone", "\r", "Undone: ROOM")
step("room and row gone", state, "(0 0)")

step("a LISP line", "(+ 1 2)\r", "\n3\n")
step("Up recalls it; Left, Backspace and typing edit it", "\x1b[A\x1b[D\x7f40\r", "\n41\n")
step("Ctrl-A goes to the line's start", "+ 2 3)\x01(\r", "\n5\n")
step("Up twice goes further back", "\x1b[A\x1b[A\r", "\n41\n")

step("LINE", "line\r", "Specify first point: ")
step("first point", "0,0\r", "Specify next point or [Undo]: ")
step("second point", "10,0\r", "Specify next point or [Undo]: ")
step("U takes back the last pick", "u\r", "Specify next point or [Undo]: ")
step("another point", "10,10\r", "Specify next point or [Undo]: ")
step("third point", "0,10\r", "Specify next point or [Close/Undo]: ")
step("C closes", "c\r", "Command: ")
step("two lines and the closing one", '(length (vl-remove-if-not (function (lambda (e) (= (cdr (assoc 0 (entget e))) "LINE"))) (progn (setq e (entnext) all nil) (while e (setq all (cons e all) e (entnext e))) all)))\r', "\n3\n")
step("Enter at the empty prompt repeats the last command", "line\r", "Specify first point: ")
step("Esc ends it", "\x1b", "Command: ")
step("Enter repeats", "\r", "LINE\nSpecify first point: ")
step("Esc ends it", "\x1b", "*Cancel*")

step("QUIT asks to save the changed drawing", "quit\r", "Save changes to Job.dxf? [Yes/No/Cancel] <Yes>: ")
os.write(master, b"n\r")
try:
    status = proc.wait(timeout=20)
except subprocess.TimeoutExpired:
    proc.kill()
    status = None
    failures.append("QUIT did not end the session")
if status not in (0, None):
    failures.append(f"exit status {status}")
read_until("\0", timeout=0.5)  # whatever is left

# Typed answers are followed by the next prompt on the next line, not by a
# blank line.
for text in ["Room number: 101\nRoom use: Office\nRoom type <Office>: lab\n",
             "Command: undo\nEnter the number of operations to undo <1>: \nUndone: ROOM"]:
    if text not in seen:
        failures.append(f"no blank line after answers: {text!r} not shown")

print(seen)
for f in failures:
    print("FAILED:", f)
if not failures:
    print("the terminal session behaved as a CAD user expects")
sys.exit(1 if failures else 0)
