#!/usr/bin/env bash
# Overlap series of the converter: two or three pbtavo started 0-300 ms apart
# on one site of 50,000 users with a USERS.TVO of 150,000, as a timer firing
# during a run by hand starts them. Each must convert or refuse in its line;
# after each try the base must be in step (every index entry names its
# record, as many records in every file), and once the refused runs are
# started again, one after the other, the files must be byte for byte those
# of as many runs made one after the other. Prints the tries, the refusals
# and the inconsistent bases (must be 0).
#
#   bench/converter_overlap_series.sh [build-dir] [tries]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
tries="${2:-50}"
# shellcheck source=bench/large_site.sh
source "$root/bench/large_site.sh"

# The files after 2 and after 3 runs one after the other.
restore
start=$(date +%s%N)
run
run_ms=$((($(date +%s%N) - start) / 1000000))
run && cp -r "$site/pb/users" "$work/after2"
run && cp -r "$site/pb/users" "$work/after3"
echo "one run: ${run_ms} ms"

refused=0 converted=0 inconsistent=0 unequal=0 failed=0
for ((i = 1; i <= tries; i++)); do
  restore
  n=$((2 + i % 2))
  pids=()
  for ((k = 0; k < n; k++)); do
    (cd "$site/work" && PB="$site/pb" exec "$site/prog/pbtavo" >"$work/out$k" 2>&1) &
    pids+=($!)
    [ "$k" -lt $((n - 1)) ] && sleep "$(printf '0.%03d' $((RANDOM % 301)))"
  done
  again=0
  for ((k = 0; k < n; k++)); do
    status=0
    wait "${pids[$k]}" || status=$?
    if [ "$status" = 0 ]; then
      converted=$((converted + 1))
    elif [ "$status" = 1 ] && tr -d ' \n' <"$work/out$k" | grep -q 'anotherPBTAVOisconvertingthissite'; then
      refused=$((refused + 1))
      again=$((again + 1))
    else
      failed=$((failed + 1))
      echo "try $i, run $k: exit $status: $(tail -n 2 "$work/out$k" | tr '\n' ' ')"
    fi
  done
  if ! "$build/bench/user_files_check" "$site/pb/users" >"$work/check"; then
    inconsistent=$((inconsistent + 1))
    echo "try $i: $(cat "$work/check")"
  fi
  for ((k = 0; k < again; k++)); do run || echo "try $i: a repeated run failed: $(tail -n 1 "$work/out")"; done
  for f in USERS.BBS USERSPB.BBS USERSIDX.BBS USERSXI.BBS LASTREAD.BBS; do
    if ! cmp -s "$site/pb/users/$f" "$work/after$n/$f"; then
      unequal=$((unequal + 1))
      echo "try $i: $f differs from $n runs one after the other"
      break
    fi
  done
done
echo "tries:               $tries (runs started 0-300 ms apart, two or three at a time)"
echo "runs converted:      $converted"
echo "runs refused:        $refused"
echo "runs failed:         $failed"
echo "inconsistent bases:  $inconsistent"
echo "final files unequal: $unequal"
[ "$inconsistent" = 0 ] && [ "$unequal" = 0 ] && [ "$failed" = 0 ]
