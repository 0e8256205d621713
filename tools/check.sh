#!/usr/bin/env bash
# The checks CI runs after the test command: a build with warnings as errors,
# the tests once more under the address and undefined-behaviour sanitizers,
# and the tree's formatting.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)

echo "== warnings as errors"
[ -f build-strict/CMakeCache.txt ] || cmake -S . -B build-strict "${gen[@]}" \
  -DTAVO_BUILD_TESTS=ON "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wshadow -Werror" >/dev/null
cmake --build build-strict

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
[ -f build-asan/CMakeCache.txt ] || cmake -S . -B build-asan "${gen[@]}" -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -E '^fuzz$'

echo "== formatting"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
echo "all checks passed"
