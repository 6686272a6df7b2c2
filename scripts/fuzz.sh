#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-asan/ and runs each for a while,
# starting from its seed corpus in fuzz/corpus/<target>/.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#       (default: $PLUMORA_FUZZ_SECONDS or 30, every target)
#   scripts/fuzz.sh --binaries      the fuzz programs those targets run
#
# New inputs go to build-asan/fuzz-corpus/<target>/, never into the seeds.
# A finding stops the run with the sanitizer's or the model's report and
# leaves the input as build-asan/fuzz-findings/<target>/crash-*; replay it
# with `build-asan/fuzz/<target> <file>`, and once mended, add it to the
# target's seeds so it stays a regression input.
set -euo pipefail
cd "$(dirname "$0")/.."
all_targets=(converter_fuzz converter_fuzz_sse2 codepage_fuzz lineindex_fuzz editor_fuzz)
# converter_fuzz_sse2 is converter_fuzz on its SSE2 loop.
binaries=(converter_fuzz codepage_fuzz lineindex_fuzz editor_fuzz)
if [ "${1:-}" = --binaries ]; then
  printf '%s\n' "${binaries[@]}"
  exit 0
fi
seconds=${1:-${PLUMORA_FUZZ_SECONDS:-30}}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=("${all_targets[@]}")
fi

if [ "${PLUMORA_SKIP_BUILD:-0}" != 1 ]; then
  ./scripts/configure-asan.sh
  cmake --build build-asan -j"$(nproc)" --target "${binaries[@]}"
fi

source scripts/sanitizer-env.sh
status=0
for t in "${targets[@]}"; do
  binary=$t
  extra_env=()
  if [ "$t" = converter_fuzz_sse2 ]; then
    # The converter's search once more on its SSE2 loop, which processors
    # with AVX2 otherwise never take.
    binary=converter_fuzz
    extra_env=(PLUMORA_NO_AVX2=1)
  fi
  seeds=fuzz/corpus/${binary%_fuzz}
  work=build-asan/fuzz-corpus/$t
  findings=build-asan/fuzz-findings/$t
  mkdir -p "$work" "$findings"
  echo "== $t: ${seconds}s from $seeds"
  if ! env "${extra_env[@]}" "build-asan/fuzz/$binary" -max_total_time="$seconds" -timeout=25 \
      -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$seeds" \
      >"$findings/log.txt" 2>&1; then
    tail -n 60 "$findings/log.txt"
    echo "FAILED: $t (input and log in $findings/)"
    status=1
  else
    grep -E '^stat::number_of_executed_units|^Done ' "$findings/log.txt" | tr '\n' ' '
    echo
  fi
done
exit $status
