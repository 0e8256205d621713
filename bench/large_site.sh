# Sourced by the converter's series: a site of 50,000 users with a USERS.TVO
# of 150,000 (or SITE_USERS and TVO_USERS) in a temporary directory removed
# at exit, kept pristine beside it. Expects `build` (the build directory); sets `work` and `site` and
# defines `restore` (the pristine user files back) and `run` (one pbtavo,
# its output into $work/out).
cmake --build "$build" --target pbtavo converter_inputs user_files_check >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
site="$work/site"
mkdir -p "$site/prog" "$site/pb/users" "$site/work"
"$build/bench/converter_inputs" "$site" "${SITE_USERS:-50000}" "${TVO_USERS:-150000}" >/dev/null
chmod 600 "$site/prog/SITEKEYS.CFG"
ln -s "$build/bin/pbtavo" "$site/prog/pbtavo"
cp -r "$site/pb/users" "$work/pristine"

restore() { rm -rf "$site/pb/users" && cp -r "$work/pristine" "$site/pb/users"; }
run() { (cd "$site/work" && PB="$site/pb" "$site/prog/pbtavo" >"$work/out" 2>&1); }
