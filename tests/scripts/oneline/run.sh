#!/usr/bin/env bash
# Makes a fresh project, runs NAME.lsp in its starter drawing (the script
# saves it), then NAME.reopen.lsp, when there is one, in a new process on
# the saved drawing.
#   run.sh QSCAD CHECK.lsp NAME.lsp FOLDER
set -eu
qscad=$1; check=$2; script=$3; folder=$4
rm -rf "$folder"
"$qscad" new-project "$folder" --name Job
"$qscad" run --lisp "$check" --drawing "$folder/Job.dxf" "$script"
reopen="${script%.lsp}.reopen.lsp"
if [ -f "$reopen" ]; then
  "$qscad" run --lisp "$check" --drawing "$folder/Job.dxf" "$reopen"
fi
