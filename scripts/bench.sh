#!/usr/bin/env bash
# Builds the benchmark corpus if it is missing (bench/make_corpus.py, text
# from Debian's zh-TW manual packages, fetched with apt-get download), then
# runs the benchmark program with the given arguments.
#
#   scripts/bench.sh [--corpus-only] [benchmark arguments...]
#
# PLUMORA_CORPUS: where the corpus lives (default: corpus/ in the checkout).
# SKIP_100MB=1 leaves out the 100 MB post; SEED picks another corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
export PLUMORA_CORPUS=${PLUMORA_CORPUS:-$PWD/corpus}
corpus_only=0
if [ "${1:-}" = --corpus-only ]; then
  corpus_only=1
  shift
fi
./scripts/install-deps.sh
# SHA256SUMS is written last: a corpus without it, or one from before the
# long single-line posts, is made again.
if [ ! -f "$PLUMORA_CORPUS/SHA256SUMS" ] || [ ! -f "$PLUMORA_CORPUS/forum_longline_50MB.big5.txt" ]; then
  # apt-get download needs the package lists.
  if ! apt-cache show debian-reference-zh-tw >/dev/null 2>&1; then
    apt-get update -qq
  fi
  python3 bench/make_corpus.py "$PLUMORA_CORPUS"
fi
if [ "$corpus_only" = 1 ]; then
  exit 0
fi
./scripts/build.sh
exec ./build/bin/plumora_bench "$@"
