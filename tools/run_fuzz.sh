#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and the address and
# undefined-behaviour sanitizers over every library they link (a build of its
# own, with TAVO_FUZZ on), and runs each briefly from a few seeds inside the
# record layouts, several side by side. Exits 77 (skipped) when clang or its fuzzer runtime is not
# there.
#
#   run_fuzz.sh SOURCE_DIR BUILD_DIR [seconds per target]
set -euo pipefail
source_dir="$1"
build_dir="$2"
seconds="${3:-20}"
sanitizers="address,undefined"
targets=(converter_packet_fuzz converter_convert_fuzz converter_proboard_config_fuzz importer_fuzz
  platform_keys_fuzz kit_site_keys_fuzz manager_settings_fuzz)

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
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DTAVO_BUILD_TESTS=OFF -DTAVO_FUZZ=ON \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,$sanitizers -fno-sanitize-recover=undefined" \
  >/dev/null
cmake --build "$build_dir" --target "${targets[@]}"

seed() {  # seed TARGET NAME: the bytes on standard input become a seed
  mkdir -p "$build_dir/$1-corpus"
  cat >"$build_dir/$1-corpus/$2"
}
# A packet without texts and one with a short name; the convert target reads
# its first byte as the site's settings.
for target in converter_packet_fuzz converter_convert_fuzz; do
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' | seed "$target" empty-packet
  printf '\x0c\x01\x05ABCDE\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b' | seed "$target" one-packet
done
# An empty BBS user record and a plain one.
head -c 1016 /dev/zero | seed importer_fuzz zero-record
{ printf '\x0aJohn Smith'; head -c $((905 - 11)) /dev/zero; printf '\x0805-17-59'
  head -c $((1016 - 914)) /dev/zero; } | seed importer_fuzz one-user
# CONFIG.PRO: all zeros, and one naming its user-file directory.
head -c 300 /dev/zero | seed converter_proboard_config_fuzz zero-config
{ head -c 239 /dev/zero; printf 'C:\\PB\\USERS'; head -c $((300 - 239 - 11)) /dev/zero; } |
  seed converter_proboard_config_fuzz user-files-path
# Terminal input (the first byte sets the scene, see the target): arrows and
# keys of the common terminals, Alt keys, Latin-1, a taught sequence, pauses.
printf '\x00a\x1b[A\x1bOP\x1b[3~\x1b[1;5C\x1b[[A\xc3\xa9\r' | seed platform_keys_fuzz keys
printf '\x04\x1bx\xff\x1b\xff\x1b[\xff\x1bO\xff\x1b[15~' | seed platform_keys_fuzz alt-and-pauses
printf '\x03\x06\x1b[192z\x1b[192z\xe9\x1b[2$' | seed platform_keys_fuzz taught-latin1
# Site key tables: one site, and two with a comment and a second key.
printf 'SITE1=12345\r\n' | seed kit_site_keys_fuzz one-site
printf '; keys\r\nSITE2=-7,8\nSITE80=2147483647\r\n' | seed kit_site_keys_fuzz two-sites
# A settings file with every kind of line, which doubles as a report template.
printf ';c\r\nTNUM=12\r\nOUTPUT DATE FORMAT=2\r\nLEVEL1=10,30 ; x\r\n{NAME} {PASSWORDS}\r\n' |
  seed manager_settings_fuzz settings

# Each target is one process on one core: as many run side by side as there
# are cores, so that the targets take their seconds each at once rather than
# one after another. Their reports are printed whole, in order, at the end.
fuzz() {
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build_dir/bin/$1" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    "$build_dir/$1-corpus" >"$build_dir/$1.log" 2>&1
}
# Each runs for the same time, so the oldest is the one to wait for.
cores="$(nproc)"
status=0
pids=()
for target in "${targets[@]}"; do
  if ((${#pids[@]} >= cores)); then
    wait "${pids[0]}" || status=$?
    pids=("${pids[@]:1}")
  fi
  fuzz "$target" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=$?
done
for target in "${targets[@]}"; do
  echo "== $target"
  cat "$build_dir/$target.log"
done
exit $status
