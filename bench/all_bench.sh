#!/usr/bin/env bash
# Every batch run beside its floor, measured in the same run of this script.
#
# The floor of a run is what its bytes cost without any of our work: `cat` of
# its inputs to /dev/null, plus a durable copy (plain writes, fsync, and the
# rename and directory sync where the program swaps a new file in) of what it
# writes: the size of its new file, or, for the converter, which updates the
# site's files in place, the records it changed and appended in each.
#
# For each run: the program's wall and CPU time, the floor's, the ratio of the
# wall times and the program's peak RSS; each the median of ROUNDS rounds
# (default 5) in which program and floor take turns. The page cache holds the
# inputs (as on a second run of the night), and dirty pages are written out
# before every timed command, so one measurement does not pay for another's
# writes.
#
# The runs of 1,000,000 users come after those of the smaller sizes; the
# converter's take a site of 1,000,000 users (about 2.3 GB, twice: the site
# and its pristine copy) and the importer's a USERS.BBS of 1 GB.
#
# With --two-cores the whole script runs on cores 0 and 1 alone (taskset), as
# on the two-core machines the programs must be quick on; otherwise on every
# core the system gives it. The first lines say which, and the load of the
# machine when the script started.
#
#   bench/all_bench.sh [--two-cores] [build-dir]     ROUNDS=n to change the rounds
set -euo pipefail
if [ "${1:-}" = --two-cores ]; then
  shift
  exec taskset -c 0,1 "$0" "$@"
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
rounds=${ROUNDS:-5}
echo "cores: $(nproc) ($(taskset -pc $$ | sed 's/.*: //')); load average at the start:" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
cmake --build "$build" --target tavomgr pbtavo ra2tavo tavokeys gen_users insert_users \
  delete_users importer_inputs converter_inputs measure durable_copy changed_bytes signed_file \
  spill_users >/dev/null
bench="$build/bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One command measured: "wall-us cpu-us rss-kb"; a failing command ends the script.
measure() {
  local wall cpu rss status
  sync
  read -r wall cpu rss status < <("$bench/measure" "$@")
  if [ "$status" != 0 ]; then
    echo "failed ($status): $*" >&2
    exit 1
  fi
  echo "$wall $cpu $rss"
}

thousands() { echo "$1" | sed -E ':a; s/([0-9])([0-9]{3})($|,)/\1,\2\3/; ta'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# bench_run TITLE TARGET: runs `prepare`, `program`, `floor_read` and
# `floor_copy` (functions the caller defines) ROUNDS times and prints a line.
# `program` and the floor commands print "wall cpu rss" through measure.
bench_run() {
  local title=$1 target=$2 round pw=() pc=() pr=() fw=() fc=() cw=()
  local w c r w2 c2 r2
  for ((round = 0; round < rounds; round++)); do
    prepare
    read -r w c r < <(program)
    pw+=("$w") pc+=("$c") pr+=("$r")
    prepare
    read -r w c r < <(floor_read)
    read -r w2 c2 r2 < <(floor_copy)
    fw+=($((w + w2))) fc+=($((c + c2))) cw+=("$w2")
  done
  local pwm pcm prm fwm fcm cwm
  pwm=$(printf '%s\n' "${pw[@]}" | median)
  pcm=$(printf '%s\n' "${pc[@]}" | median)
  prm=$(printf '%s\n' "${pr[@]}" | median)
  fwm=$(printf '%s\n' "${fw[@]}" | median)
  fcm=$(printf '%s\n' "${fc[@]}" | median)
  cwm=$(printf '%s\n' "${cw[@]}" | median)
  # For the rows that compare one run with another.
  last_cpu=$pcm last_rss=$prm
  awk -v t="$title" -v g="$target" -v pw="$pwm" -v pc="$pcm" -v pr="$prm" -v fw="$fwm" \
    -v fc="$fcm" -v cw="$cwm" 'BEGIN {
    printf "%-44s %9.1f %9.1f %9.1f %9.1f %6.2fx %6.2fx %6s %9d\n",
      t, pw / 1000, pc / 1000, fw / 1000, fc / 1000, pw / fw, pw / cw, g, pr }'
}

printf '%-44s %9s %9s %9s %9s %7s %7s %6s %9s\n' "run (median of $rounds)" "wall ms" "cpu ms" \
  "floor ms" "cpu ms" "ratio" "/copy" "target" "RSS KiB"

# --- tavomgr /C on 1,000,000 users -------------------------------------------
mkdir "$work/compile"
(cd "$work/compile" && "$bench/gen_users" 1000000 && "$build/bin/tavomgr" /C >/dev/null &&
  cp USERS.TVO FLOOR.TVO)
prepare() { :; }
program() { (cd "$work/compile" && measure "$build/bin/tavomgr" /C); }
floor_read() { (cd "$work/compile" && measure cat USERS.TDB); }
floor_copy() { (cd "$work/compile" && measure "$bench/durable_copy" --rename FLOOR.TVO USERS.TVO); }
bench_run "tavomgr /C, 1,000,000 users" 1.2x

# The same compile signed: USERS.TVO read back and signed, USERS.SIG swapped
# in after it; the floor copies both files.
(cd "$work/compile" && "$build/bin/tavokeys" new SITEKEYS.CFG >/dev/null &&
  "$build/bin/tavokeys" signing-key new TAVOSIGN.KEY >/dev/null &&
  "$build/bin/tavomgr" /C >/dev/null && cp USERS.SIG FLOOR.SIG)
floor_copy() {
  (cd "$work/compile" &&
    measure "$bench/durable_copy" --rename FLOOR.TVO USERS.TVO FLOOR.SIG USERS.SIG)
}
bench_run "tavomgr /C signed, 1,000,000 users" 1.3x

# The site's check of a pair alone, against reading USERS.TVO.
(cd "$work/compile" && "$build/bin/tavomgr" /C >/dev/null)
program() {
  (cd "$work/compile" && measure "$bench/signed_file" verify USERS.TVO USERS.SIG SITEKEYS.CFG)
}
floor_read() { (cd "$work/compile" && measure cat USERS.TVO USERS.SIG SITEKEYS.CFG); }
floor_copy() { measure true; }
bench_run "signature check alone, 1,000,000 users" -
rm -rf "$work/compile"

# --- pbtavo into a site, half of USERS.TVO known -------------------------------
site_files=(USERS.BBS USERSPB.BBS USERSIDX.BBS USERSXI.BBS LASTREAD.BBS)
site_sizes=(1016 711 8 200 400)
converter_run() {  # converter_run SITE-USERS TVO-USERS [signed|others]
  local site="$work/site" title="" known=" (half known)"
  mkdir -p "$site/prog" "$site/pb/users" "$site/work" "$site/floor"
  "$bench/converter_inputs" "$site" "$1" "$2"
  if [ "${3:-}" = signed ]; then
    # A SIGNER line at the site and USERS.SIG beside USERS.TVO: each run
    # checks the pair first, and records its sequence at the end.
    "$bench/signed_file" sign "$site/work/USERS.TVO" "$site/work/USERS.SIG" \
      "$site/prog/SITEKEYS.CFG"
    title=" signed" known=" (half)"
  fi
  chmod 600 "$site/prog/SITEKEYS.CFG"
  ln -s "$build/bin/pbtavo" "$site/prog/pbtavo"
  cp -r "$site/pb/users" "$site/pristine"
  # One run to learn what the converter writes into each file.
  (cd "$site/work" && PB="$site/pb" "$site/prog/pbtavo" >/dev/null)
  local i changed
  for i in "${!site_files[@]}"; do
    changed=$("$bench/changed_bytes" "$site/pristine/${site_files[i]}" \
      "$site/pb/users/${site_files[i]}" "${site_sizes[i]}")
    head -c "$changed" /dev/urandom >"$site/floor/${site_files[i]}.FROM"
  done
  prepare() {
    rm -rf "$work/site/pb/users" "$work/site/floor/"*.BBS "$work/site/prog/PBTAVO.SEQ"
    cp -r "$work/site/pristine" "$work/site/pb/users"
  }
  program() { (cd "$work/site/work" && PB="$work/site/pb" measure "$work/site/prog/pbtavo"); }
  floor_read() {
    measure cat "$work/site/work/USERS.TVO" "$work/site/prog/PBTAVO.CFG" \
      "$work/site/pb/CONFIG.PRO" "$work/site/pb/users/"*.BBS
  }
  floor_copy() {
    local f args=()
    for f in "${site_files[@]}"; do args+=("$work/site/floor/$f.FROM" "$work/site/floor/$f"); done
    measure "$bench/durable_copy" "${args[@]}"
  }
  bench_run "pbtavo$title, $(thousands "$2") into $(thousands "$1")$known" 1.5x
  # What the run keeps for --undo: the before-images of every batch and the
  # digest of the five files, against the size of the five files.
  local undo=0 files
  [ -f "$site/prog/PBTAVO.UND" ] && undo=$(stat -c %s "$site/prog/PBTAVO.UND")
  files=$(cat "$site/pb/users/"*.BBS | wc -c)
  awk -v u="$undo" -v f="$files" 'BEGIN {
    printf "%-44s %9.1f MiB, %.1f%% of the user files\n", "  its PBTAVO.UND", u / 1048576, 100 * u / f }'
  [ "${3:-}" = others ] && converter_others "$2"
  rm -rf "$site"
}

# The converter's other runs on the same site: the dry run with its list
# against a real run's CPU and memory, --undo of a run, --rebuild-index.
converter_others() {  # converter_others TVO-USERS
  local title real_cpu=$last_cpu real_rss=$last_rss
  title="$(thousands "$1") into $(thousands "$1")"
  program() {
    (cd "$work/site/work" && PB="$work/site/pb" measure "$work/site/prog/pbtavo" -n --list)
  }
  floor_copy() { measure true; }
  bench_run "pbtavo -n --list, $title" "cpu1.2x"
  awk -v t="  its CPU and peak RSS against a real run's" -v c="$last_cpu" -v rc="$real_cpu" \
    -v r="$last_rss" -v rr="$real_rss" 'BEGIN {
    printf "%-44s %.2fx CPU, %.2fx RSS (targets 1.2x, 1x)\n", t, c / rc, r / rr }'

  # The run to undo is made before each round; undoing it writes back what
  # it changed, as much as the run wrote.
  prepare() {
    rm -rf "$work/site/pb/users" "$work/site/floor/"*.BBS "$work/site/prog/PBTAVO.SEQ" \
      "$work/site/prog/PBTAVO.UND"
    cp -r "$work/site/pristine" "$work/site/pb/users"
    (cd "$work/site/work" && PB="$work/site/pb" "$work/site/prog/pbtavo" -q >/dev/null)
  }
  program() { (cd "$work/site/work" && PB="$work/site/pb" measure "$work/site/prog/pbtavo" --undo); }
  floor_read() {
    measure cat "$work/site/prog/PBTAVO.UND" "$work/site/prog/PBTAVO.CFG" \
      "$work/site/pb/CONFIG.PRO" "$work/site/pb/users/"*.BBS
  }
  floor_copy() {
    local f args=()
    for f in "${site_files[@]}"; do args+=("$work/site/floor/$f.FROM" "$work/site/floor/$f"); done
    measure "$bench/durable_copy" "${args[@]}"
  }
  bench_run "pbtavo --undo, $title" 1.5x

  # A new index from the user records, swapped in whole.
  head -c "$(stat -c %s "$work/site/pristine/USERSIDX.BBS")" /dev/urandom >"$work/site/floor/IDX.FROM"
  prepare() {
    rm -rf "$work/site/pb/users" "$work/site/prog/PBTAVO.SEQ" "$work/site/prog/PBTAVO.UND"
    cp -r "$work/site/pristine" "$work/site/pb/users"
  }
  program() {
    (cd "$work/site/work" && PB="$work/site/pb" measure "$work/site/prog/pbtavo" --rebuild-index)
  }
  floor_read() {
    measure cat "$work/site/prog/PBTAVO.CFG" "$work/site/pb/CONFIG.PRO" "$work/site/pb/users/"*.BBS
  }
  floor_copy() {
    measure "$bench/durable_copy" --rename "$work/site/floor/IDX.FROM" "$work/site/floor/IDX.BBS"
  }
  bench_run "pbtavo --rebuild-index, $title" 1.5x
}
converter_run 30000 30000
converter_run 300000 300000
converter_run 300000 300000 signed
converter_run 1000000 1000000 others

# --- pbtavo --mend-only, the BBS's year overflow in 1 user of 100 ---------------
# The pass a site runs after every call: the scan of USERS.BBS and the spilled
# records rewritten through the journal. The floor reads USERS.BBS and copies
# the spilled records' bytes durably; it has no part for what makes the pass
# undoable (the before-images kept and the digest of the five files), so no
# target.
mend_run() {  # mend_run SITE-USERS
  local site="$work/mend"
  mkdir -p "$site/prog" "$site/pb/users" "$site/work" "$site/floor"
  "$bench/converter_inputs" "$site" "$1" 2 >/dev/null
  chmod 600 "$site/prog/SITEKEYS.CFG"
  ln -s "$build/bin/pbtavo" "$site/prog/pbtavo"
  "$bench/spill_users" "$site/pb/users/USERS.BBS" 100 >/dev/null
  cp "$site/pb/users/USERS.BBS" "$site/spilled.bbs"
  head -c $((($1 + 99) / 100 * 1016)) /dev/urandom >"$site/floor/FROM"
  prepare() {
    cp "$work/mend/spilled.bbs" "$work/mend/pb/users/USERS.BBS"
    rm -f "$work/mend/prog/PBTAVO.UND" "$work/mend/floor/TO"
  }
  program() {
    (cd "$work/mend/work" && PB="$work/mend/pb" measure "$work/mend/prog/pbtavo" --mend-only -q)
  }
  floor_read() { measure cat "$work/mend/pb/users/USERS.BBS"; }
  floor_copy() { measure "$bench/durable_copy" "$work/mend/floor/FROM" "$work/mend/floor/TO"; }
  bench_run "pbtavo --mend-only, 1% of $(thousands "$1") spilled" -
  rm -rf "$site"
}
mend_run 300000
mend_run 1000000

# --- ra2tavo, n BBS users into n -----------------------------------------------
importer_run() {  # importer_run USERS TARGET
  mkdir "$work/import"
  "$bench/importer_inputs" "$work/import" "$1" "$1" >/dev/null
  (cd "$work/import" && "$build/bin/ra2tavo" >/dev/null && cp USERS.NEW FLOOR.NEW)
  prepare() { :; }
  program() { (cd "$work/import" && measure "$build/bin/ra2tavo"); }
  floor_read() { (cd "$work/import" && measure cat USERS.TDB USERS.BBS); }
  floor_copy() { (cd "$work/import" && measure "$bench/durable_copy" --rename FLOOR.NEW USERS.NEW); }
  bench_run "ra2tavo, $(thousands "$1") BBS users into $(thousands "$1")" "$2"
  rm -rf "$work/import"
}
importer_run 30000 1.2x
importer_run 1000000 1.5x

# --- InsertUser and DeleteMarkedUsers on 100,000 users -------------------------
mkdir "$work/edit"
(cd "$work/edit" && "$bench/gen_users" 100000 PRISTINE.TDB)
database_prepare() { cp "$work/edit/PRISTINE.TDB" "$work/edit/USERS.TDB"; }
floor_read() { (cd "$work/edit" && measure cat USERS.TDB); }
floor_copy() { (cd "$work/edit" && measure "$bench/durable_copy" --rename FLOOR.TDB USERS.TDB); }

(cd "$work/edit" && database_prepare && "$bench/insert_users" "Mike Bench" && cp USERS.TDB FLOOR.TDB)
prepare() { database_prepare; }
program() { (cd "$work/edit" && measure "$bench/insert_users" "Mike Bench"); }
bench_run "InsertUser into 100,000 users" 1.2x

(cd "$work/edit" && database_prepare && "$bench/delete_users" 100 && cp USERS.TDB FLOOR.TDB)
program() { (cd "$work/edit" && measure "$bench/delete_users" 100); }
bench_run "DeleteMarkedUsers, 1% of 100,000 users" 1.2x

# --- tavomgr's verbs ------------------------------------------------------------
# The administrator's files for the verbs: settings, site keys, no letters.
verbs_directory() {  # verbs_directory DIR USERS
  mkdir -p "$1"
  (cd "$1" && "$bench/gen_users" "$2" PRISTINE.TDB && cp PRISTINE.TDB USERS.TDB &&
    printf 'TNUM=80\r\nLEVEL1=10,30\r\n' >TAVOMGR.CFG && "$build/bin/tavokeys" new SITEKEYS.CFG >/dev/null)
}
verbs_directory "$work/verbs" 1000000
for format in csv json; do
  (cd "$work/verbs" && "$build/bin/tavomgr" list --format "$format" >"LIST.$format")
  list_bytes=$(stat -c %s "$work/verbs/LIST.$format")
  prepare() { :; }
  program() { (cd "$work/verbs" && measure sh -c "'$build/bin/tavomgr' list --format $format >LIST.OUT"); }
  floor_read() { (cd "$work/verbs" && measure cat USERS.TDB); }
  floor_copy() { (cd "$work/verbs" && measure sh -c "head -c $list_bytes /dev/zero >FLOOR.OUT"); }
  bench_run "tavomgr list --format $format, 1,000,000 users" 1.5x
done
rm -f "$work/verbs/"LIST.* "$work/verbs/"*.OUT

# Ten thousand new users, in name order among the others, from one CSV file.
{
  echo "name,security,subdate"
  for ((i = 0; i < 10000; i++)); do echo "Mike Bench $i,50,2027-12-31"; done
} >"$work/verbs/NEW.CSV"
(cd "$work/verbs" && "$build/bin/tavomgr" add --from-csv NEW.CSV --no-letters && cp USERS.TDB FLOOR.TDB)
prepare() { cp "$work/verbs/PRISTINE.TDB" "$work/verbs/USERS.TDB"; }
program() { (cd "$work/verbs" && measure "$build/bin/tavomgr" add --from-csv NEW.CSV --no-letters); }
floor_read() { (cd "$work/verbs" && measure cat USERS.TDB NEW.CSV); }
floor_copy() { (cd "$work/verbs" && measure "$bench/durable_copy" --rename FLOOR.TDB USERS.TDB); }
bench_run "tavomgr add --from-csv, 10,000 into 1,000,000" 1.5x
rm -rf "$work/verbs"

# show, set and passwords find their user by halving: flat from 10,000 users
# to 1,000,000 (set writes its one record in place and syncs it).
printf '\n%-44s %9s %9s %9s\n' "one user by name (median of $rounds, ms)" "show" "set" "passwords"
for users in 10000 100000 1000000; do
  verbs_directory "$work/lookup" "$users"
  name=$(cd "$work/lookup" && "$build/bin/tavomgr" list --format csv |
    awk -F, -v n=$((users / 2)) 'NR == n + 1 { print $1 }')
  shown=() set=() passwords=()
  for ((round = 0; round < rounds; round++)); do
    read -r w _ < <(cd "$work/lookup" && measure "$build/bin/tavomgr" show "$name")
    shown+=("$w")
    read -r w _ < <(cd "$work/lookup" && measure "$build/bin/tavomgr" set "$name" --security $((round + 1)))
    set+=("$w")
    read -r w _ < <(cd "$work/lookup" && measure "$build/bin/tavomgr" passwords "$name")
    passwords+=("$w")
  done
  printf '%-44s %9.2f %9.2f %9.2f\n' "$(thousands "$users") users" \
    "$(printf '%s\n' "${shown[@]}" | median | awk '{ print $1 / 1000 }')" \
    "$(printf '%s\n' "${set[@]}" | median | awk '{ print $1 / 1000 }')" \
    "$(printf '%s\n' "${passwords[@]}" | median | awk '{ print $1 / 1000 }')"
  rm -rf "$work/lookup"
done

echo "ratio: wall against the floor (cat + durable copy); /copy: against the durable copy alone"
