#!/usr/bin/env bash
# The cost of mending the BBS's year overflow: pbtavo --mend-only on sites of
# 300,000 and 1,000,000 users, with no record to mend (the pass after every
# call finds the one caller or none: its cost is the scan of USERS.BBS), with
# every hundredth record spilled, and with every record spilled; beside `cat`
# of USERS.BBS to /dev/null, the floor of the scan. Best of three runs each,
# the page cache warm; USERS.BBS restored before each run that mends. Also
# the peak memory of one run.
#
#   bench/mend_bench.sh [build-dir]        SIZES="300000 1000000" to change them
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
sizes=${SIZES:-"300000 1000000"}
cmake --build "$build" --target pbtavo converter_inputs spill_users >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

best() {  # best wall time in microseconds of three runs of "$1", "$2" run before each
  local best_us="" start end us
  for _ in 1 2 3; do
    $2
    sync
    start=$(date +%s%N)
    $1
    end=$(date +%s%N)
    us=$(((end - start) / 1000))
    if [ -z "$best_us" ] || [ "$us" -lt "$best_us" ]; then best_us=$us; fi
  done
  echo "$best_us"
}

for n in $sizes; do
  site="$work/site"
  rm -rf "$site" "$work/pristine.bbs"
  mkdir -p "$site/prog" "$site/pb/users" "$site/work"
  "$build/bench/converter_inputs" "$site" "$n" 2 >/dev/null
  chmod 600 "$site/prog/SITEKEYS.CFG"
  ln -s "$build/bin/pbtavo" "$site/prog/pbtavo"
  users="$site/pb/users/USERS.BBS"
  cp "$users" "$work/clean.bbs"

  mend() { (cd "$site/work" && PB="$site/pb" "$site/prog/pbtavo" --mend-only -q >/dev/null); }
  scan() { cat "$users" >/dev/null; }
  nothing() { :; }
  echo "site of $n users ($(($(stat -c %s "$users") / 1048576)) MiB USERS.BBS):"
  echo "  cat of USERS.BBS:              $(best scan nothing) us"
  echo "  --mend-only, nothing to mend:  $(best mend nothing) us"
  for every in 100 1; do
    cp "$work/clean.bbs" "$work/spilled.bbs"
    "$build/bench/spill_users" "$work/spilled.bbs" "$every" >/dev/null
    spilled() { cp "$work/spilled.bbs" "$users"; rm -f "$site/prog/PBTAVO.UND"; }
    echo "  --mend-only, 1 in $every spilled: $(best mend spilled) us"
  done
  spilled
  peak_kb=$(cd "$site/work" && PB="$site/pb" /usr/bin/time -f %M "$site/prog/pbtavo" --mend-only -q 2>&1 >/dev/null | tail -n 1)
  echo "  --mend-only peak RSS, all spilled: ${peak_kb} KiB"
  cp "$work/clean.bbs" "$users"
done
