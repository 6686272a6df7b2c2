#!/usr/bin/env bash
# Builds Plumora with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/ (with the fuzz targets, which share that build) and runs the
# in-process tests there: every CTest test except the end-to-end cases and
# the tests that need a real X server and web engine, which the ordinary
# build runs (Qt's X11 platform trips AddressSanitizer inside
# libxkbcommon-x11, outside the program). Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
CC=clang-14 CXX=clang++-14 cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPLUMORA_FUZZ=ON -DPLUMORA_BENCH=OFF >/dev/null
cmake --build build-asan -j"$(nproc)"
source scripts/sanitizer-env.sh
cd build-asan
ctest --output-on-failure -j"$(nproc)" -E '^e2e\.|^preview_engine_tests$|^tray_x11_' "$@"
