#!/usr/bin/env bash
# The checks CI runs after the test command: a gcc build and a clang build
# with warnings as errors, clang-tidy over every source, the tests once more
# under the address and undefined-behaviour sanitizers, the tree's formatting,
# and the coverage of each folder (printed, never a gate). Every check runs
# even when an earlier one failed, so that one run tells all; the failed ones
# are named at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
# The folders of our sources; the clang build's own generated files are not.
ours="^$PWD/(platform|kit|formats|manager|converter|importer|settings-editor|test-support|tools|bench|packaging)/"
failed=()

strict_gcc() {
  [ -f build-strict/CMakeCache.txt ] || cmake -S . -B build-strict "${gen[@]}" \
    -DTAVO_BUILD_TESTS=ON "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wshadow -Werror" >/dev/null
  cmake --build build-strict
}

# The tests are built, not run; the fuzz targets are built too, so that they
# are compiled and tidied like the rest.
strict_clang() {
  [ -f build-clang/CMakeCache.txt ] || cmake -S . -B build-clang "${gen[@]}" \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DTAVO_BUILD_TESTS=ON -DTAVO_FUZZ=ON \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wshadow -Werror" >/dev/null
  cmake --build build-clang
}

# Needs only the clang build's compile_commands.json, which its configuration
# writes: it runs even where that build failed.
tidy() {
  [ -f build-clang/compile_commands.json ] || return 1
  # The findings alone, without colours: not the command of each file nor
  # clang's count of what it left unsaid in system headers.
  run-clang-tidy -p build-clang -quiet -j "$jobs" "$ours" 2>&1 |
    sed -E 's/\x1b\[[0-9;]*m//g; /^clang-tidy(-[0-9]+)? /d; /^[0-9]+ warnings?( and [0-9]+ errors?)? generated\.$/d'
}

sanitized_tests() {
  [ -f build-asan/CMakeCache.txt ] || cmake -S . -B build-asan "${gen[@]}" -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
  cmake --build build-asan
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" -E '^fuzz$'
}

formatting() {
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
}

# Runs one check in a shell of its own, so that its first failing command
# ends it, and keeps its name when it failed.
check() {
  local name="$1"
  shift
  echo "== $name"
  local started=$SECONDS status=0
  set +e
  (
    set -e
    "$@"
  )
  status=$?
  set -e
  echo "-- $name: $((SECONDS - started)) s"
  ((status == 0)) || failed+=("$name")
}

check "gcc, warnings as errors" strict_gcc
check "clang, warnings as errors" strict_clang
check "clang-tidy" tidy
check "tests under AddressSanitizer and UndefinedBehaviorSanitizer" sanitized_tests
check "formatting" formatting
check "coverage" tools/coverage.sh

if ((${#failed[@]})); then
  printf 'failed: %s\n' "${failed[@]}"
  exit 1
fi
echo "all checks passed"
