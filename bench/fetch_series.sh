#!/usr/bin/env bash
# Fetch series of the network's channel: the administrator publishes into a
# directory that a real nginx serves on 127.0.0.1 while a site of 40 users
# fetches from it, TRIES times; every other fetch is killed (SIGKILL) at a
# random moment of its first 20 ms (a fetch and conversion of
# this site takes about as long). After each try one fetch more must end
# well (converted or up to date), the stored pair must be the one PBTAVO.SEQ
# names and the user files in step. Prints one fetch's time, the tries, the
# outcomes and the inconsistent sites (must be 0).
#
#   bench/fetch_series.sh [build-dir] [tries]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
tries="${2:-100}"
nginx=/usr/sbin/nginx
[ -x "$nginx" ] || { echo "$nginx is missing: install nginx-light"; exit 1; }
work=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill -9 "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The site (converter_inputs) and the administrator with its signing key.
site=$work/site admin=$work/admin www=$work/www
mkdir -p "$site/prog" "$site/pb/users" "$site/work" "$admin" "$www" "$work/nginx/tmp"
"$build/bench/converter_inputs" "$site" 40 40
ln -s "$build/bin/pbtavo" "$site/prog/pbtavo"
rm "$site/work/USERS.TVO"
mv "$site/prog/SITEKEYS.CFG" "$admin/"
chmod 600 "$admin/SITEKEYS.CFG"
(cd "$admin" && "$build/bin/tavokeys" signing-key new TAVOSIGN.KEY >/dev/null &&
  "$build/bench/insert_users" --demo)
cp "$admin/SITEKEYS.CFG" "$site/prog/"
publish() { (cd "$admin" && "$build/bin/tavomgr" /C --publish "$www" >/dev/null); }
publish

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/nginx/nginx.conf" <<CONF
daemon off; master_process off; worker_processes 1;
pid $work/nginx/nginx.pid; error_log $work/nginx/error.log;
events { worker_connections 64; }
http { access_log off; client_body_temp_path $work/nginx/tmp; proxy_temp_path $work/nginx/tmp;
  fastcgi_temp_path $work/nginx/tmp;
  server { listen 127.0.0.1:$port; root $www; } }
CONF
"$nginx" -p "$work/nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" &
server=$!
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.05; done
url=http://127.0.0.1:$port
fetch() { (cd "$site/work" && PB="$site/pb" exec "$site/prog/pbtavo" --fetch "$url" "$@"); }
# In the background, so that $! is pbtavo itself.
fetch_started() { (cd "$site/work" && PB="$site/pb" exec "$site/prog/pbtavo" --fetch "$url" >"$work/out" 2>&1) & }

start=$(date +%s%N)
fetch >/dev/null
echo "one fetch and conversion: $((($(date +%s%N) - start) / 1000000)) ms"

converted=0 uptodate=0 refused=0 killed=0 failed=0 inconsistent=0
for ((i = 1; i <= tries; i++)); do
  publish &
  publisher=$!
  if ((i % 2)); then
    fetch_started
    pid=$!
    sleep "$(printf '0.%03d' $((RANDOM % 20)))"
    kill -9 "$pid" 2>/dev/null && killed=$((killed + 1))
    wait "$pid" 2>/dev/null || true
  else
    # Somewhere in the publish's compile or its renames.
    sleep "$(printf '0.%03d' $((RANDOM % 40)))"
    status=0
    fetch >"$work/out" 2>&1 || status=$?
    if [ "$status" = 0 ] && grep -q "up to date" "$work/out"; then
      uptodate=$((uptodate + 1))
    elif [ "$status" = 0 ]; then
      converted=$((converted + 1))
    elif tr -d ' \n' <"$work/out" | grep -q 'notfoundthere'; then
      refused=$((refused + 1))
    else
      failed=$((failed + 1))
      echo "try $i: exit $status: $(grep ERROR "$work/out" | tr '\n' ' ')"
    fi
  fi
  wait "$publisher"
  status=0
  fetch -q >"$work/out" 2>&1 || status=$?
  [ "$status" = 0 ] || { failed=$((failed + 1)); echo "try $i: the fetch after failed: $(cat "$work/out")"; }
  sequence=$(sed -n 's/^SEQUENCE=\([0-9]*\)\r$/\1/p' "$site/work/USERS.SIG")
  size=$(sed -n 's/^SIZE=\([0-9]*\)\r$/\1/p' "$site/work/USERS.SIG")
  if [ "$(tr -d '\r\n' <"$site/prog/PBTAVO.SEQ")" != "$sequence" ] ||
    [ "$(stat -c %s "$site/work/USERS.TVO")" != "$size" ] ||
    ! "$build/bench/user_files_check" "$site/pb/users" >"$work/check"; then
    inconsistent=$((inconsistent + 1))
    echo "try $i: the site is not in step: $(cat "$work/check" 2>/dev/null)"
  fi
done
echo "tries: $tries, converted: $converted, up to date: $uptodate, refused (404, mended): $refused, killed: $killed, failed: $failed, inconsistent: $inconsistent"
[ "$failed" = 0 ] && [ "$inconsistent" = 0 ]
