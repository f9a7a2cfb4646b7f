#!/usr/bin/env bash
# Builds and runs the libFuzzer targets of fuzz/ (clang, AddressSanitizer +
# UndefinedBehaviorSanitizer) in their own build folder, build/fuzz.
#
#   scripts/fuzz.sh build              build every target
#   scripts/fuzz.sh TARGET SECONDS     fuzz one target (dxf_reader, record, lisp,
#                                      photometry, module_lisp, ...) that long
#   scripts/fuzz.sh smoke SECONDS      every target that long, one after another;
#                                      fails when any of them finds a fault
#   scripts/fuzz.sh list               the targets
#   scripts/fuzz.sh totals             executions so far per target, and corpus sizes
#
# A run starts from the committed seeds (fuzz/corpus/TARGET) and the corpus
# that earlier runs grew (build/fuzz/corpus/TARGET, kept between runs). A
# finding (crash, hang over 10 s or 600 s in a long run, sanitizer report,
# leak, more than 2 GB) is written to build/fuzz/findings/TARGET/ and makes
# the run fail. Run it under nice on a shared machine:
# nice -n 19 scripts/fuzz.sh lisp 600.
#
# Each single-target run adds a line to build/fuzz/runs.tsv (date, target,
# executions, seconds, corpus files, result); `totals` sums it. Long runs
# leave leak detection to a replay of the grown corpus at the end of the
# run, which is far cheaper than checking after every execution; smoke runs
# check after every execution.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build/fuzz
export CCACHE_BASEDIR="$root"

usage() { sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
[ $# -ge 1 ] || usage

targets() { for d in fuzz/corpus/*/; do basename "$d"; done; }

build_all() {
  if ! command -v clang++ >/dev/null; then
    echo "fuzz: clang++ is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
  mkdir -p "$build"
  if [ ! -f "$build/build.ninja" ] &&
     ! cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQS_FUZZ=ON -DQS_WERROR=OFF \
       -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >"$build/configure.log" 2>&1; then
    cat "$build/configure.log"; echo "fuzz: configuring $build failed" >&2; exit 1
  fi
  # Runs side by side (two long runs, a smoke run) would otherwise build the
  # same folder at once.
  exec 9>"$build/.build.lock"
  flock 9
  if ! cmake --build "$build" --target fuzzers -j"$(nproc)" >"$build/build.log" 2>&1; then
    grep -v '^\[[0-9]*/[0-9]*\] ' "$build/build.log" | tail -60
    echo "fuzz: the build failed (whole log: $build/build.log)" >&2; exit 1
  fi
  flock -u 9
}

# Runs one target for a number of seconds and prints a one-line summary.
run_one() {
  local name=$1 seconds=$2
  local bin="$root/$build/bin/fuzz_$name"
  [ -x "$bin" ] || { echo "fuzz: no target \"$name\" (targets: $(targets | xargs))" >&2; exit 2; }
  local corpus="$root/$build/corpus/$name" findings="$root/$build/findings/$name"
  local leaks=${3:-each}
  # A smoke run beside a long run of the same target keeps its own log: the
  # long run's count is read from its log at its end.
  # Two long runs of one target side by side (one per core) keep theirs apart too.
  local log="$root/$build/logs/$name.$$.log"
  [ "$leaks" = each ] && log="$root/$build/logs/$name.smoke.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  # Inputs of the photometric reader and the damaged-database target need not
  # be long to reach every path; shorter inputs run many more times.
  local max_len=65536
  case $name in photometry) max_len=12288 ;; projectdb) max_len=2048 ;; esac
  local detect=1 extra=""
  # Long runs keep a smaller quarantine of freed memory and shorter
  # allocation stacks: a third less time where inputs allocate a lot (the database
  # target), and a finding can be replayed with the full settings.
  # They also allow an input 600 s of wall time before calling it a hang:
  # at nice 19 beside a build a run gets a few per cent of a core. Inputs
  # that take 1.6 s and 3.3 s alone (a list printed up to the longest string;
  # filtered selections) went past 30 s, and ones of 15 s alone (thousands
  # of picks among texts at one point) past 120 s. Loops cannot run away
  # (the step budget), so a real hang still shows, later.
  # With the sanitizer's leak check off, libFuzzer's own would still run
  # again every input that ends with more allocations than frees (a symbol
  # interned, a cache filled), for nothing: a quarter of the time.
  local timeout=10 fuzzer_leaks=1
  [ "$leaks" = replay ] && detect=0 extra=":quarantine_size_mb=64:malloc_context_size=10" timeout=600 fuzzer_leaks=0
  local status=0 started=$SECONDS
  ( cd "$findings" &&
    ASAN_OPTIONS=detect_leaks=$detect:abort_on_error=1:symbolize=1$extra \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$bin" -max_total_time="$seconds" -timeout=$timeout -rss_limit_mb=2048 -max_len=$max_len \
      -detect_leaks=$fuzzer_leaks -print_final_stats=1 -artifact_prefix="$findings/" \
      "$corpus" "$root/fuzz/corpus/$name" ) >"$log" 2>&1 || status=$?
  # SIGINT to the fuzz program (kill -INT) stops a long run early: libFuzzer
  # prints its counts and exits with 72. The run is recorded as stopped and
  # the corpus it grew is checked for leaks by the next run's replay.
  local result=ok elapsed=$((SECONDS - started))
  if [ "$status" -eq 72 ] && [ "$leaks" = replay ] && grep -a -q 'libFuzzer: run interrupted' "$log"; then
    status=0 result=stopped
  fi
  if [ "$status" -eq 0 ] && [ "$leaks" = replay ] && [ "$result" = ok ]; then
    # Every input of the corpus once more, now with leak detection.
    ( cd "$findings" &&
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1 \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$bin" -runs=0 -timeout=$timeout -rss_limit_mb=2048 -max_len=$max_len -artifact_prefix="$findings/" \
        "$corpus" "$root/fuzz/corpus/$name" ) >>"$log" 2>&1 || status=$?
  fi
  local runs corpus_size
  runs=$(grep -a -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)
  corpus_size=$(find "$corpus" -type f | wc -l)
  if [ "$leaks" = replay ]; then
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$(date -u +%FT%TZ)" "$name" "${runs:-0}" "$elapsed" "$corpus_size" \
      "$([ "$status" -eq 0 ] && echo "$result" || echo fault)" >> "$root/$build/runs.tsv"
  fi
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $name FOUND A FAULT after ${runs:-?} runs (status $status); see $log and $findings/"
    grep -m1 -E 'ERROR: |==fuzz fault==|runtime error' "$log" || true
    return 1
  fi
  echo "fuzz: $name $result: ${runs:-0} runs in ${elapsed} s, corpus $corpus_size files"
}

case $1 in
  build) build_all ;;
  list) targets ;;
  totals)
    [ -f "$build/runs.tsv" ] || { echo "fuzz: no long runs recorded yet ($build/runs.tsv)"; exit 0; }
    printf '%-12s %14s %10s %8s\n' target executions hours corpus
    for t in $(targets); do
      awk -F'\t' -v t="$t" '$2 == t { runs += $3; secs += $4 } END { printf "%-12s %14d %10.1f", t, runs, secs / 3600 }' \
        "$build/runs.tsv"
      printf ' %8s\n' "$(find "$build/corpus/$t" -type f 2>/dev/null | wc -l)"
    done
    ;;
  smoke)
    seconds=${2:-10}
    build_all
    failed=0
    for t in $(targets); do run_one "$t" "$seconds" || failed=1; done
    exit "$failed"
    ;;
  *)
    [ $# -eq 2 ] || usage
    build_all
    run_one "$1" "$2" replay
    ;;
esac
