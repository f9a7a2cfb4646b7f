#!/usr/bin/env bash
# Redraws the pictures of the customization dialogs in docs/dialogs/ with
# the program itself, over a new project made from the template.
set -euo pipefail
cd "$(dirname "$0")/.."
rm -rf out/pictures
build/release/bin/qscad new-project out/pictures --name pictures >/dev/null
build/release/bin/qscad run --drawing out/pictures/pictures.dxf data/dialogs/pictures.lsp | grep -v "^$" | tail -1
