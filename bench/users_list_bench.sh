#!/usr/bin/env bash
# The users list on 1,000,000 users, beside plain reading and copying of the
# same USERS.TDB, in one run:
#   Down, PgDn, End and Ins, none and all marked     within 5 ms each
#   a search keystroke, "+", F1 with the initial values
#   and F2 on all marked                             vs  cat USERS.TDB > /dev/null
#   F3 with a tenth of the users marked              vs  a copy with fsync
# The keys are timed inside the program (bench/users_list_keys), from the
# key to the list waiting again; drawing on a real terminal is not included.
# Prints figures only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVO_BUILD_DIR:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }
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

cd "$work"
"$build/bench/gen_users" 1000000
cat USERS.TDB >/dev/null  # warm the page cache
read_ms=$(best_ms cat USERS.TDB)
copy_sync_once() { dd if=USERS.TDB of=COPY.TDB bs=1M conv=fsync status=none; }
copy_sync_ms=$(best_ms copy_sync_once)
rm -f COPY.TDB
keys=$("$build/bench/users_list_keys")

echo "users list on 1,000,000 users (51,000,000 bytes)"
echo "  cat to /dev/null: $read_ms ms   copy with fsync: $copy_sync_ms ms"
echo "$keys" | awk -F'\t' -v read="$read_ms" -v copy="$copy_sync_ms" '
  /^users before/ { print "  " $1 ": " $2; next }
  /^(Down|PgDn|End|Ins)/ { printf "  %-40s %9.3f ms   (target 5 ms)\n", $1, $2; next }
  /^F3/ { printf "  %-40s %9.3f ms   ratio to the copy with fsync %.2f (target 2)\n", $1, $2, $2 / copy; next }
  { printf "  %-40s %9.3f ms   ratio to cat %.2f (target 3)   to the copy with fsync %.2f\n", $1, $2, $2 / read, $2 / copy }'
