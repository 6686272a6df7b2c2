#!/usr/bin/env bash
# Builds Plumora with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/ and runs the in-process tests there: every CTest test except
# the end-to-end cases, the package test (an installed .deb, not the
# sanitized code) and the tests that need a real X server and web engine,
# which the ordinary build runs (Qt's X11 platform trips AddressSanitizer
# inside libxkbcommon-x11, outside the program). Only what those tests run is
# built, and the fuzz targets of scripts/fuzz.sh, which share that build.
# Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/configure-asan.sh
exclude='^e2e\.|^preview_engine_tests$|^tray_x11_'
# The programs the chosen tests start, by their place in build-asan/bin/
# (each is the target of that name): the tests by CTest's own list, their
# command lines as CMake wrote them (before anything is built, CTest cannot
# show the command of a program not yet there).
bin=$PWD/build-asan/bin/
mapfile -t targets < <(cd build-asan && ctest -N --show-only=json-v1 -E "$exclude" -LE package |
  python3 -c '
import json, pathlib, re, sys
bin = sys.argv[1]
chosen = {t["name"] for t in json.load(sys.stdin)["tests"]}
names = set()
for f in pathlib.Path(".").rglob("CTestTestfile.cmake"):
    for name, args in re.findall(r"^add_test\(\[=\[(.*?)\]=\] (.*)\)$", f.read_text(), re.M):
        if name in chosen:
            names.update(a[len(bin):] for a in re.findall(r"\"([^\"]*)\"", args)
                         if a.startswith(bin) and "/" not in a[len(bin):])
print("\n".join(sorted(names)))' "$bin")
[ ${#targets[@]} -gt 0 ] || { echo "test-sanitizers.sh: no test programs found in CTest's list" >&2; exit 1; }
mapfile -t fuzzers < <(./scripts/fuzz.sh --binaries)
cmake --build build-asan -j"$(nproc)" --target "${targets[@]}" "${fuzzers[@]}"
source scripts/sanitizer-env.sh
cd build-asan
ctest --output-on-failure -j"$(nproc)" -E "$exclude" -LE package "$@"
