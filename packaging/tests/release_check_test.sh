#!/usr/bin/env bash
# cpack's check before it packages: a Release package, of a single- or a
# multi-configuration build, is refused without its maintainer; any other
# package is made with the placeholder.
#
#   release_check_test.sh CMAKE RELEASE_CHECK
set -euo pipefail
cmake=$1
check=$2
failures=0
# build type | cpack -C configuration | maintainer | made
cases=(
  "Release||TAVO CI <ci@tavo.invalid>|yes"
  "Release|||no"
  "|Release||no"
  "|Release|TAVO CI <ci@tavo.invalid>|yes"
  "RelWithDebInfo|||yes"
  "Debug|||yes"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r type config maintainer expected <<<"$entry"
  made=yes
  "$cmake" "-DCPACK_TAVO_BUILD_TYPE=$type" "-DCPACK_BUILD_CONFIG=$config" \
    "-DCPACK_TAVO_PACKAGE_MAINTAINER=$maintainer" -P "$check" >/dev/null 2>&1 || made=no
  if [ "$made" != "$expected" ]; then
    echo "release check: build type '$type', configuration '$config', maintainer '$maintainer':" \
      "package made: $made, expected $expected" >&2
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
