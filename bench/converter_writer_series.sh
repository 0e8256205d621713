#!/usr/bin/env bash
# In-place writer series of the converter, with the overlap series' site (50,000
# users, a USERS.TVO of 150,000): the site is signed, and two genuine pairs P2
# and P3 of the same size exist. The site gets P2; while pbtavo runs, another
# process keeps writing P3's bytes and P2's over USERS.TVO in place, in turn.
# A run that ends with 0 must leave the files exactly as P2's conversion does
# (only P2's bytes verify under P2's USERS.SIG); any other run must have
# refused and changed nothing. Prints the tries, the conversions, the
# refusals and the runs that converted other bytes (must be 0).
#
#   bench/converter_writer_series.sh [build-dir] [tries]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
tries="${2:-100}"
# shellcheck source=bench/large_site.sh
source "$root/bench/large_site.sh"
cmake --build "$build" --target signed_file >/dev/null
files=(USERS.BBS USERSPB.BBS USERSIDX.BBS USERSXI.BBS LASTREAD.BBS)
same() { for f in "${files[@]}"; do cmp -s "$1/$f" "$2/$f" || return 1; done; }

"$build/bench/signed_file" pair "$site/work/USERS.TVO" "$work/P2.SIG" "$work/P3.TVO" \
  "$work/P3.SIG" "$site/prog/SITEKEYS.CFG"
cp "$site/work/USERS.TVO" "$work/P2.TVO"
deliver() { cp "$work/$1.TVO" "$site/work/USERS.TVO" && cp "$work/$1.SIG" "$site/work/USERS.SIG"; }
fresh() { restore && rm -f "$site/prog/PBTAVO.SEQ" "$site/prog/PBTAVO.UND" "$site/work/PBTAVO.LOG"; }
for p in P2 P3; do
  fresh && deliver "$p" && run && cp -r "$site/pb/users" "$work/after$p"
done
same "$work/afterP2" "$work/afterP3" && { echo "P2 and P3 convert alike: no test"; exit 1; }

converted=0 refused=0 other=0 changed=0
for ((i = 1; i <= tries; i++)); do
  fresh
  deliver P2
  (while :; do
    dd if="$work/P3.TVO" of="$site/work/USERS.TVO" conv=notrunc status=none
    dd if="$work/P2.TVO" of="$site/work/USERS.TVO" conv=notrunc status=none
  done) &
  writer=$!
  status=0
  run || status=$?
  kill "$writer" && wait "$writer" 2>/dev/null || true
  if [ "$status" = 0 ]; then
    converted=$((converted + 1))
    if ! same "$site/pb/users" "$work/afterP2"; then
      other=$((other + 1))
      echo "try $i: exit 0 with files other than P2's conversion"
    fi
  else
    refused=$((refused + 1))
    if ! same "$site/pb/users" "$work/pristine"; then
      changed=$((changed + 1))
      echo "try $i: exit $status, and the files changed: $(tail -n 1 "$work/out")"
    fi
  fi
done
echo "tries:                  $tries"
echo "converted (P2):         $converted"
echo "refused:                $refused"
echo "converted other bytes:  $other"
echo "refused, files changed: $changed"
[ "$other" = 0 ] && [ "$changed" = 0 ]
