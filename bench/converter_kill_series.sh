#!/usr/bin/env bash
# Kill series of the converter: a run of a USERS.TVO of 80,000 users into a
# site of 60,000 (40,000 of them new, two batches) is stopped at random
# moments, 30 times with SIGTERM and 30 with SIGKILL. A run is whole or not
# at all: after the stop and the next pass that writes (here one that then
# stops for want of USERS.TVO), the five files must be byte for byte those
# before the run or those after an uninterrupted one, never between; and the
# next run must end the site as the uninterrupted run. Then the same with a
# run before it: the cut run rewrites the users of that run, and after each
# stop the run before must still be undoable (--undo ends at the site as it
# was before it). Prints the stops and the bases between (must be 0).
#
#   bench/converter_kill_series.sh [build-dir] [stops per signal]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
stops="${2:-30}"
export SITE_USERS=60000 TVO_USERS=80000
# shellcheck source=bench/large_site.sh
source "$root/bench/large_site.sh"
cmake --build "$build" --target signed_file >/dev/null
files=(USERS.BBS USERSPB.BBS USERSIDX.BBS USERSXI.BBS LASTREAD.BBS)
same() { for f in "${files[@]}"; do cmp -s "$1/$f" "$2/$f" || return 1; done; }
prog="$site/prog"
clean() { rm -f "$prog/PBTAVO.UND" "$prog/PBTAVO.UNT" "$prog/PBTAVO.UNJ" "$prog/PBTAVO.JNL" "$site/work/PBTAVO.LOG"; }
# The next pass that writes, stopping right after it has put the site right.
next_pass() {
  mv "$site/work/USERS.TVO" "$work/away.tvo"
  run || true
  mv "$work/away.tvo" "$site/work/USERS.TVO"
}
# One run started and stopped by signal $1 after a random moment of up to $2 ms.
stop_run() {
  local delay_ms=$((RANDOM % ($2 + 20) + 1)) pid status=0
  (cd "$site/work" && PB="$site/pb" exec "$site/prog/pbtavo" >"$work/stopped" 2>&1) &
  pid=$!
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  kill "-$1" "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || status=$?
  echo "$status"
}

# P: the site's USERS.TVO; P2: the same size, other securities (for the run
# that comes after a first one).
cp "$site/work/USERS.TVO" "$work/P.TVO"
"$build/bench/signed_file" pair "$work/P.TVO" "$work/P.SIG" "$work/P2.TVO" "$work/P2.SIG" \
  "$work/unused.cfg"

restore && clean
start=$(date +%s%N)
run
run_ms=$((($(date +%s%N) - start) / 1000000))
cp -r "$site/pb/users" "$work/after"
echo "uninterrupted run: ${run_ms} ms"

between=0 stopped=0
for sig in TERM KILL; do
  for ((i = 1; i <= stops; i++)); do
    restore && clean
    status=$(stop_run "$sig" "$run_ms")
    [ "$status" != 0 ] && stopped=$((stopped + 1))
    next_pass
    if ! same "$site/pb/users" "$work/pristine" && ! same "$site/pb/users" "$work/after"; then
      between=$((between + 1))
      echo "SIG$sig $i (exit $status): the site is between before and after: $(tail -n 1 "$work/out")"
      continue
    fi
    run
    same "$site/pb/users" "$work/after" || {
      between=$((between + 1))
      echo "SIG$sig $i: the next run did not end as the uninterrupted one"
    }
  done
done
echo "stops:                        $stopped of $((2 * stops)) tries"
echo "bases between before and after: $between"

# The run before: P2 from the pristine site, its undo record kept; the cut
# run is P over it.
restore && clean
cp "$work/P2.TVO" "$site/work/USERS.TVO" && run
cp -r "$site/pb/users" "$work/first" && cp "$prog/PBTAVO.UND" "$work/first.UND"
cp "$work/P.TVO" "$site/work/USERS.TVO"
start=$(date +%s%N)
run
second_ms=$((($(date +%s%N) - start) / 1000000))
cp -r "$site/pb/users" "$work/second"
not_undoable=0
for sig in TERM KILL; do
  for ((i = 1; i <= stops / 3; i++)); do
    rm -rf "$site/pb/users" && cp -r "$work/first" "$site/pb/users" && clean
    cp "$work/first.UND" "$prog/PBTAVO.UND" && chmod 600 "$prog/PBTAVO.UND"
    status=$(stop_run "$sig" "$second_ms")
    next_pass
    expected="$work/pristine"
    if same "$site/pb/users" "$work/second"; then
      expected="$work/first"
    elif ! same "$site/pb/users" "$work/first"; then
      between=$((between + 1))
      echo "after a run, SIG$sig $i (exit $status): between: $(tail -n 1 "$work/out")"
      continue
    fi
    (cd "$site/work" && PB="$site/pb" "$site/prog/pbtavo" --undo >"$work/out" 2>&1) || true
    same "$site/pb/users" "$expected" || {
      not_undoable=$((not_undoable + 1))
      echo "after a run, SIG$sig $i: the run before could not be undone: $(tail -n 1 "$work/out")"
    }
  done
done
echo "with a run before, stops:     $((2 * (stops / 3)))"
echo "bases between before and after: $between"
echo "run before not undoable:      $not_undoable"
[ "$between" = 0 ] && [ "$not_undoable" = 0 ]
