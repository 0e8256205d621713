#!/usr/bin/env bash
# Checks the systemd service and timer of contrib/ with systemd-analyze
# verify, with the built converter in place of the installed one. Exits 77
# (skipped) where systemd-analyze is missing.
#
#   systemd_units_test.sh CONTRIB_DIR PBTAVO
set -euo pipefail
contrib=$1
pbtavo=$2
if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze not found: the units were not checked"
  exit 77
fi
units=$(mktemp -d)
trap 'rm -rf "$units"' EXIT
sed "s|/usr/bin/pbtavo|$pbtavo|" "$contrib/pbtavo.service" >"$units/pbtavo.service"
cp "$contrib/pbtavo.timer" "$units/pbtavo.timer"
grep -q "^ExecStart=@$pbtavo pbtavo\$" "$units/pbtavo.service" ||
  { echo "the service does not start /usr/bin/pbtavo" >&2; exit 1; }
# The manual pages are checked by the install test; the units only name them.
output=$(systemd-analyze verify --man=no "$units/pbtavo.service" "$units/pbtavo.timer" 2>&1) || {
  echo "$output" >&2
  exit 1
}
if [ -n "$output" ]; then
  echo "$output" >&2
  exit 1
fi
