#!/usr/bin/env bash
# The REPL reads prompts' answers from standard input when it is a pipe:
# the prompt is shown and the result printed.
#   repl_pipe.sh QSCAD
set -u
output=$(printf '(getpoint "\\nPick: ")\n1,2\n' | "$1" repl --no-module 2>&1)
status=$?
echo "$output"
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
grep -qF -- "Pick: 1,2" <<<"$output" || { echo "no prompt with its answer"; exit 1; }
grep -qF -- "(1.0 2.0 0.0)" <<<"$output" || { echo "no result"; exit 1; }
# A result whose text is past the longest string (a list sharing its parts)
# is answered as an error, and the session goes on.
output=$(printf '(setq d nil)\n(repeat 40 (setq d (list d d)))\n(+ 1 2)\n' | "$1" repl --no-module 2>&1)
status=$?
[ "$status" -eq 0 ] || { echo "$output" | tail -5; echo "exit status $status after a huge result"; exit 1; }
grep -qF -- "; error: string too long" <<<"$output" || { echo "no error for a huge result"; exit 1; }
grep -qx -- "3" <<<"$output" || { echo "$output" | tail -5; echo "the session did not go on"; exit 1; }
exit 0
