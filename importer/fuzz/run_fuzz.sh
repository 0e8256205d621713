#!/usr/bin/env bash
# Builds the USERS.BBS fuzz target with clang's libFuzzer and the address and
# undefined-behaviour sanitizers, and runs it briefly. Exits 77 (skipped) when
# clang or its fuzzer runtime is not there.
#
#   run_fuzz.sh SOURCE_DIR BUILD_DIR [seconds]
set -euo pipefail
source_dir="$1"
build_dir="$2"
seconds="${3:-20}"
sanitizers="address,undefined"

if ! command -v clang++ >/dev/null; then
  echo "clang++ not found: fuzzing skipped"
  exit 77
fi
mkdir -p "$build_dir"
probe="$build_dir/probe.cpp"
printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' >"$probe"
if ! clang++ -fsanitize=fuzzer,$sanitizers "$probe" -o "$build_dir/probe" 2>/dev/null; then
  echo "clang++ cannot link libFuzzer here: fuzzing skipped"
  exit 77
fi

generator=()
command -v ninja >/dev/null && [ ! -f "$build_dir/CMakeCache.txt" ] && generator=(-G Ninja)
cmake -S "$source_dir" -B "$build_dir" "${generator[@]}" \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DTAVO_BUILD_TESTS=OFF \
  -DTAVO_IMPORTER_FUZZ=ON \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,$sanitizers -fno-sanitize-recover=undefined" \
  >/dev/null
cmake --build "$build_dir" --target importer_fuzz

corpus="$build_dir/importer-corpus"
mkdir -p "$corpus"
# Seeds: one empty and one plain record, so the search starts inside the layout.
head -c 1016 /dev/zero >"$corpus/zero-record"
{ printf '\x0aJohn Smith'; head -c $((905 - 11)) /dev/zero; printf '\x0805-17-59'; head -c $((1016 - 914)) /dev/zero; } >"$corpus/one-user"
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$build_dir/bin/importer_fuzz" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$corpus"
