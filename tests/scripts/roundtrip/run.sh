#!/usr/bin/env bash
# Open -> save -> open, every way a user can, over the demo project: the
# drawing's objects and the project's rows must come back as they were.
#   run.sh QSCAD SOURCE_DIR WORK_DIR
# Reference: the dump taken in the process that drew the demo, right after it
# saved. Each way starts from a copy of that saved project, saves it, and is
# dumped again in a fresh process; both dumps must match.
set -eu
qscad=$1; src=$2; work=$3
here=$(cd "$(dirname "$0")" && pwd)
module=$(dirname "$qscad")/qs_duzuVir23i64.arx
export QS_PHOTOMETRY_DIR="$src/data/photometry" QS_DEMO_DIR="$src/data/demo"
rm -rf "$work"; mkdir -p "$work"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

"$qscad" new-project "$work/pristine" --name plan > /dev/null
cat > "$work/make.lsp" <<LSP
(load "$src/data/demo/demo.lsp")
(load "$here/dump.lsp")
LSP
QS_DUMP="$work/ref.txt" QS_DUMP_ROWS="$work/ref-rows.txt" \
  "$qscad" run --drawing "$work/pristine/plan.dxf" "$work/make.lsp" > "$work/make.log" 2>&1 \
  || { cat "$work/make.log"; exit 1; }
grep -q '^rooms 4$' "$work/ref.txt" || fail "the demo drew $(head -1 "$work/ref.txt"), not 4 rooms"
echo '(dwg-save)' > "$work/save.lsp"
printf '(arxload "%s")\n(dwg-save)\n' "$module" > "$work/arxload-save.lsp"
printf '(dwg-open "%s")\n(dwg-save)\n' "$work/reopen/plan.dxf" > "$work/open-save.lsp"

# The entity records of ACAD_PROXY_ENTITY objects in a DXF file, handles kept.
proxies() { awk '/^ACAD_PROXY_ENTITY$/ {p = 1} p && /^  0$/ && seen {p = 0} p {print; seen = 1} !p {seen = 0}' "$1"; }
# Entity types and layers of a plain export, in order, handles left out.
plain() {
  "$qscad" export-plain "$1" "$2" > /dev/null
  awk 'prev == "  0" {type = $0} prev == "  8" {print type, $0} {prev = $0}' "$2"
}

check() {  # check NAME: dump the reopened copy and compare with the reference
  local name=$1
  QS_DUMP="$work/$name.txt" QS_DUMP_ROWS="$work/$name-rows.txt" \
    "$qscad" run --drawing "$work/reopen/plan.dxf" "$here/dump.lsp" > "$work/$name-dump.log" 2>&1 \
    || { fail "$name: cannot dump"; cat "$work/$name-dump.log"; return; }
  cmp -s "$work/ref.txt" "$work/$name.txt" || { fail "$name: the drawing's objects changed";
                                               diff "$work/ref.txt" "$work/$name.txt" | head -20; }
  cmp -s "$work/ref-rows.txt" "$work/$name-rows.txt" || { fail "$name: the project's rows changed";
                                                         diff "$work/ref-rows.txt" "$work/$name-rows.txt" | head -20; }
}

way() {  # way NAME COMMAND...: run the command on a fresh copy, then check
  local name=$1; shift
  rm -rf "$work/reopen"; cp -r "$work/pristine" "$work/reopen"
  if ! "$@" > "$work/$name.log" 2>&1 < /dev/null; then fail "$name: $*"; cat "$work/$name.log"; return; fi
  check "$name"
}

way run "$qscad" run --drawing "$work/reopen/plan.dxf" "$work/save.lsp"
way dwg-open "$qscad" run --new-drawing "$work/other.dxf" "$work/open-save.lsp"
rm -f "$work/other.dxf"
way repl sh -c "echo '(dwg-save)' | '$qscad' repl --drawing '$work/reopen/plan.dxf'"
way arxload "$qscad" run --no-module --drawing "$work/reopen/plan.dxf" "$work/arxload-save.lsp"
way no-module "$qscad" run --no-module --drawing "$work/reopen/plan.dxf" "$work/save.lsp"
# Without the module its objects stay proxies, written back byte for byte.
proxies "$work/pristine/plan.dxf" > "$work/proxies-before.txt"
proxies "$work/reopen/plan.dxf" > "$work/proxies-after.txt"
[ -s "$work/proxies-before.txt" ] || fail "no proxy entities found in the demo drawing"
cmp -s "$work/proxies-before.txt" "$work/proxies-after.txt" || fail "no-module: proxies were not written back unchanged"

# A copy with plain copies beside the plug-in objects, saved over the
# drawing, opens as the drawing it was.
way keep-objects sh -c "'$qscad' export-plain '$work/reopen/plan.dxf' '$work/reopen/plan.dxf' --keep-objects \
  && grep -q QS_PLAIN_COPY '$work/reopen/plan.dxf' && '$qscad' run --drawing '$work/reopen/plan.dxf' '$work/save.lsp'"

# What other programs get: a plain export (and a picture) of the saved copy
# match those of the original.
way export "$qscad" run --drawing "$work/reopen/plan.dxf" "$work/save.lsp"
plain "$work/pristine/plan.dxf" "$work/plain-before.dxf" > "$work/plain-before.txt"
plain "$work/reopen/plan.dxf" "$work/plain-after.dxf" > "$work/plain-after.txt"
cmp -s "$work/plain-before.txt" "$work/plain-after.txt" || { fail "export-plain: the exploded entities changed";
                                                             diff "$work/plain-before.txt" "$work/plain-after.txt" | head; }
"$qscad" render "$work/reopen/plan.dxf" "$work/plan.png" > /dev/null && [ -s "$work/plan.png" ] || fail "render"

# A drawing named on the command line that is not there is an error.
if "$qscad" run --drawing "$work/no-such.dxf" "$work/save.lsp" > "$work/missing.log" 2>&1; then
  fail "a missing drawing was opened as a new one"
fi
grep -q "no-such.dxf" "$work/missing.log" || fail "the error does not name the missing drawing"
[ ! -e "$work/no-such.dxf" ] || fail "a missing drawing was created"

[ "$failures" -eq 0 ] && echo "every way gave the drawing and its rows back unchanged"
[ "$failures" -eq 0 ]
