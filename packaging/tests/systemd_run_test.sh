#!/usr/bin/env bash
# Runs the installed converter on a small site as the installed
# pbtavo.service starts it, the unit's example paths moved under a temporary
# directory: its working directory, its environment, the file system read-only
# but for its ReadWritePaths, and under strace every system call checked
# against its SystemCallFilter. Where systemd runs the machine and the test
# runs as root, the unit itself is started too, as a transient copy run as
# nobody. Exits 77 (skipped) where systemd-analyze or private mounts are
# missing.
#
#   systemd_run_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2
fail() { echo "systemd run test: $*" >&2; exit 1; }
if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze not found: the unit's run was not checked"
  exit 77
fi

work=$(mktemp -d)
system_root=""
system_unit=""
cleanup() {
  if [ -n "$system_unit" ]; then
    systemctl stop "$(basename "$system_unit")" 2>/dev/null || true
    rm -f "$system_unit"
    systemctl daemon-reload || true
  fi
  [ -z "$system_root" ] || rm -rf "$system_root"
  rm -rf "$work"
}
trap cleanup EXIT
unshare=(unshare -m)
[ "$(id -u)" -eq 0 ] || unshare=(unshare -r -m)
if ! "${unshare[@]}" true 2>/dev/null; then
  echo "no private mount namespaces here: the unit's run was not checked"
  exit 77
fi

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
installed_unit="$work/prefix/share/doc/tavo/contrib/pbtavo.service"

# A site of the unit's example layout under ROOT: the site directory
# srv/bbs/tavo, drive C: in srv/bbs/c, ProBoard and its user files in C:\PB;
# the network's signed pair published into srv/bbs/pub, which the unit
# fetches as a share (TAVO_FETCH_URL of ROOT/pbtavo.env), the SIGNER line in
# the site's SITEKEYS.CFG.
make_site() {
  local root=$1 made=$1/made
  mkdir -p "$made/prog" "$made/pb/users" "$made/work" "$root/srv/bbs/tavo" "$root/srv/bbs/c/PB"
  "$build/bench/converter_inputs" "$made" 40 40
  mv "$made/prog/"* "$made/work/USERS.TVO" "$root/srv/bbs/tavo/"
  mv "$made/pb/users/"* "$root/srv/bbs/c/PB/"
  rm -rf "$made"
  chmod 600 "$root/srv/bbs/tavo/SITEKEYS.CFG"
  { head -c 239 /dev/zero; printf '%s' 'C:\PB'; head -c 56 /dev/zero; } >"$root/srv/bbs/c/PB/CONFIG.PRO"
  cp "$root/srv/bbs/c/PB/USERS.BBS" "$root/USERS.BBS.before"
  mkdir "$root/admin" "$root/srv/bbs/pub"
  mv "$root/srv/bbs/tavo/SITEKEYS.CFG" "$root/srv/bbs/tavo/USERS.TVO" "$root/admin/"
  (cd "$root/admin" && "$build/bin/tavokeys" signing-key new TAVOSIGN.KEY >/dev/null &&
    "$build/bench/insert_users" --demo && "$build/bin/tavomgr" /C --publish "$root/srv/bbs/pub" >/dev/null) ||
    fail "the signed pair was not published"
  cp "$root/admin/SITEKEYS.CFG" "$root/srv/bbs/tavo/"
  echo "TAVO_FETCH_URL=file://$root/srv/bbs/pub" >"$root/pbtavo.env"
}
# The installed unit with its example paths under ROOT, starting PBTAVO.
unit_under() {
  sed -e "s|/srv/bbs|$1/srv/bbs|g" -e "s|^ExecStart=@[^ ]*|ExecStart=@$2|" \
    -e "s|^EnvironmentFile=.*|EnvironmentFile=$1/pbtavo.env|" "$installed_unit"
}
# The unit's values of KEY, one a line.
values() { sed -n "s/^$1=//p" "$2"; }
# Whether ROOT's site holds a finished run: the users converted, the log
# written, no rollback journal left.
check_run() {
  local root=$1 what=$2
  ! cmp -s "$root/USERS.BBS.before" "$root/srv/bbs/c/PB/USERS.BBS" ||
    fail "$what: USERS.BBS is unchanged"
  [ -s "$root/srv/bbs/tavo/PBTAVO.LOG" ] || fail "$what: no PBTAVO.LOG in the site directory"
  [ ! -e "$root/srv/bbs/tavo/PBTAVO.JNL" ] || fail "$what: PBTAVO.JNL was left behind"
}

# The system calls a set of the unit's filter stands for.
expand_calls() {
  local name
  for name in "$@"; do
    case $name in
    @*) systemd-analyze syscall-filter "$name" | sed -n 's/^ \+\([^#].*\)$/\1/p' |
      while read -r call; do expand_calls "$call"; done ;;
    *) echo "$name" ;;
    esac
  done
}
# The calls in TRACE that the unit's filter would refuse.
refused_calls() {
  local unit=$1 trace=$2 line
  : >"$work/allowed"
  : >"$work/denied"
  while read -r line; do
    # shellcheck disable=SC2086  # the filter's value is a list of words
    case $line in
    "~"*) expand_calls ${line#\~} >>"$work/denied" ;;
    *) expand_calls $line >>"$work/allowed" ;;
    esac
  done < <(values SystemCallFilter "$unit")
  sed -n 's/^[0-9]\+ \+\([a-z0-9_]\+\)(.*/\1/p' "$trace" | sort -u >"$work/called"
  # Without an allow list every call is allowed but the denied ones.
  [ ! -s "$work/allowed" ] || sort -u "$work/allowed" | comm -13 - "$work/called"
  sort -u "$work/denied" | comm -12 - "$work/called"
}

# The run in a private mount namespace, as the unit lays it out.
root="$work/site"
make_site "$root"
unit="$work/pbtavo.service"
unit_under "$root" "$work/prefix/bin/pbtavo" >"$unit"
read -r program name arguments < <(values ExecStart "$unit" | sed 's/^@//')
# The one variable of the unit's command line, as systemd puts it in.
fetch_url=$(sed -n 's/^TAVO_FETCH_URL=//p' "$root/pbtavo.env")
# shellcheck disable=SC2016 # the unit's text, not to be expanded here
arguments=${arguments//'"${TAVO_FETCH_URL}"'/$fetch_url}
[ "$name" = pbtavo ] || fail "the unit starts pbtavo as \"$name\""
mounts="mount --bind '$root' '$root'"
for path in $(values ReadWritePaths "$unit"); do
  mounts+=" && mount --bind '$path' '$path'"
done
# The directory is entered once the mounts are made: a directory entered
# before would stay on the writable mount below them.
mounts+=" && mount -o remount,bind,ro '$root' '$root' && cd '$(values WorkingDirectory "$unit")'"
environment=()
while read -r assignment; do
  environment+=("${assignment//\\\\/\\}")
done < <(values Environment "$unit")
tracer=()
if command -v strace >/dev/null; then
  tracer=(strace -f -qq -o "$work/trace")
else
  echo "strace not found: the system calls were not checked"
fi
# A build with the sanitizers cannot look for leaks under strace; the
# variable means nothing to any other build.
# shellcheck disable=SC2206 # the unit's arguments are words
command=(env -i "PATH=$(dirname "$program"):/usr/bin:/bin" ASAN_OPTIONS=detect_leaks=0
  "${environment[@]}" "TAVO_FETCH_URL=$fetch_url" "${tracer[@]}" "$name" $arguments)
status=0
"${unshare[@]}" sh -c "$mounts && exec \"\$@\"" sh "${command[@]}" >"$work/out" 2>&1 </dev/null ||
  status=$?
[ "$status" -eq 0 ] || fail "pbtavo under the unit's mounts exited $status: $(cat "$work/out")"
check_run "$root" "under the unit's mounts"
if ((${#tracer[@]})); then
  refused=$(refused_calls "$unit" "$work/trace")
  [ -z "$refused" ] || fail "system calls the unit refuses: $(tr "\n" " " <<<"$refused")"
fi
echo "pbtavo ran under the unit's mounts${tracer:+ and system call filter}"

# The unit itself, where systemd can start it.
if [ "$(id -u)" -ne 0 ] || [ ! -d /run/systemd/system ] || ! command -v systemctl >/dev/null; then
  echo "systemd does not run this machine: the unit itself was not started"
  exit 0
fi
# Under /var/lib, as /tmp and /home are out of the unit's sight.
system_root=$(mktemp -d /var/lib/tavo-unit-test.XXXXXX)
make_site "$system_root"
mkdir "$system_root/bin"
cp "$work/prefix/bin/pbtavo" "$system_root/bin/"
system_unit="/run/systemd/system/tavo-unit-test-$$.service"
unit_under "$system_root" "$system_root/bin/pbtavo" | sed 's/^User=.*/User=nobody/' >"$system_unit"
chown -R nobody: "$system_root"
chmod 755 "$system_root"
systemctl daemon-reload
systemctl start "$(basename "$system_unit")" ||
  fail "the unit failed: $(journalctl -u "$(basename "$system_unit")" --no-pager | tail -n 20)"
check_run "$system_root" "as a systemd service"
echo "the unit ran under systemd"
