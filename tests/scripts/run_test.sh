#!/usr/bin/env bash
# scripts/run.sh hands the program folder to the program unmade, and the
# program makes it and the missing folders above it the user's alone: a copy
# of the script whose set-up does nothing, starting the real program until
# its databases are there.
# Arguments: the source folder, the program.
set -euo pipefail
source_dir="$1"
program="$2"
work="$(mktemp -d)"
pid=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

mkdir -p "$work/tree/scripts" "$work/tree/build" "$work/home"
cp "$source_dir/scripts/run.sh" "$work/tree/scripts/"
printf '#!/bin/sh\n' >"$work/tree/scripts/setup.sh"
# The program as run.sh starts it, noting first whether the folder was there.
cat >"$work/tree/build/tavlinora" <<WRAPPER
#!/usr/bin/env bash
folder=""
[ "\${1:-}" != "--folder" ] || folder="\${2:-}"
if [ -e "\$folder" ]; then echo "made \$folder"; else echo "unmade \$folder"; fi >"$work/started"
exec "$program" "\$@"
WRAPPER
chmod +x "$work/tree/scripts/setup.sh" "$work/tree/build/tavlinora"

mode() { stat -c %a "$1" 2>/dev/null || echo missing; }

# Runs run.sh with the given arguments until the program has filled the
# folder; then checks the folder and those above it down from `top`.
check() {
  local folder="$1" top="$2"
  shift 2
  rm -f "$work/started"
  (umask 022; exec "$work/tree/scripts/run.sh" "$@") >"$work/log" 2>&1 &
  pid=$!
  local waited=0
  until [ -f "$folder/tavlinora.mdb" ] && [ -f "$folder/data.mdb" ]; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$waited" -ge 600 ]; then
      fail "the program did not fill $folder"; cat "$work/log" >&2; break
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  [ "$(cat "$work/started" 2>/dev/null)" = "unmade $folder" ] \
    || fail "the program was started with: $(cat "$work/started" 2>/dev/null), not the unmade $folder"
  local d="$folder"
  while :; do
    [ "$(mode "$d")" = 700 ] || fail "$d is $(mode "$d"), not 700"
    [ "$d" != "$top" ] || break
    d="$(dirname "$d")"
  done
}

export QT_QPA_PLATFORM=offscreen HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
unset XDG_DATA_HOME
# A folder named on the command line, two levels of it missing.
check "$work/home/practices/north/Tavlinora" "$work/home/practices" "$work/home/practices/north/Tavlinora"
# The default in the user's data folder, none of it there yet.
check "$work/home/.local/share/Tavlinora" "$work/home/.local"
export XDG_DATA_HOME="$work/data"
check "$work/data/Tavlinora" "$work/data"

[ "$failures" -eq 0 ] || exit 1
echo "run.sh leaves the program folder to the program"
