#!/usr/bin/env bash
# Installs the build into a fresh prefix as a sysop would and checks what
# arrives there: the programs run from P/bin, every manual page renders
# without a warning, the samples lie in P/share/doc/tavo.
#
#   install_test.sh CMAKE BUILD_DIR PROGRAM...
set -euo pipefail
cmake=$1
build=$2
shift 2
programs=("$@")

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

for program in "${programs[@]}"; do
  [ -x "$prefix/bin/$program" ] || fail "$prefix/bin/$program is missing"
done
version=$(cd "$prefix" && "$prefix/bin/tavomgr" --version)
[[ $version == "tavomgr "* ]] || fail "tavomgr --version said: $version"
[ -z "$(ls -A "$prefix" | grep -v -x -e bin -e share)" ] || fail "tavomgr --version wrote files"

pages=()
for page in tavomgr.1 pbtavo.1 ra2tavo.1 pbtavocf.1 tavokeys.1; do
  pages+=("$prefix/share/man/man1/$page.gz")
done
pages+=("$prefix/share/man/man5/tavo-files.5.gz")
for page in "${pages[@]}"; do
  [ -f "$page" ] || fail "$page is missing"
done

for file in TAVOMGR.CFG REPORT.TXT USERS.TDB copyright changelog.Debian.gz contrib/pbtavo.service \
  contrib/pbtavo.timer; do
  [ -s "$prefix/share/doc/tavo/$file" ] || fail "share/doc/tavo/$file is missing or empty"
done
# Shell completion under each program's name, and it completes.
for program in tavomgr pbtavo ra2tavo pbtavocf tavokeys; do
  [ -s "$prefix/share/bash-completion/completions/$program" ] ||
    fail "share/bash-completion/completions/$program is missing"
done
completed() {  # the completions of the words given, the last one being typed
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
           "$(complete -p "$1" | sed "s/.*-F \([^ ]*\) .*/\1/")"; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$prefix/share/bash-completion/completions/$1" "$@"
}
[ "$(completed tavomgr li)" = list ] || fail "tavomgr li completes to: $(completed tavomgr li)"
[ "$(completed tavomgr list --expires-b)" = --expires-before ] ||
  fail "tavomgr list --expires-b completes to: $(completed tavomgr list --expires-b)"
[ "$(completed tavomgr add --from-csv x.csv --encoding cp1)" = cp1252 ] ||
  fail "--encoding cp1 completes to: $(completed tavomgr add --from-csv x.csv --encoding cp1)"
[ "$(completed pbtavo --show)" = --show-log ] || fail "pbtavo --show completes to: $(completed pbtavo --show)"
[ "$(completed tavokeys ex)" = extract ] || fail "tavokeys ex completes to: $(completed tavokeys ex)"
# Every option and verb the programs' --help names completes: a new one
# without its completion is caught here.
# (Each list is taken whole first: grep -q ends at its match, and a writer
# still writing into the pipe would fail the pipeline.)
options=$(completed pbtavo "")
for option in $("$prefix/bin/pbtavo" --help | grep -oE '^  (-[a-z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+'); do
  grep -qx -- "$option" <<<"$options" || fail "pbtavo completes no $option"
done
verbs=$(completed tavomgr "")
for verb in $("$prefix/bin/tavomgr" --help | grep -oE '^  [a-z]+ ' | tr -d ' '); do
  grep -qx -- "$verb" <<<"$verbs" || fail "tavomgr completes no verb $verb"
done
[ "$(completed tavomgr /C --pub)" = --publish ] || fail "tavomgr /C --pub completes to: $(completed tavomgr /C --pub)"
# The service starts the pbtavo of this prefix.
grep -q -x "ExecStart=@$prefix/bin/pbtavo pbtavo --fetch \"\${TAVO_FETCH_URL}\" -q" "$prefix/share/doc/tavo/contrib/pbtavo.service" ||
  fail "the installed pbtavo.service does not start $prefix/bin/pbtavo"
size=$(stat -c %s "$prefix/share/doc/tavo/USERS.TDB")
((size % 51 == 0)) || fail "the demo USERS.TDB is not whole records ($size bytes)"
[ ! -e "$prefix/share/doc/tavo/SITEKEYS.CFG" ] || fail "a shared site key table was installed"
# Nothing of the tests or the benchmarks.
unexpected=$(ls "$prefix/bin" | grep -v -x -F "$(printf '%s\n' "${programs[@]}")" || true)
[ -z "$unexpected" ] || fail "installed beside the programs: $unexpected"

if command -v man >/dev/null; then
  for page in "${pages[@]}"; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) ||
      fail "man -l $page failed: $warnings"
    [ -z "$warnings" ] || fail "man -l $page warns: $warnings"
    MANWIDTH=80 man -l "$page" 2>/dev/null | grep -c -x NAME >/dev/null ||
      fail "man -l $page shows no NAME section"
  done
else
  echo "man is not installed: the manual pages were not rendered"
fi
echo "installed and checked in $prefix"
