#!/usr/bin/env bash
# Configures and builds Plumora (and its tests) in ./build. PLUMORA_WERROR=ON
# in the environment makes every compiler warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUMORA_WERROR="${PLUMORA_WERROR:-OFF}" >/dev/null
cmake --build build -j"$(nproc)"
