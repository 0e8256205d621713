#!/usr/bin/env bash
# Importer benchmark: ra2tavo merging 30,000 BBS users into a database of
# 30,000 users, against `cat` of the same two input files. Each figure is the
# best of five rounds of ten runs, per run. Wall time includes the sync of
# USERS.NEW to the disk before it is renamed into place; CPU time (user +
# system) leaves that wait out. The durable copy writes a file of USERS.NEW's
# size the same way and nothing else: reading the inputs (cat) and that copy
# together are the floor under the import.
#
#   bench/importer_bench.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
cmake --build "$build" --target ra2tavo importer_inputs >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bench/importer_inputs" "$work" 30000 30000

runs=10
# Prints "wall cpu" in milliseconds per run of "$@", the best of five rounds.
best() {
  local best_wall="" best_cpu="" wall user sys cpu
  TIMEFORMAT='%3R %3U %3S'
  for _ in 1 2 3 4 5; do
    read -r wall user sys < <({ time for ((i = 0; i < runs; i++)); do "$@" >/dev/null; done; } 2>&1)
    wall=$(awk -v w="$wall" -v n="$runs" 'BEGIN { printf "%.2f", w * 1000 / n }')
    cpu=$(awk -v u="$user" -v s="$sys" -v n="$runs" 'BEGIN { printf "%.2f", (u + s) * 1000 / n }')
    if [ -z "$best_wall" ] || awk -v a="$wall" -v b="$best_wall" 'BEGIN { exit !(a < b) }'; then
      best_wall=$wall
    fi
    if [ -z "$best_cpu" ] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN { exit !(a < b) }'; then
      best_cpu=$cpu
    fi
  done
  echo "$best_wall $best_cpu"
}

cd "$work"
read -r cat_wall cat_cpu < <(best cat USERS.TDB USERS.BBS)
read -r import_wall import_cpu < <(best "$build/bin/ra2tavo")
"$build/bin/ra2tavo" | tail -n 2
users=$(($(stat -c %s USERS.NEW) / 51))
read -r copy_wall copy_cpu < <(best "$build/bench/importer_inputs" --durable-copy USERS.NEW COPY.NEW)
echo "cat of the inputs:  wall ${cat_wall} ms, cpu ${cat_cpu} ms"
echo "ra2tavo:            wall ${import_wall} ms, cpu ${import_cpu} ms (${users} users in USERS.NEW)"
echo "durable copy:       wall ${copy_wall} ms, cpu ${copy_cpu} ms (USERS.NEW's size)"
awk -v a="$import_wall" -v b="$cat_wall" -v c="$import_cpu" -v d="$cat_cpu" -v f="$copy_wall" 'BEGIN {
  printf "ratio:              wall %.1fx, cpu %.1fx (target within 5x)\n", a / b, (d > 0 ? c / d : 0)
  printf "floor:              cat + durable copy = %.1fx of cat\n", (b + f) / b }'
