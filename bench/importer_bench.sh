#!/usr/bin/env bash
# Importer benchmark: ra2tavo merging 30,000 BBS users into a database of
# 30,000 users, against `cat` of the same two input files, best of five runs.
#
#   bench/importer_bench.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
cmake --build "$build" --target ra2tavo importer_inputs >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bench/importer_inputs" "$work" 30000 30000

best() {  # best wall time in microseconds of five runs of "$@"
  local best_us="" start end us
  for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    us=$(((end - start) / 1000))
    if [ -z "$best_us" ] || [ "$us" -lt "$best_us" ]; then best_us=$us; fi
  done
  echo "$best_us"
}

cd "$work"
cat_us=$(best cat USERS.TDB USERS.BBS)
import_us=$(best "$build/bin/ra2tavo")
users=$(($(stat -c %s USERS.NEW) / 51))
tail -n 3 <("$build/bin/ra2tavo")
echo "cat of the inputs: ${cat_us} us"
echo "ra2tavo:           ${import_us} us (${users} users in USERS.NEW)"
awk -v a="$import_us" -v b="$cat_us" 'BEGIN { printf "ratio:             %.1fx (target within 5x)\n", a / b }'
