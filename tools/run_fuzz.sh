#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and the address and
# undefined-behaviour sanitizers over every library they link (a build of its
# own, with TAVO_FUZZ on), and runs each briefly from the seeds kept beside
# it, several side by side. Exits 77 (skipped) when clang or its fuzzer
# runtime is not
# there.
#
#   run_fuzz.sh SOURCE_DIR BUILD_DIR [seconds per target]
set -euo pipefail
source_dir="$1"
build_dir="$2"
seconds="${3:-20}"
sanitizers="address,undefined"
targets=(converter_packet_fuzz converter_convert_fuzz converter_proboard_config_fuzz
  converter_journal_fuzz importer_fuzz platform_keys_fuzz kit_site_keys_fuzz manager_settings_fuzz
  manager_report_fuzz formats_signature_fuzz manager_csv_fuzz converter_undo_fuzz
  converter_synchronet_record_fuzz converter_synchronet_store_fuzz converter_synchronet_settings_fuzz)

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

# The seeds live in the tree, beside each target's source (FOLDER/fuzz/corpus/
# TARGET/); a run starts from them and from what earlier runs here found.
for target in "${targets[@]}"; do
  mkdir -p "$build_dir/$target-corpus"
  cp "$source_dir"/*/fuzz/corpus/"$target"/* "$build_dir/$target-corpus/"
done

# Each target is one process on one core: as many run side by side as there
# are cores, so that the targets take their seconds each at once rather than
# one after another. Their reports are printed whole, in order, at the end.
# A finding ends a target with 1: libFuzzer's own 77 would read as "skipped".
fuzz() {
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build_dir/bin/$1" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    -error_exitcode=1 -timeout_exitcode=1 \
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
