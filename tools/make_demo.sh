#!/usr/bin/env bash
# Writes a ready demo directory for the manager: its settings, the report
# template, a site key table and a database of a few dozen users made through
# the manager's own insert. Run from the repository root after the build:
#
#   tools/make_demo.sh demo
set -euo pipefail
dir=${1:?usage: tools/make_demo.sh DIRECTORY}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVO_BUILD_DIR:-$root/build}
for program in "$build/bin/tavokeys" "$build/bench/insert_users"; do
  [ -x "$program" ] || { echo "make_demo: $program is missing; build first" >&2; exit 1; }
done

rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"

printf '%s\r\n' \
  '; TAVO network demo settings' \
  'TNUM=12' \
  'OUTPUT DATE FORMAT=1 ; 1 = DD-MM-YYYY, 2 = MM-DD-YYYY' \
  'LEVEL1=10,30 ; trial month' \
  'LEVEL2=50,365 ; member' \
  'LEVEL3=100,365 ; supporter' \
  'LEVEL4=200,730 ; co-sysop' >TAVOMGR.CFG

printf '%s\r\n' \
  '                        TAVO network - your passwords' \
  '' \
  'Dear {NAME},' \
  '' \
  'you may now log on at every site of the TAVO network. Each site has its' \
  'own password for you; keep this letter in a safe place.' \
  '' \
  'Your subscription runs until {SUBDATE}.' \
  '' \
  '{PASSWORDS}' \
  '' \
  '' \
  '' \
  '' \
  'The TAVO network administrator' >REPORT.TXT

"$build/bin/tavokeys" new SITEKEYS.CFG >/dev/null
chmod 600 SITEKEYS.CFG
"$build/bench/insert_users" --demo
echo "Demo directory $dir: $(($(stat -c %s USERS.TDB) / 51)) users"
