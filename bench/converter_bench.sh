#!/usr/bin/env bash
# Converter benchmark: pbtavo bringing a USERS.TVO of 30,000 users (half of
# them known) into a ProBoard site of 30,000 users, against `cat` of the same
# input files to /dev/null; best of five runs each, the site restored before
# every run. Also the peak memory of one run.
#
#   bench/converter_bench.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
cmake --build "$build" --target pbtavo converter_inputs >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/site/prog" "$work/site/pb/users" "$work/site/work"
"$build/bench/converter_inputs" "$work/site" 30000 30000
chmod 600 "$work/site/prog/SITEKEYS.CFG"
ln -s "$build/bin/pbtavo" "$work/site/prog/pbtavo"
cp -r "$work/site/pb/users" "$work/pristine"

# The copy is synced: its writing out is no part of the run that follows.
restore() { rm -rf "$work/site/pb/users" && cp -r "$work/pristine" "$work/site/pb/users" && sync; }
inputs=("$work/site/work/USERS.TVO" "$work/site/prog/PBTAVO.CFG" "$work/site/pb/CONFIG.PRO"
        "$work/site/pb/users/"*.BBS)

run_pbtavo() { (cd "$work/site/work" && PB="$work/site/pb" "$work/site/prog/pbtavo" >/dev/null); }
run_cat() { cat "${inputs[@]}" >/dev/null; }

best() {  # best wall time in microseconds of five runs of "$1", "$2" run before each
  local best_us="" start end us
  for _ in 1 2 3 4 5; do
    $2
    start=$(date +%s%N)
    $1
    end=$(date +%s%N)
    us=$(((end - start) / 1000))
    if [ -z "$best_us" ] || [ "$us" -lt "$best_us" ]; then best_us=$us; fi
  done
  echo "$best_us"
}

bytes=$(cat "${inputs[@]}" | wc -c)
cat_us=$(best run_cat true)
pbtavo_us=$(best run_pbtavo restore)
restore
(cd "$work/site/work" && PB="$work/site/pb" "$work/site/prog/pbtavo" | tail -n 5)
peak_kb=$(restore && cd "$work/site/work" &&
  PB="$work/site/pb" /usr/bin/time -f %M "$work/site/prog/pbtavo" 2>&1 >/dev/null | tail -n 1)
echo "inputs:            $((bytes / 1024)) KiB in ${#inputs[@]} files"
echo "cat of the inputs: ${cat_us} us"
echo "pbtavo:            ${pbtavo_us} us"
echo "pbtavo peak RSS:   ${peak_kb} KiB"
awk -v a="$pbtavo_us" -v b="$cat_us" 'BEGIN { printf "ratio:             %.1fx (target within 5x)\n", a / b }'
