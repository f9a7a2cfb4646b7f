#!/usr/bin/env bash
# Builds and runs every test twice: a release build, then an AddressSanitizer +
# UndefinedBehaviorSanitizer build. Each configuration is built once, in
# build/release and build/asan (ccache speeds up rebuilds when installed).
set -uo pipefail
cd "$(dirname "$0")/.."
# Compiler cache keys relative to the checkout, so a fresh clone in another
# folder reuses what an earlier build compiled.
export CCACHE_BASEDIR="$PWD"
bash scripts/install-deps.sh >/dev/null || { echo "test: installing the dependencies failed" >&2; exit 1; }

jobs=$(nproc)
# run NAME DIR CMAKE_OPTIONS... : configure, build and test one configuration;
# the build's progress stays on one line, its errors are shown in full.
run() {
  local name=$1 dir=$2; shift 2
  echo "== $name: configuring and building in $dir"
  mkdir -p "$dir"
  if ! cmake -S . -B "$dir" -G Ninja "$@" > "$dir/configure.log" 2>&1; then
    cat "$dir/configure.log"; echo "test: configuring the $name build failed" >&2; return 1
  fi
  if ! cmake --build "$dir" -j"$jobs" > "$dir/build.log" 2>&1; then
    grep -v '^\[[0-9]*/[0-9]*\] ' "$dir/build.log" | tail -60
    echo "test: the $name build failed (whole log: $dir/build.log)" >&2; return 1
  fi
  echo "== $name: running the tests"
  if ! ctest --test-dir "$dir" --output-on-failure -j"$jobs"; then
    echo "test: tests failed in the $name build" >&2; return 1
  fi
}

status=0
run release build/release -DCMAKE_BUILD_TYPE=Release || status=1
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp" \
  run sanitizer build/asan -DCMAKE_BUILD_TYPE=Debug -DQS_SANITIZE=ON -DQS_BENCH=OFF || status=1

# Every fuzz target for a short while: builds them with clang in build/fuzz and
# stops a target at its first finding. Long runs: scripts/fuzz.sh TARGET SECONDS.
echo "== fuzz smoke: every target of fuzz/ for ${QS_FUZZ_SMOKE_SECONDS:-15} s each"
if ! bash scripts/fuzz.sh smoke "${QS_FUZZ_SMOKE_SECONDS:-15}"; then
  echo "test: the fuzz smoke run failed (logs in build/fuzz/logs)" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "test: every configuration built and passed, and every fuzz target ran clean"
exit "$status"
