#!/usr/bin/env bash
# Reading a photometric file of 181 vertical by 361 horizontal angles (65 341
# candela values, ten to a line, commas between them, CRLF line ends) with
# the companion's photometry-readIES, against a plain Python reader that
# splits the numbers after the TILT line and cuts the table into rows.
#   bench/compare/photometry_read.sh [QSCAD]
set -u
qscad=${1:-build/release/bin/qscad}
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
python3 - "$work/big.ies" <<'PY'
import sys
nv, nh = 181, 361
lines = ["IESNA:LM-63-2002", "[TEST] large table", "TILT=NONE",
         "1 1000 1 %d %d 1 1 0.5 0.5 0" % (nv, nh), "1.0 1.0 100",
         " ".join("%.1f" % (i * 0.5) for i in range(nv)), " ".join("%.1f" % i for i in range(nh))]
for h in range(nh):
    row = ["%.2f" % (1000 - v * 3.1 + h * 0.01) for v in range(nv)]
    lines += [",".join(row[k:k + 10]) for k in range(0, nv, 10)]
open(sys.argv[1], "w").write("\r\n".join(lines) + "\r\n")
PY
cat > "$work/read.lsp" <<LSP
(setq runs 5 start (getvar "MILLISECS"))
(repeat runs (setq d (photometry-readIES "$work/big.ies")))
(princ (strcat "lisp rows " (itoa (length (cdr (assoc "CANDELA" d))))
               " ms_per_read " (rtos (/ (- (getvar "MILLISECS") start) (float runs)) 2 1) "\n"))
LSP
"$qscad" run --new-drawing "$work/read.dxf" "$work/read.lsp" 2>&1 | grep "^lisp"
python3 - "$work/big.ies" <<'PY'
import re, sys, timeit
def read(path):
    lines = open(path, encoding="latin-1").read().splitlines()
    tilt = next(k for k, l in enumerate(lines) if l.strip().upper().startswith("TILT="))
    nums = [float(w) for l in lines[tilt + 1:] for w in re.split(r"[\s,]+", l.strip()) if w]
    nv, nh = int(nums[3]), int(nums[4])
    rest = nums[13 + nv + nh:]
    return [rest[k * nv:(k + 1) * nv] for k in range(nh)]
print("python rows %d ms_per_read %.1f" % (len(read(sys.argv[1])),
                                           timeit.timeit(lambda: read(sys.argv[1]), number=5) / 5 * 1e3))
PY
