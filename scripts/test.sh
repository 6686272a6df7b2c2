#!/usr/bin/env bash
# Installs what Plumora needs, builds it and runs every test: the in-process
# tests on Qt's offscreen platform, the web engine and tray tests on a
# private X server, and the end-to-end tests, which start their own.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# A warning fails the tests as an error would, here and in CI alike.
PLUMORA_WERROR=ON ./scripts/build.sh
cd build
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$(nproc)" "$@"
