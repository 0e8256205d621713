#!/usr/bin/env bash
# How much of each folder the unit and end-to-end tests run: a gcc build with
# --coverage of its own (build-coverage), the tests once, then the line and
# branch coverage per top folder as a small table. A figure to read, not a
# gate: only a failed build or a failed test fails this script.
#
# Branches that only throw or that gcc itself marks unreachable are left out
# of the count: every call that may throw adds a branch no test means to take.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
build=build-coverage
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)

# -Og, not -O0: the end-to-end series run the programs hundreds of times and
# at -O0 take three times as long, past their time limits on two cores; the
# lines still count where they stand in the source. The counters are
# updated atomically: the importer, the compile and the rebuild work on two
# threads, and counts raced between them come out negative, which gcov
# cannot report.
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=Debug \
  -DTAVO_BUILD_TESTS=ON "-DCMAKE_CXX_FLAGS=--coverage -fprofile-update=atomic -Og" \
  -DCMAKE_EXE_LINKER_FLAGS=--coverage >/dev/null
cmake --build "$build"
# Counts of an earlier run would be added to this one's.
find "$build" -name '*.gcda' -delete
ctest --test-dir "$build" --output-on-failure -j "$jobs" -E '^fuzz$' >"$build/ctest.log" ||
  {
    cat "$build/ctest.log"
    exit 1
  }
grep "tests passed" "$build/ctest.log"

# A figure to read: a line gcov cannot word is passed over, not a failure.
gcovr --root . --object-directory "$build" -j "$jobs" --gcov-ignore-parse-errors \
  --exclude '.*/tests/.*' --exclude '.*/fuzz/.*' --exclude "$build/.*" \
  --exclude-directories '.*/CMakeFiles/[0-9.]+$' \
  --exclude-throw-branches --exclude-unreachable-branches \
  --json-summary "$build/coverage.json" >/dev/null
python3 - "$build/coverage.json" <<'EOF'
import json
import sys

folders = ["platform", "kit", "formats", "manager", "converter", "importer",
           "settings-editor", "tools"]
sums = {f: [0, 0, 0, 0] for f in folders + ["total"]}
for entry in json.load(open(sys.argv[1]))["files"]:
    top = entry["filename"].split("/")[0]
    counts = [entry["line_covered"], entry["line_total"],
              entry["branch_covered"], entry["branch_total"]]
    if top in folders:
        for key in (top, "total"):
            sums[key] = [a + b for a, b in zip(sums[key], counts)]


def percent(covered, total):
    return f"{100.0 * covered / total:5.1f}%" if total else "    -"


print(f"{'folder':<16} {'lines':>15} {'':>6} {'branches':>15} {'':>6}")
for name, (lc, lt, bc, bt) in sums.items():
    print(f"{name:<16} {lc:>7}/{lt:<7} {percent(lc, lt)} {bc:>7}/{bt:<7} {percent(bc, bt)}")
EOF
