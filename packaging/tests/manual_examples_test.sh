#!/usr/bin/env bash
# The README's and the manual pages' examples, run as written by a new
# administrator: the build installed into a fresh prefix, its programs on
# PATH, a fresh directory for the network. Paths of the examples that name
# the administrator's own places (/srv/tavo, /srv/outbox) stand in a
# scratch directory; mail and lp are stand-ins that keep what they are given.
#
#   manual_examples_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "manual examples: $*" >&2; exit 1; }
step() { echo "+ $*"; }

prefix=$scratch/usr/local
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
mkdir -p "$scratch/stand-ins" "$scratch/outbox" "$scratch/home"
cat >"$scratch/stand-ins/mail" <<'MAIL'
#!/bin/sh
cat >>"$MAILBOX"
MAIL
cat >"$scratch/stand-ins/lp" <<'LP'
#!/bin/sh
cat >/dev/null
LP
chmod +x "$scratch/stand-ins/mail" "$scratch/stand-ins/lp"
export PATH=$prefix/bin:$scratch/stand-ins:/usr/bin:/bin
export MAILBOX=$scratch/mailbox
export HOME=$scratch/home
umask 022
unset TAVO_SITEKEYS TAVO_SIGNING_KEY

# README, the administrator's round, step 1 (the /usr/local samples).
step "start a network"
mkdir -p ~/tavo && chmod 700 ~/tavo && cd ~/tavo
cp "$prefix/share/doc/tavo/TAVOMGR.CFG" "$prefix/share/doc/tavo/REPORT.TXT" .
tavokeys new SITEKEYS.CFG

# README "Administration from scripts" and tavomgr(1)'s verbs.
step "the verbs"
[ "$(tavomgr add "jon doe" --level 2)" = JONOE.TXT ] || fail "add did not print JONOE.TXT"
tavomgr set "jon doe" --subdate 2027-12-31 --sysop 12
tavomgr list --expired --format csv >expired.csv
head -1 expired.csv | grep -q '^name,subdate,' || fail "list --format csv has no header"
tavomgr list --expires-after 2026-12-31 --expires-before 2027-02-01 >/dev/null
printf 'name,level\nAnn One,1\n  Bob Two  ,2\n' >signups.csv
tavomgr add --from-csv signups.csv --no-letters 2>count.txt
grep -q "2 users added from signups.csv" count.txt || fail "no count line: $(cat count.txt)"
tavomgr add "ann smith" --security 100 --subdate 2027-12-31 --sysop 12 >/dev/null
grep -q '"sysop": true' <<<"$(tavomgr show "ann smith" --format json)" || fail "show: no operator"
tavomgr passwords "ann smith" --site 12 --format json >/dev/null
tavomgr letter "jon doe" --print >/dev/null
tavomgr letter "jon doe" --utf8 | mail -s TAVO jon@example.org
grep -q "Jon Doe" "$MAILBOX" || fail "the mailed letter holds no name"
! grep -q $'\r' "$MAILBOX" || fail "the mailed letter has CR line ends"
printf 'name\nJos\xe9 One\n' >export.csv
tavomgr add --from-csv export.csv --no-letters 2>/dev/null && fail "a Latin-1 CSV was taken as UTF-8"
tavomgr add --from-csv export.csv --encoding cp1252 --transliterate --no-letters 2>/dev/null
tavomgr list --format csv >users.csv
tavomgr delete "jon doe" "ann smith"

# tavomgr(1)'s sign-up script.
step "the sign-up script"
NAME="Carl Three" EMAIL=carl@example.org
cd ~/tavo && tavomgr add "$NAME" --level 2 --no-letter && tavomgr letter "$NAME" --utf8 | mail -s TAVO "$EMAIL"
grep -q "Carl Three" "$MAILBOX" || fail "the sign-up script mailed no letter"

# tavomgr(1)'s cron line, unsigned and signed (README "Keys and signatures").
step "the nightly compile"
cron() { cd ~/tavo && tavomgr /C && cp USERS.TVO "$scratch/outbox/" && { [ ! -e USERS.SIG ] || cp USERS.SIG "$scratch/outbox/"; }; }
cron >/dev/null
[ -s "$scratch/outbox/USERS.TVO" ] || fail "the cron line sent no USERS.TVO"
tavokeys extract 12 SITEKEYS.CFG -o SITE12.CFG
tavokeys signing-key new TAVOSIGN.KEY
rm -f SITE12.CFG
tavokeys extract 12 SITEKEYS.CFG -o SITE12.CFG
grep -q '^SIGNER=' SITE12.CFG || fail "the second extract has no SIGNER line"
cron >/dev/null
[ -s "$scratch/outbox/USERS.SIG" ] || fail "the signed cron line sent no USERS.SIG"
tavomgr /C >/dev/null && cp USERS.TVO USERS.SIG "$scratch/outbox/"

# README: nothing that holds a key is readable by others, under umask 022.
step "modes"
for file in USERS.TDB USERS.BAK USERS.TVO SITEKEYS.CFG SITE12.CFG TAVOSIGN.KEY JONOE.TXT; do
  mode=$(stat -c %a "$file")
  [ "$mode" = 600 ] || fail "$file is mode $mode"
done

# README, the site operator's round, with what the administrator sent: a
# ProBoard base of the benchmarks' making under the DOS drive C:, CONFIG.PRO
# naming C:\PB\USERS, and the site directory of step 2.
step "the site's round"
inputs=$build/bench/converter_inputs
if [ -x "$inputs" ]; then
  made=$scratch/made
  mkdir -p "$made/prog" "$made/pb/users" "$made/work" "$scratch/srv/bbs/c/PB/USERS" "$scratch/srv/bbs/tavo"
  "$inputs" "$made" 20 30 >/dev/null
  cp "$made"/pb/users/* "$scratch/srv/bbs/c/PB/USERS/"
  { printf '%0239d' 0 | tr 0 '\0'; printf 'C:\\PB\\USERS'; head -c 50 /dev/zero; } | head -c 300 \
    >"$scratch/srv/bbs/c/PB/CONFIG.PRO"
  cd "$scratch/srv/bbs/tavo"
  cp "$made/prog/PBTAVO.CFG" .
  cp ~/tavo/SITE12.CFG SITEKEYS.CFG && chmod 600 SITEKEYS.CFG
  cp "$scratch/outbox/USERS.TVO" "$scratch/outbox/USERS.SIG" .
  (
    # Step 5, as written but for the drive's place.
    export PB='C:\PB' TAVO_DRIVE_C=$scratch/srv/bbs/c
    cd "$scratch/srv/bbs/tavo" && pbtavo --dry-run --list | cat >dry-run.txt
    grep -q "would be added" dry-run.txt || fail "the dry run says nothing would be added: $(cat dry-run.txt)"
    # grep finds no demotion on a new site, which is no failure here.
    pbtavo -n -q --list | { grep demote || true; } | wc -l >/dev/null
    cd "$scratch/srv/bbs/tavo" && pbtavo >run.txt || fail "the first run failed: $(cat run.txt)"
    pbtavo --undo >undo.txt || fail "the undo failed: $(cat undo.txt)"
    pbtavo --rebuild-index >/dev/null || fail "--rebuild-index failed"
  )
  # Step 7's cron line.
  cd "$scratch/srv/bbs/tavo" && PB='C:\PB' TAVO_DRIVE_C=$scratch/srv/bbs/c pbtavo -q >cron.txt ||
    fail "the cron line failed: $(cat cron.txt)"
  # Taken whole before grep -q, which would end the pipe under a writer.
  log=$(pbtavo --show-log)
  grep -q "PBTAVO started at" <<<"$log" || fail "--show-log shows no run"
  grep -q "was undone" <<<"$(pbtavo --show-log 20)" || fail "--show-log 20 shows no undo"
  ! grep -q $'\r' <<<"$log" || fail "--show-log gave CR line ends"
else
  echo "no $inputs: the site's round was left out"
fi

# The completion the package installs.
step "completion"
bash -c "source '$prefix/share/bash-completion/completions/tavomgr'; complete -p tavomgr pbtavo ra2tavo pbtavocf tavokeys" >/dev/null
echo "every example ran as written"
