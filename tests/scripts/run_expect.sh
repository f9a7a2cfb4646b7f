#!/usr/bin/env bash
# Runs a command and checks its exit status and that its output (standard
# output and error together) contains a text.
#   run_expect.sh EXPECTED_STATUS TEXT -- COMMAND...
# A TEXT of the form @FILE means: the first line of FILE after ";; expect: ".
set -u
expected=$1; text=$2; shift 3
if [ "${text#@}" != "$text" ]; then
  text=$(head -n 1 "${text#@}"); text=${text#;; expect: }
fi
output=$("$@" 2>&1)
status=$?
if [ "$status" -ne "$expected" ]; then
  echo "exit status $status, expected $expected"; echo "$output"; exit 1
fi
if ! grep -qF -- "$text" <<<"$output"; then
  echo "output does not contain: $text"; echo "$output"; exit 1
fi
echo "$output"
