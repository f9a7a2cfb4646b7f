#!/usr/bin/env bash
# Makes a fresh project with qscad new-project, then runs a script in its
# starter drawing.
#   run.sh QSCAD CHECK.lsp SCRIPT.lsp FOLDER
set -eu
qscad=$1; check=$2; script=$3; folder=$4
rm -rf "$folder"
"$qscad" new-project "$folder" --name Job
"$qscad" run --lisp "$check" --drawing "$folder/Job.dxf" "$script"
