#!/usr/bin/env bash
# Opening a project drawing loads the module and every companion file; none
# of them may stop at an error while loading (a misplaced parenthesis turns
# the rest of a function into top-level code that runs, and fails, at load).
#   loads_cleanly.sh QSCAD WORK_DIR
set -u
qscad=$1; work=$2
rm -rf "$work"; mkdir -p "$work"
"$qscad" new-project "$work/p" --name Job > /dev/null || exit 1
echo '(princ "\nloaded\n")' > "$work/probe.lsp"
out=$("$qscad" run --drawing "$work/p/Job.dxf" "$work/probe.lsp" 2>&1) || { echo "$out"; exit 1; }
echo "$out"
if grep -q "; error" <<< "$out"; then echo "FAILED: an error while loading"; exit 1; fi
grep -q "^loaded$" <<< "$out" || { echo "FAILED: the probe did not run"; exit 1; }
