#!/usr/bin/env bash
# The main job: builds qscad and the electrical module and runs the demo
# project end to end. Results land in out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
# Compiler cache keys relative to the checkout, so a fresh clone in another
# folder reuses what an earlier build compiled.
export CCACHE_BASEDIR="$PWD"
bash scripts/install-deps.sh >/dev/null
echo "Building qscad and the electrical module (build/release) ..."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# Progress on one line, and the compiler's own words when a step fails.
if ! cmake --build build/release -j"$(nproc)" > build/release/demo-build.log 2>&1; then
  grep -v '^\[[0-9]*/[0-9]*\] ' build/release/demo-build.log | tail -40
  echo "demo: the build failed (whole log: build/release/demo-build.log)" >&2
  exit 1
fi
echo "Built. Running the demo project ..."
# A fresh project each run: its database "plan qs_elec.qs" and its starter
# drawing plan.dxf, which the demo fills.
rm -rf out/demo
build/release/bin/qscad new-project out/demo --name plan >/dev/null
export QS_PHOTOMETRY_DIR="$PWD/data/photometry" QS_DEMO_DIR="$PWD/data/demo"
build/release/bin/qscad run --drawing out/demo/plan.dxf data/demo/demo.lsp
# A second process opens the saved drawing and counts what came back.
build/release/bin/qscad run --drawing out/demo/plan.dxf data/demo/reopen.lsp | grep -v "^$" | tail -1
# The drawing in the desktop window, when the build had Qt (no display needed).
if [ -x build/release/bin/qscad-gui ]; then
  QT_QPA_PLATFORM=offscreen build/release/bin/qscad gui --screenshot out/demo/window.png out/demo/plan.dxf \
    >/dev/null 2>&1 && echo "window: out/demo/window.png" || echo "demo: the window's screenshot failed" >&2
fi
