#!/usr/bin/env bash
# Builds the converter's fuzz targets with clang's libFuzzer and the address
# and undefined-behaviour sanitizers over every library they link, and runs
# each briefly. Exits 77 (skipped) when clang or its fuzzer runtime is not
# there.
#
#   run_fuzz.sh SOURCE_DIR BUILD_DIR [seconds per target]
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
  -DTAVO_CONVERTER_FUZZ=ON \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,$sanitizers -fno-sanitize-recover=undefined" \
  >/dev/null
cmake --build "$build_dir" --target converter_packet_fuzz converter_convert_fuzz

seeds="$build_dir/converter-seeds"
mkdir -p "$seeds"
# A packet without texts and one with a short name; the convert target
# reads its first byte as the site's settings.
printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' >"$seeds/empty-packet"
printf '\x0c\x01\x05ABCDE\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b' >"$seeds/one-packet"

status=0
for target in converter_packet_fuzz converter_convert_fuzz; do
  corpus="$build_dir/$target-corpus"
  mkdir -p "$corpus"
  cp -n "$seeds"/* "$corpus"/
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build_dir/bin/$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    "$corpus" || status=$?
done
exit $status
