// LISP evaluation speed: the companion layer and scripts run through the
// evaluator, so calls, list building and the reader are the hot paths.
#include <benchmark/benchmark.h>

#include "lisp/runtime.h"

namespace {

using qs::lisp::Namespace;
using qs::lisp::Runtime;

void BM_RecursiveCalls(benchmark::State& state) {
  Runtime rt;
  Namespace ns(rt);
  ns.evalString("(defun fib (n) (if (< n 2) n (+ (fib (- n 1)) (fib (- n 2)))))");
  for (auto _ : state) benchmark::DoNotOptimize(ns.evalString("(fib 18)"));
}
BENCHMARK(BM_RecursiveCalls);

void BM_ListBuilding(benchmark::State& state) {
  Runtime rt;
  Namespace ns(rt);
  const std::string src = "(setq l nil) (repeat " + std::to_string(state.range(0)) +
                          " (setq l (cons (list 1.0 2.0 3.0) l))) (length (mapcar 'car l))";
  for (auto _ : state) benchmark::DoNotOptimize(ns.evalString(src));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListBuilding)->Arg(1000)->Arg(10000);

void BM_Reader(benchmark::State& state) {
  Runtime rt;
  std::string src;
  for (int i = 0; i < 1000; ++i) src += "(setq x" + std::to_string(i) + " '(1 2.5 \"text\" (a . b)))\n";
  for (auto _ : state) benchmark::DoNotOptimize(qs::lisp::readAll(rt, src));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_Reader);

}  // namespace

BENCHMARK_MAIN();
