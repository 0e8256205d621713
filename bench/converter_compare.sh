#!/usr/bin/env bash
# The converter's runs by another build of pbtavo (the one before a change)
# and by this one, on the same large sites: what each leaves in the user
# files and prints must be the same byte for byte, and what each costs is
# printed beside the other's. Runs: a real run n into n (half known), a dry
# run with its list, and --rebuild-index of an index damaged in places and
# cut short. The line of free memory differs from one run to the next and is
# left out of the comparison.
#
#   bench/converter_compare.sh OTHER-PBTAVO [build-dir] [users ...]   (default 300000)
#   ROUNDS=n for the rounds timed (default 3; medians), CPUS=0,1 to run on those cores
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
other="$(realpath "$1")"
build="$(cd "${2:-$root/build}" && pwd)"
shift $(($# >= 2 ? 2 : 1))
sizes=("$@")
((${#sizes[@]})) || sizes=(300000)
rounds=${ROUNDS:-3}
cmake --build "$build" --target pbtavo converter_inputs measure >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pin=()
[ -n "${CPUS:-}" ] && pin=(taskset -c "$CPUS")

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
failed=0

# A program directory for each build, beside the same settings and keys.
prog_dirs() {
  local site=$1 name
  for name in old new; do
    mkdir -p "$site/$name"
    cp -p "$site/prog/PBTAVO.CFG" "$site/prog/SITEKEYS.CFG" "$site/$name/"
  done
  ln -s "$other" "$site/old/pbtavo"
  ln -s "$build/bin/pbtavo" "$site/new/pbtavo"
}

restore() {  # restore SITE BUILD ARGS...: the user files as they were (the index damaged for a rebuild)
  local site=$1 name=$2
  rm -rf "$site/pb/users" "$site/$name/PBTAVO.UND" "$site/$name/PBTAVO.SEQ" "$site/work/PBTAVO.LOG"
  cp -r "$site/pristine" "$site/pb/users"
  [ "${3:-}" = --rebuild-index ] && cp "$site/damaged.idx" "$site/pb/users/USERSIDX.BBS"
  sync
}

# run SITE BUILD ARGS...: one run timed, on the files restored; prints
# "wall-us cpu-us rss-kb".
run() {
  local site=$1 name=$2 wall cpu rss status
  restore "$@"
  shift 2
  read -r wall cpu rss status < <(cd "$site/work" &&
    PB="$site/pb" "${pin[@]}" "$build/bench/measure" "$site/$name/pbtavo" "$@")
  [ "$status" = 0 ] || { echo "failed ($status): $name $*" >&2; exit 1; }
  echo "$wall $cpu $rss"
}

# One more run whose screen and files are kept for the comparison.
keep_run() {
  local site=$1 name=$2
  restore "$@"
  shift 2
  (cd "$site/work" && PB="$site/pb" "$site/$name/pbtavo" "$@") |
    grep -v "^Memory space available" >"$site/$name.out" || true
  cat "$site/pb/users/"*.BBS | md5sum >"$site/$name.files"
}

compare_run() {  # compare_run SITE TITLE ARGS...
  local site=$1 title=$2 name round w c r
  shift 2
  local -A wall cpu rss
  for name in old new; do
    local ws=() cs=() rs=()
    for ((round = 0; round < rounds; round++)); do
      read -r w c r < <(run "$site" "$name" "$@")
      ws+=("$w") cs+=("$c") rs+=("$r")
    done
    wall[$name]=$(printf '%s\n' "${ws[@]}" | median)
    cpu[$name]=$(printf '%s\n' "${cs[@]}" | median)
    rss[$name]=$(printf '%s\n' "${rs[@]}" | median)
    keep_run "$site" "$name" "$@"
  done
  local same=same
  cmp -s "$site/old.out" "$site/new.out" || same="SCREEN DIFFERS"
  cmp -s "$site/old.files" "$site/new.files" || same="FILES DIFFER"
  [ "$same" = same ] || failed=1
  awk -v t="$title" -v s="$same" -v ow="${wall[old]}" -v oc="${cpu[old]}" -v orss="${rss[old]}" \
    -v nw="${wall[new]}" -v nc="${cpu[new]}" -v nrss="${rss[new]}" 'BEGIN {
    printf "%-40s %8.0f %8.0f %8d   %8.0f %8.0f %8d   %s\n", t, ow / 1000, oc / 1000, orss,
      nw / 1000, nc / 1000, nrss, s }'
}

printf '%-40s %8s %8s %8s   %8s %8s %8s\n' "run (median of $rounds)" "old ms" "cpu ms" "RSS KiB" \
  "new ms" "cpu ms" "RSS KiB"
for users in "${sizes[@]}"; do
  site="$work/site"
  mkdir -p "$site/prog" "$site/pb/users" "$site/work"
  "$build/bench/converter_inputs" "$site" "$users" "$users" >/dev/null
  chmod 600 "$site/prog/SITEKEYS.CFG"
  prog_dirs "$site"
  cp -r "$site/pb/users" "$site/pristine"
  # Every 997th entry wrong and the last 1234 missing.
  size=$(stat -c %s "$site/pristine/USERSIDX.BBS")
  cp "$site/pristine/USERSIDX.BBS" "$site/damaged.idx"
  for ((at = 5; at < size; at += 997 * 8)); do
    printf '\x5a' | dd of="$site/damaged.idx" bs=1 seek="$at" conv=notrunc status=none
  done
  truncate -s $((size > 1234 * 8 ? size - 1234 * 8 : 0)) "$site/damaged.idx"
  compare_run "$site" "pbtavo, $users into $users"
  compare_run "$site" "pbtavo -n --list, $users into $users" -n --list
  compare_run "$site" "pbtavo --rebuild-index, $users" --rebuild-index
  rm -rf "$site"
done
if ((failed)); then
  echo "the two builds differ" >&2
  exit 1
fi
echo "same output byte for byte"
