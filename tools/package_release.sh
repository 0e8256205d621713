#!/usr/bin/env bash
# Makes the Debian package for release with the README's commands under
# CMake's default generator, into build-release/ (the programs only, no
# tests): built, installed into a scratch prefix, packaged, and checked by
# lintian, which must find no error, no warning and no missing hardening.
#
#   tools/package_release.sh "Name <address>"
set -euo pipefail
maintainer=${1:?usage: tools/package_release.sh \"Name <address>\"}
cd "$(dirname "$0")/.."
build="build-release"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVO_BUILD_TESTS=OFF \
  "-DTAVO_PACKAGE_MAINTAINER=$maintainer" >/dev/null
# The build's output only when it fails: gcc 12 warns at -O3 about string
# copies inside its own library (-Wrestrict), which is no finding of ours.
cmake --build "$build" --parallel "$(nproc)" >"$build/build.log" 2>&1 || {
  cat "$build/build.log"
  exit 1
}

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
"$prefix/bin/pbtavo" --version

rm -f "$build"/tavo_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls "$build"/tavo_*.deb)
echo "lintian $package:"
report=$(lintian --display-info --fail-on error,warning "$package" 2>&1) || status=$?
grep -v "running with root privileges" <<<"$report" || true
if [ "${status:-0}" -ne 0 ] || grep -q -E '^[EW]: |hardening-' <<<"$report"; then
  echo "package_release: lintian found faults in $package" >&2
  exit 1
fi
echo "package_release: $package is clean"
