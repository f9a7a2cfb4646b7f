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
