#!/usr/bin/env bash
# The cost of a user function call in our LISP against Python running the
# same programs: a recursive fib(18) (8 361 calls) and 100 000 calls of a
# two-argument function.
#   bench/compare/lisp_calls.sh [QSCAD]
set -u
qscad=${1:-build/release/bin/qscad}
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cat > "$work/calls.lsp" <<'LSP'
(defun fib (n) (if (< n 2) n (+ (fib (- n 1)) (fib (- n 2)))))
(defun two (a b) b)
(defun time-it (f runs / start)
  (setq start (getvar "MILLISECS"))
  (repeat runs (f))
  (/ (- (getvar "MILLISECS") start) (float runs)))
(princ (strcat "lisp fib18_ms " (rtos (time-it '(lambda () (fib 18)) 50) 2 3) "\n"))
(princ (strcat "lisp two_arg_calls_us " (rtos (* 1000.0 (/ (time-it '(lambda () (repeat 100000 (two 1 2))) 5) 100000.0)) 2 4) "\n"))
LSP
"$qscad" run --no-module --new-drawing "$work/calls.dxf" "$work/calls.lsp" 2>&1 | grep "^lisp"
python3 - <<'PY'
import timeit
def fib(n): return n if n < 2 else fib(n-1) + fib(n-2)
def two(a, b): return b
def loop():
    for _ in range(100000): two(1, 2)
print("python fib18_ms %.3f" % (timeit.timeit(lambda: fib(18), number=50) / 50 * 1e3))
print("python two_arg_calls_us %.4f" % (timeit.timeit(loop, number=5) / 5 / 100000 * 1e6))
PY
