#!/usr/bin/env bash
# The repairs of a drawing another program wrote, as the user sees them:
# qscad audit lists them by kind, render and opening print one line, AUDIT
# lists them in the editor; a drawing that needs none says so.
# usage: run.sh QSCAD WORKDIR
set -euo pipefail
qscad=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work"

fail() { echo "FAIL: $*"; exit 1; }

# A DIMSTYLE naming its text style where a handle belongs, a layer record
# with a name no layer may have, a line on that layer.
printf '%s\n' 0 SECTION 2 HEADER 9 '$ACADVER' 1 AC1015 9 '$HANDSEED' 5 100 0 ENDSEC \
  0 SECTION 2 TABLES 0 TABLE 2 LAYER 5 2 70 1 \
  0 LAYER 5 10 100 AcDbSymbolTableRecord 100 AcDbLayerTableRecord 2 'A?B' 70 0 62 1 6 Continuous 0 ENDTAB \
  0 TABLE 2 DIMSTYLE 5 A 70 1 \
  0 DIMSTYLE 105 B 100 AcDbSymbolTableRecord 100 AcDbDimStyleTableRecord 2 Standard 70 0 340 Standard 0 ENDTAB \
  0 ENDSEC 0 SECTION 2 ENTITIES \
  0 LINE 5 20 100 AcDbEntity 8 'A?B' 100 AcDbLine 10 0 20 0 11 4 21 3 0 ENDSEC 0 EOF > other.dxf

"$qscad" audit other.dxf > audit.txt || fail "audit refused the drawing: $(cat audit.txt)"
expected='other.dxf: 2 repairs made while reading: null pointers 1, renamed records 1

null pointers (1):
  line 65: group 340 holds "Standard", not a handle: read as a null pointer

renamed records (1):
  line 35: LAYER "A?B" is not a valid name: renamed "A_B"'
[ "$(cat audit.txt)" = "$expected" ] || fail "audit printed:
$(cat audit.txt)"

"$qscad" render --no-module other.dxf other.png > render.txt 2>&1 || fail "render failed: $(cat render.txt)"
grep -qx 'qscad: other.dxf: 2 repairs made while reading: null pointers 1, renamed records 1 (qscad audit lists them)' render.txt ||
  fail "render printed: $(cat render.txt)"

printf 'AUDIT\nquit\n' | "$qscad" repl --no-module --drawing other.dxf > repl.txt 2>&1 || fail "repl failed"
grep -q 'other.dxf: 2 repairs made while reading: null pointers 1, renamed records 1 (AUDIT lists them)' repl.txt ||
  fail "opening printed: $(cat repl.txt)"
grep -q 'line 35: LAYER "A?B" is not a valid name: renamed "A_B"' repl.txt || fail "AUDIT printed: $(cat repl.txt)"

# Our own drawing needs no repair.
echo '(dwg-saveas "saved.dxf")' > save.lsp
"$qscad" run --no-module --drawing other.dxf save.lsp > save.txt 2>&1 || fail "save failed: $(cat save.txt)"
[ "$("$qscad" audit saved.dxf)" = "saved.dxf: No repairs were needed." ] || fail "the saved drawing needs repairs"

# A file that cannot be read: the line and the reason, and a failed run.
printf '%s\n' 0 SECTION 2 ENTITIES 0 CIRCLE 8 0 40 x 0 ENDSEC 0 EOF > broken.dxf
if "$qscad" audit broken.dxf > broken.txt 2>&1; then fail "a broken file was read"; fi
grep -q 'line 10: group 40 expects a number, found "x"' broken.txt || fail "broken file: $(cat broken.txt)"
echo "audit: all checks passed"
