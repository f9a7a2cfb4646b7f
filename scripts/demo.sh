#!/usr/bin/env bash
# The main job: builds qscad and the electrical module and runs the demo
# project end to end. Results land in out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
# Compiler cache keys relative to the checkout, so a fresh clone in another
# folder reuses what an earlier build compiled.
export CCACHE_BASEDIR="$PWD"
bash scripts/install-deps.sh >/dev/null
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null
# A fresh project each run: its database "plan qs_elec.qs" and its starter
# drawing plan.dxf, which the demo fills.
rm -rf out/demo
build/release/bin/qscad new-project out/demo --name plan >/dev/null
QS_PHOTOMETRY_DIR="$PWD/data/photometry" build/release/bin/qscad run --drawing out/demo/plan.dxf data/demo/demo.lsp
