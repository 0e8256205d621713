#!/usr/bin/env bash
# Checks the systemd service and timer as a build installs them: the service
# starts the pbtavo of the prefix it was installed into, both pass
# systemd-analyze verify, and the service's sandbox rates an exposure of 2.0
# or less in systemd-analyze security. Exits 77 (skipped) where
# systemd-analyze is missing.
#
#   systemd_units_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2
fail() { echo "systemd units test: $*" >&2; exit 1; }
if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze not found: the units were not checked"
  exit 77
fi
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
units=$prefix/share/doc/tavo/contrib

grep -q -x "ExecStart=@$prefix/bin/pbtavo pbtavo --fetch \"\${TAVO_FETCH_URL}\" -q" "$units/pbtavo.service" ||
  fail "the service does not start $prefix/bin/pbtavo: $(grep ExecStart "$units/pbtavo.service")"
! grep -n '@[A-Z_]*@' "$units/pbtavo.service" || fail "the service was not configured whole"

# The manual pages are checked by the install test; the units only name them.
output=$(systemd-analyze verify --man=no "$units/pbtavo.service" "$units/pbtavo.timer" 2>&1) ||
  fail "verify failed: $output"
[ -z "$output" ] || fail "verify warns: $output"

# The threshold counts in tenths of the exposure that is shown.
output=$(systemd-analyze security --offline=yes --threshold=20 --no-pager "$units/pbtavo.service" 2>&1) ||
  fail "the service is exposed beyond 2.0: $(echo "$output" | grep -v '✓')"
echo "$output" | grep "Overall exposure level"
