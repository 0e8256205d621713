#!/usr/bin/env bash
# Kill series of the converter: pbtavo bringing a USERS.TVO of 150,000 users
# into a site of 50,000 is killed with SIGKILL at random moments of its run,
# again and again; after each kill the next run must play back what the
# killed one left and end the site in step and byte for byte as a run that
# was never killed. Prints the kills made and the bases that came out
# inconsistent (must be 0).
#
#   bench/converter_kill_series.sh [build-dir] [kills]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
kills="${2:-200}"
# shellcheck source=bench/large_site.sh
source "$root/bench/large_site.sh"

restore
start=$(date +%s%N)
run
run_ms=$((($(date +%s%N) - start) / 1000000))
cp -r "$site/pb/users" "$work/uninterrupted"
echo "uninterrupted run: ${run_ms} ms"

made=0 inconsistent=0 played=0 finished=0
for ((i = 1; i <= kills; i++)); do
  restore
  rm -f "$site/work/PBTAVO.LOG"
  delay_ms=$((RANDOM % (run_ms + 20) + 1))
  (cd "$site/work" && PB="$site/pb" exec "$site/prog/pbtavo" >/dev/null 2>&1) &
  pid=$!
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  kill -KILL "$pid" 2>/dev/null || true
  status=0
  wait "$pid" 2>/dev/null || status=$?
  if [ "$status" = 137 ]; then made=$((made + 1)); else finished=$((finished + 1)); fi
  if ! run; then
    echo "kill $i after ${delay_ms} ms: the next run failed: $(tail -n 1 "$work/out")"
    inconsistent=$((inconsistent + 1))
    continue
  fi
  grep -q "was rolled back" "$work/out" && played=$((played + 1))
  ok=1
  "$build/bench/user_files_check" "$site/pb/users" >"$work/check" || ok=0
  for f in USERS.BBS USERSPB.BBS USERSIDX.BBS USERSXI.BBS LASTREAD.BBS; do
    cmp -s "$site/pb/users/$f" "$work/uninterrupted/$f" || ok=0
  done
  if [ "$ok" = 0 ]; then
    inconsistent=$((inconsistent + 1))
    echo "kill $i after ${delay_ms} ms: $(cat "$work/check")"
  fi
done
echo "kills made:          $made (of $kills tries; $finished runs ended before their kill)"
echo "journals played back: $played"
echo "inconsistent bases:  $inconsistent"
[ "$inconsistent" = 0 ]
