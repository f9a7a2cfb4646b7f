#!/usr/bin/env bash
# Plots of the demo project and its drawings in other programs.
#   run.sh QSCAD SOURCE_DIR WORK_DIR
# - at 1/8" = 1'-0" on ANSI D the 40 ft partition of the demo floor is 5 in
#   (360 pt) long on paper;
# - the PDF plot's text is text (pdftotext finds the room labels);
# - every drawing file qscad writes (the demo's drawings, a new project's
#   starter drawing, the symbol library, both exports) opens in LibreCAD;
#   the copy with plain copies shows the plug-in objects there, the proxies
#   alone do not.
set -eu
qscad=$1; src=$2; work=$3
export QS_PHOTOMETRY_DIR="$src/data/photometry" QS_DEMO_DIR="$src/data/demo"
rm -rf "$work"; mkdir -p "$work"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
skip() { echo "SKIPPED: $*"; }

"$qscad" new-project "$work/demo" --name plan > /dev/null
"$qscad" run --drawing "$work/demo/plan.dxf" "$src/data/demo/demo.lsp" > "$work/demo.log" 2>&1 \
  || { cat "$work/demo.log"; exit 1; }
plan="$work/demo/plan.dxf"

scale="1/8\" = 1'-0\""
"$qscad" render "$plan" "$work/plan.svg" --paper "ANSI D" --scale "$scale" > /dev/null || fail "render to SVG"
"$qscad" render "$plan" "$work/plan.pdf" --paper "ANSI D" --scale "$scale" > /dev/null || fail "render to PDF"
/usr/bin/python3 - "$work/plan.svg" <<'PY' || fail "the SVG plot does not measure right"
import re, sys
svg = open(sys.argv[1], encoding="utf-8").read()
head = re.search(r'<svg[^>]*width="([\d.]+)pt" height="([\d.]+)pt"', svg)
assert head and abs(float(head.group(1)) - 34 * 72) < 0.01 and abs(float(head.group(2)) - 22 * 72) < 0.01, \
    "not ANSI D landscape: %s" % (head.groups() if head else None)
# Every straight piece of every path, in points.
lengths = []
for d in re.findall(r' d="([^"]*)"', svg):
    pts = [(float(x), float(y)) for x, y in re.findall(r'[ML] ([-\d.]+) ([-\d.]+)', d)]
    lengths += [((b[0] - a[0]) ** 2 + (b[1] - a[1]) ** 2) ** 0.5 for a, b in zip(pts, pts[1:])]
# The partition at x = 300 runs 480 in (40 ft): 5 in on paper. The outline's
# 60 ft side is 7.5 in.
near = lambda v: any(abs(l - v) < 0.05 for l in lengths)
assert near(5 * 72), "no 5 in (360 pt) wall among %d segments" % len(lengths)
assert near(7.5 * 72), "no 7.5 in (540 pt) wall"
print("40 ft wall: 5 in on paper")
PY
if command -v pdftotext > /dev/null; then
  pdftotext "$work/plan.pdf" "$work/plan.txt"
  grep -q "Room 103" "$work/plan.txt" || fail "pdftotext does not find \"Room 103\" in the PDF plot"
  grep -q "Open Office" "$work/plan.txt" || fail "pdftotext does not find \"Open Office\" in the PDF plot"
else
  skip "pdftotext is missing (poppler-utils, scripts/install-deps.sh): PDF text not checked"
fi

# The files qscad writes.
"$qscad" export-plain "$plan" "$work/plain.dxf" > /dev/null || fail "export-plain"
"$qscad" export-plain "$plan" "$work/keep.dxf" --keep-objects > /dev/null || fail "export-plain --keep-objects"
# The same from a save, with PLAINCOPIES on; the drawing saved that way
# opens here as the plain export says it is.
cat > "$work/save.lsp" <<LSP
(setvar "PLAINCOPIES" 1)
(command "SAVEAS" "$work/saved.dxf")
(setvar "PLAINCOPIES" 0)
LSP
cp "$plan" "$work/plan-copy.dxf"
"$qscad" run --drawing "$work/plan-copy.dxf" "$work/save.lsp" > "$work/save.log" 2>&1 || { fail "SAVEAS with PLAINCOPIES 1"; cat "$work/save.log"; }
grep -q QS_PLAIN_COPY "$work/saved.dxf" || fail "SAVEAS with PLAINCOPIES 1 wrote no plain copies"
"$qscad" export-plain "$work/saved.dxf" "$work/saved-plain.dxf" > /dev/null || fail "reading the saved copy back"
files=("$plan" "$work/demo/oneline.dxf" "$work/plain.dxf" "$work/keep.dxf" "$work/saved.dxf")
"$qscad" new-project "$work/starter" --name starter > /dev/null && files+=("$work/starter/starter.dxf")
for f in "$src"/data/symbols/*.dxf; do files+=("$f"); done

# The copy with plain copies opens here as the drawing it came from.
"$qscad" export-plain "$work/keep.dxf" "$work/keep-plain.dxf" > /dev/null || fail "reading the copy back"
# Entity types and layers in order; handles differ (the copies took some).
listing() { awk 'prev == "  0" {type = $0} prev == "  8" {print type, $0} {prev = $0}' "$1"; }
listing "$work/plain.dxf" > "$work/plain.txt"; listing "$work/keep-plain.dxf" > "$work/keep-plain.txt"
cmp -s "$work/plain.txt" "$work/keep-plain.txt" || { fail "the plain copies came back as entities of their own";
                                                   diff "$work/plain.txt" "$work/keep-plain.txt" | head; }
listing "$work/saved-plain.dxf" > "$work/saved-plain.txt"
cmp -s "$work/plain.txt" "$work/saved-plain.txt" || { fail "the saved plain copies came back as entities of their own";
                                                   diff "$work/plain.txt" "$work/saved-plain.txt" | head; }

if [ -x /work/shared/tools/dxf-check ]; then
  /work/shared/tools/dxf-check "$work/keep.dxf" > "$work/check.log" 2>&1 || { fail "dxf-check refuses keep.dxf"; cat "$work/check.log"; }
else
  skip "/work/shared/tools/dxf-check is missing"
fi

# How much of a page LibreCAD inks: dark pixels of its PDF at 20 dpi.
ink() {
  pdftoppm -r 20 -gray "$1" "$work/ink" && /usr/bin/python3 - "$work/ink-1.pgm" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
parts = data.split(maxsplit=4)
w, h = int(parts[1]), int(parts[2])
pixels = parts[4][-w * h:]
print(sum(1 for p in pixels if p < 200))
PY
}

if command -v librecad > /dev/null; then
  mkdir -p "$work/lc"
  for f in "${files[@]}"; do
    name=$(basename "$f" .dxf)
    cp "$f" "$work/lc/$name.dxf"
    # A file LibreCAD cannot read leaves it waiting on a message box: the
    # timeout and the missing PDF tell.
    if ! (cd "$work/lc" && QT_QPA_PLATFORM=offscreen timeout 120 librecad dxf2pdf -a "$name.dxf") > "$work/lc/$name.log" 2>&1 \
       || ! grep -q DONE "$work/lc/$name.log" || [ ! -s "$work/lc/$name.pdf" ]; then
      fail "LibreCAD cannot open $f"; cat "$work/lc/$name.log"
    fi
  done
  if command -v pdftoppm > /dev/null && [ -s "$work/lc/plan.pdf" ] && [ -s "$work/lc/keep.pdf" ]; then
    proxies=$(ink "$work/lc/plan.pdf"); copies=$(ink "$work/lc/keep.pdf")
    echo "LibreCAD inks $proxies pixels of the drawing with proxies only, $copies with plain copies"
    [ "$copies" -gt $((proxies + proxies / 10)) ] || fail "the plain copies do not show in LibreCAD"
  fi
else
  skip "librecad is not installed (scripts/install-deps.sh): files not opened in it"
fi

[ "$failures" -eq 0 ] && echo "plots measure right and every drawing file opens elsewhere"
[ "$failures" -eq 0 ]
