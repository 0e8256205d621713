#!/usr/bin/env bash
# Kill series of the converter: pbtavo bringing a USERS.TVO of 150,000 users
# into a site of 50,000 is killed with SIGKILL at random moments of its run,
# again and again. After each kill the journal it left, played back by a run
# that stops right after it, must put the five files back byte for byte as
# the batch that was cut found them (each batch's start is the end of a run
# of the users before it), and without a journal they must be so already;
# the next run must end the site in step and byte for byte as a run that was
# never killed. Prints the kills made and
# the bases that came out inconsistent (must be 0).
#
#   bench/converter_kill_series.sh [build-dir] [kills]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
kills="${2:-200}"
# shellcheck source=bench/large_site.sh
source "$root/bench/large_site.sh"
cmake --build "$build" --target batch_databases >/dev/null
files=(USERS.BBS USERSPB.BBS USERSIDX.BBS USERSXI.BBS LASTREAD.BBS)
sizes() { (cd "$1" && stat -c %s "${files[@]}" | tr '\n' ' '); }
same() { for f in "${files[@]}"; do cmp -s "$1/$f" "$2/$f" || return 1; done; }
# The five sizes a journal holds in its header: "PBTAVOJ1", the length (16
# bits) and bytes of the user files' directory, each file's size (64 bits), a
# checksum (64 bits). Nothing when the journal ends before its header does.
journal_sizes() {
  local dir_length
  dir_length=$(od -An -tu2 -j8 -N2 "$1" | tr -d ' ')
  [ -n "$dir_length" ] && [ "$(stat -c %s "$1")" -ge $((10 + dir_length + 48)) ] || return 0
  od -An -tu8 -j$((10 + dir_length)) -N40 -w8 "$1" | tr -d ' ' | tr '\n' ' '
}

# The files at the start of every batch: edge 0 the pristine site, then the
# ends of runs of the users before each later batch.
edges=("$work/pristine")
batches=$("$build/bench/batch_databases" "$site/work/USERS.TVO" "$work/pristine/USERSIDX.BBS" \
  "$work/first")
mv "$site/work/USERS.TVO" "$work/all.tvo"
for ((b = 1; b <= batches; b++)); do
  restore
  cp "$work/first.$b" "$site/work/USERS.TVO"
  run
  cp -r "$site/pb/users" "$work/edge$b"
  edges+=("$work/edge$b")
done
mv "$work/all.tvo" "$site/work/USERS.TVO"

restore
start=$(date +%s%N)
run
run_ms=$((($(date +%s%N) - start) / 1000000))
cp -r "$site/pb/users" "$work/uninterrupted"
echo "uninterrupted run: ${run_ms} ms, $((batches + 1)) batches"

# The journal played back by a run that finds no USERS.TVO and so stops right
# after it; the files must then be as the batch that was cut found them (a
# journal without a whole header stands for a batch that wrote nothing).
played_back_as_begun() {
  local began edge
  began=$(journal_sizes "$site/prog/PBTAVO.JNL")
  mv "$site/work/USERS.TVO" "$work/away.tvo"
  run || true
  mv "$work/away.tvo" "$site/work/USERS.TVO"
  [ ! -e "$site/prog/PBTAVO.JNL" ] || return 1
  [ -n "$began" ] || began=$(sizes "$site/pb/users")
  at_edge "$began"
}

# The files byte for byte as at the edge of the sizes given: a batch's start
# or the run's end.
at_edge() {
  local edge
  for edge in "${edges[@]}" "$work/uninterrupted"; do
    if [ "$(sizes "$edge")" = "$1" ]; then
      same "$site/pb/users" "$edge"
      return
    fi
  done
  return 1
}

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
  if [ -e "$site/prog/PBTAVO.JNL" ]; then
    played=$((played + 1))
    if ! played_back_as_begun; then
      echo "kill $i after ${delay_ms} ms: the journal's playback left the files unlike its batch's start"
      inconsistent=$((inconsistent + 1))
      continue
    fi
  elif ! at_edge "$(sizes "$site/pb/users")"; then
    echo "kill $i after ${delay_ms} ms: without a journal the files are at no batch's start or end"
    inconsistent=$((inconsistent + 1))
    continue
  fi
  if ! run; then
    echo "kill $i after ${delay_ms} ms: the next run failed: $(tail -n 1 "$work/out")"
    inconsistent=$((inconsistent + 1))
    continue
  fi
  ok=1
  "$build/bench/user_files_check" "$site/pb/users" >"$work/check" || ok=0
  same "$site/pb/users" "$work/uninterrupted" || ok=0
  if [ "$ok" = 0 ]; then
    inconsistent=$((inconsistent + 1))
    echo "kill $i after ${delay_ms} ms: $(cat "$work/check")"
  fi
done
echo "kills made:          $made (of $kills tries; $finished runs ended before their kill)"
echo "journals played back: $played"
echo "inconsistent bases:  $inconsistent"
[ "$inconsistent" = 0 ]
