#!/usr/bin/env bash
# Configures the sanitizer and fuzzing build in build-asan/ (clang,
# AddressSanitizer, UndefinedBehaviorSanitizer, the libFuzzer targets).
# Optimised less and with line tables only for its debug information: it
# builds in much less time than the ordinary build's full debug information
# would take, and its reports still name files and lines.
set -euo pipefail
cd "$(dirname "$0")/.."
flags="-O1 -gline-tables-only -DNDEBUG"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
  -DPLUMORA_FUZZ=ON -DPLUMORA_BENCH=OFF >/dev/null
