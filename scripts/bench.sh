#!/usr/bin/env bash
# Builds the benchmark corpus if it is missing, then runs the benchmarks.
# CORPUS_SCRIPT may point at make_corpus.sh (default: ../shared/bench/).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
export PLUMORA_CORPUS=${PLUMORA_CORPUS:-$PWD/corpus}
if [ ! -f "$PLUMORA_CORPUS/forum_20MB.big5.txt" ]; then
  script=${CORPUS_SCRIPT:-$PWD/../shared/bench/make_corpus.sh}
  apt-get update -qq || true
  "$script" "$PLUMORA_CORPUS"
fi
exec ./build/bin/plumora_bench "$@"
