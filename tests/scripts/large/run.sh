#!/usr/bin/env bash
# A drawing of many entities, old-style polylines (a header, vertices and an
# end of sequence) among lines, circles and texts, opens, renders and saves:
# the saved entities are the ones read, in order, byte for byte (but for the
# handles of vertices, which are made anew on each save), and the file
# checks clean.
#   run.sh QSCAD WORK_DIR [COUNT]
set -eu
qscad=$1; work=$2; n=${3:-30000}
rm -rf "$work"; mkdir -p "$work"
cat > "$work/make.lsp" <<LSP
(setq i 0)
(repeat (/ $n 4)
  (entmake (list '(0 . "LINE") (cons 10 (list i 0.0 0.0)) (cons 11 (list i 10.0 0.0)) (cons 62 (1+ (rem i 7)))))
  (entmake (list '(0 . "CIRCLE") (cons 10 (list i 20.0 0.0)) (cons 40 (+ 0.5 (* 0.001 i)))))
  (entmake (list '(0 . "TEXT") (cons 10 (list i 30.0 0.0)) '(40 . 0.25) (cons 1 (strcat "T^" (itoa i)))))
  (entmake '((0 . "POLYLINE") (66 . 1) (70 . 1)))
  (entmake (list '(0 . "VERTEX") (cons 10 (list i 40.0 0.0))))
  (entmake (list '(0 . "VERTEX") (cons 10 (list (+ i 0.5) 41.0 0.0))))
  (entmake (list '(0 . "VERTEX") (cons 10 (list i 42.0 0.0)) '(42 . 0.5)))
  (entmake '((0 . "SEQEND")))
  (setq i (1+ i)))
(command "SAVEAS" "$work/a.dxf")
LSP
"$qscad" run --no-module --new-drawing "$work/new.dxf" "$work/make.lsp" > "$work/make.log" 2>&1 \
  || { cat "$work/make.log"; exit 1; }
echo "(command \"SAVEAS\" \"$work/b.dxf\")" > "$work/save.lsp"
"$qscad" run --no-module --drawing "$work/a.dxf" "$work/save.lsp" > "$work/save.log" 2>&1 \
  || { cat "$work/save.log"; exit 1; }
"$qscad" render "$work/b.dxf" "$work/b.png" > "$work/render.log" 2>&1 || { cat "$work/render.log"; exit 1; }
[ -s "$work/b.png" ] || { echo "FAILED: render wrote nothing"; exit 1; }

entities() { sed -n '/^ENTITIES$/,/^ENDSEC$/p' "$1"; }
# The same with the handles of vertices and ends of sequence masked.
steady() { entities "$1" | awk 'prev == "  0" {type = $0} prev == "  5" && (type == "VERTEX" || type == "SEQEND") {$0 = "*"} {print; prev = $0}'; }
count() { entities "$1" | grep -c "^$2\$" || true; }
failures=0
for kind in LINE CIRCLE TEXT POLYLINE VERTEX SEQEND; do
  want=$(( n / 4 )); [ "$kind" = VERTEX ] && want=$(( 3 * n / 4 ))
  got=$(count "$work/b.dxf" "$kind")
  [ "$got" -eq "$want" ] || { echo "FAILED: $got ${kind}s saved, $want made"; failures=$((failures + 1)); }
done
if ! cmp -s <(steady "$work/a.dxf") <(steady "$work/b.dxf"); then
  echo "FAILED: the saved ENTITIES section differs from the one read:"
  diff <(steady "$work/a.dxf") <(steady "$work/b.dxf") | head -20
  failures=$((failures + 1))
fi
checker=/work/shared/tools/dxf-check
if [ -x "$checker" ]; then
  "$checker" "$work/b.dxf" > "$work/check.log" 2>&1 || { cat "$work/check.log"; failures=$((failures + 1)); }
else
  echo "SKIPPED the file check: $checker is missing"
fi
[ "$failures" -eq 0 ] && echo "ok: $n entities read, rendered and saved"
exit "$failures"
