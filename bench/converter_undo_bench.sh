#!/usr/bin/env bash
# What holding USERS.TVO whole costs a run, and what --undo costs beside its
# floor, at 300,000 and 1,000,000 users (a site of N users, a USERS.TVO of N,
# half known): the run's peak memory against the size of USERS.TVO and the
# run's own estimate, and --undo's time against reading the five files plus
# writing durably as many bytes as it puts back into each.
#
#   bench/converter_undo_bench.sh [build-dir] [users...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
shift || true
sizes=("$@")
[ "${#sizes[@]}" -gt 0 ] || sizes=(300000 1000000)
bench="$build/bench"
cmake --build "$build" --target pbtavo converter_inputs measure durable_copy changed_bytes >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
measure() {
  local wall cpu rss status
  sync
  read -r wall cpu rss status < <("$bench/measure" "$@")
  [ "$status" = 0 ] || { echo "failed ($status): $*" >&2; exit 1; }
  echo "$wall $cpu $rss"
}
files=(USERS.BBS USERSPB.BBS USERSIDX.BBS USERSXI.BBS LASTREAD.BBS)
sizes_of=(1016 711 8 200 400)
for n in "${sizes[@]}"; do
  site="$work/site"
  mkdir -p "$site/prog" "$site/pb/users" "$site/work" "$site/floor"
  "$bench/converter_inputs" "$site" "$n" "$n" >/dev/null
  chmod 600 "$site/prog/SITEKEYS.CFG"
  ln -s "$build/bin/pbtavo" "$site/prog/pbtavo"
  cp -r "$site/pb/users" "$site/pristine"
  pbtavo() { (cd "$site/work" && PB="$site/pb" measure "$site/prog/pbtavo" "$@"); }
  read -r rw rc rr < <(pbtavo)
  estimate=$(cd "$site/work" && PB="$site/pb" "$site/prog/pbtavo" -n | sed -n 's/.*Memory space required: \([0-9]*\).*/\1/p')
  tvo=$(stat -c %s "$site/work/USERS.TVO")
  # What the undo puts back into each file: the bytes the run changed in it.
  for i in "${!files[@]}"; do
    changed=$("$bench/changed_bytes" "$site/pristine/${files[i]}" "$site/pb/users/${files[i]}" \
      "${sizes_of[i]}")
    head -c "$changed" /dev/urandom >"$site/floor/${files[i]}.FROM"
  done
  und=$(stat -c %s "$site/prog/PBTAVO.UND")
  read -r uw uc ur < <(pbtavo --undo)
  cmp -s "$site/pb/users/USERS.BBS" "$site/pristine/USERS.BBS" || { echo "undo left USERS.BBS unlike before" >&2; exit 1; }
  read -r fw _ _ < <(measure cat "$site/pb/users/"*.BBS)
  args=()
  for f in "${files[@]}"; do args+=("$site/floor/$f.FROM" "$site/floor/$f"); done
  read -r cw _ _ < <(measure "$bench/durable_copy" "${args[@]}")
  awk -v n="$n" -v rw="$rw" -v rr="$rr" -v est="$estimate" -v tvo="$tvo" -v uw="$uw" -v ur="$ur" \
    -v fw="$fw" -v cw="$cw" -v und="$und" 'BEGIN {
    printf "%d users: run %.2f s, peak %.1f MiB (estimate %.1f MiB, of it USERS.TVO held whole %.1f MiB)\n",
      n, rw / 1e6, rr / 1024, est / 1048576, tvo / 1048576
    printf "%d users: --undo %.2f s, peak %.1f MiB; floor %.2f s (read %.2f + durable write %.2f): %.2fx; PBTAVO.UND %.1f MiB\n",
      n, uw / 1e6, ur / 1024, (fw + cw) / 1e6, fw / 1e6, cw / 1e6, uw / (fw + cw), und / 1048576 }'
  rm -rf "$site"
done
