#!/usr/bin/env bash
# The manager's speed against plain reading and copying of the same bytes:
#   tavomgr /C on 1,000,000 users   vs  cat USERS.TDB > /dev/null
#   one InsertUser into 100,000     vs  cat USERS.TDB > copy
# Best of three runs each, in one run of this script. Prints figures only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVO_BUILD_DIR:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }
# best_ms COMMAND...: the fastest of three runs in milliseconds (3 decimals).
best_ms() {
  local best=0 start took
  for _ in 1 2 3; do
    start=$(now)
    "$@" >/dev/null
    took=$(($(now) - start))
    if ((best == 0 || took < best)); then best=$took; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e6 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

mkdir "$work/big" "$work/small"
(cd "$work/big" && "$build/bench/gen_users" 1000000)
(cd "$work/small" && "$build/bench/gen_users" 100000)
cat "$work/big/USERS.TDB" "$work/small/USERS.TDB" >/dev/null  # warm the page cache

cd "$work/big"
read_ms=$(best_ms cat USERS.TDB)
compile_ms=$(best_ms "$build/bin/tavomgr" /C)
tvo_bytes=$(stat -c %s USERS.TVO)
# The compile, too, makes its new file durable and swaps it over the old one;
# this does the same with a copy of its output: what that alone costs.
cp USERS.TVO OLD.TVO
swap_sync_once() { dd if=USERS.TVO of=NEW.TVO bs=1M conv=fsync status=none && mv NEW.TVO OLD.TVO; }
swap_sync_ms=$(best_ms swap_sync_once)

cd "$work/small"
copy_once() { cat USERS.TDB >COPY.TDB; }
copy_ms=$(best_ms copy_once)
# The insert makes its new file durable (fsync) before the swap; so does this copy.
copy_sync_once() { dd if=USERS.TDB of=COPY.TDB bs=1M conv=fsync status=none; }
copy_sync_ms=$(best_ms copy_sync_once)
insert_counter=0
insert_once() {
  insert_counter=$((insert_counter + 1))
  "$build/bench/insert_users" "Mike Bench $insert_counter"
}
insert_ms=$(best_ms insert_once)

echo "tavomgr /C, 1,000,000 users (51,000,000 bytes -> $tvo_bytes bytes)"
echo "  cat to /dev/null: $read_ms ms   compile: $compile_ms ms   ratio $(ratio "$compile_ms" "$read_ms") (target 3)"
echo "  its output copied with fsync and swapped in: $swap_sync_ms ms   ratio $(ratio "$compile_ms" "$swap_sync_ms")"
echo "InsertUser into 100,000 users (5,100,000 bytes)"
echo "  cat to a copy:    $copy_ms ms   insert:  $insert_ms ms   ratio $(ratio "$insert_ms" "$copy_ms") (target 3)"
echo "  copy with fsync:  $copy_sync_ms ms   ratio $(ratio "$insert_ms" "$copy_sync_ms")"
