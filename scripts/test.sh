#!/usr/bin/env bash
# Builds and runs every test twice: a release build, then an AddressSanitizer +
# UndefinedBehaviorSanitizer build. Each configuration is built once, in
# build/release and build/asan (ccache speeds up rebuilds when installed).
set -euo pipefail
cd "$(dirname "$0")/.."
# Compiler cache keys relative to the checkout, so a fresh clone in another
# folder reuses what an earlier build compiled.
export CCACHE_BASEDIR="$PWD"
bash scripts/install-deps.sh >/dev/null

jobs=$(nproc)
configure() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

configure build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs"

configure build/asan -DCMAKE_BUILD_TYPE=Debug -DQS_SANITIZE=ON -DQS_BENCH=OFF
cmake --build build/asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j"$jobs"

# Every fuzz target for a short while: builds them with clang in build/fuzz
# and stops at the first finding. Long runs are scripts/fuzz.sh TARGET SECONDS.
echo "== fuzz smoke: every target of fuzz/ for ${QS_FUZZ_SMOKE_SECONDS:-15} s =="
bash scripts/fuzz.sh smoke "${QS_FUZZ_SMOKE_SECONDS:-15}"
