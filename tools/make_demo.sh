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

# The samples that are installed beside the manual pages.
cp "$root/examples/TAVOMGR.CFG" "$root/examples/REPORT.TXT" .

"$build/bin/tavokeys" new SITEKEYS.CFG >/dev/null
chmod 600 SITEKEYS.CFG
"$build/bench/insert_users" --demo
echo "Demo directory $dir: $(($(stat -c %s USERS.TDB) / 51)) users"
