#!/usr/bin/env bash
# Installs what Plumora needs, builds it and runs every test: the in-process
# tests on Qt's offscreen platform, the web engine and tray tests on a
# private X server, and the end-to-end tests, which start their own; then
# the in-process tests once more built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and each fuzz target for half a minute.
# Arguments go to the first ctest run. PLUMORA_SANITIZERS=0 skips the
# sanitizer build and the fuzzing; PLUMORA_FUZZ_SECONDS sets the time per
# fuzz target (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# A warning fails the tests as an error would, here and in CI alike.
PLUMORA_WERROR=ON ./scripts/build.sh
(cd build && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$(nproc)" "$@")
if [ "${PLUMORA_SANITIZERS:-1}" != 0 ]; then
  ./scripts/test-sanitizers.sh
  PLUMORA_SKIP_BUILD=1 ./scripts/fuzz.sh "${PLUMORA_FUZZ_SECONDS:-30}"
fi
