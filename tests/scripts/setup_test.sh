#!/usr/bin/env bash
# scripts/setup.sh installs the missing packages as root or through sudo, and
# shows any other user one command that installs them on fresh package lists.
# A copy of the script runs among stubs of id, sudo, dpkg-query, apt-get and
# cmake that note what they were asked.
# Argument: the source folder.
set -euo pipefail
source_dir="$1"
bash_program="$(command -v bash)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

mkdir -p "$work/tree/scripts" "$work/bin"
cp "$source_dir/scripts/setup.sh" "$work/tree/scripts/"
for tool in dirname awk grep; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
stub() {
  printf '#!%s\n%s\n' "$bash_program" "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}
log="$work/log"
stub id '[ "$1" = -u ] && echo "$(<"'"$work"'/uid")"'
# Every package installed but the ones named in the file "missing".
stub dpkg-query 'shift 2; for p; do grep -qx -- "$p" "'"$work"'/missing" || echo "$p install ok installed"; done'
stub apt-get 'echo "apt-get $*" >>"'"$log"'"'
stub cmake 'echo "cmake $*" >>"'"$log"'"'
stub su '[ "$1" = -c ] && exec "'"$bash_program"'" -c "$2"'

# Runs the script as user `uid`, with or without sudo, with `missing` missing;
# its exit code, what it printed and what the stubs were asked.
run() {
  local uid="$1" with_sudo="$2" missing="$3"
  echo "$uid" >"$work/uid"
  printf '%s\n' $missing >"$work/missing"
  rm -f "$log" "$work/bin/sudo" "$work/tree/build/CMakeCache.txt"
  [ "$with_sudo" = no ] || stub sudo 'printf "sudo " >>"'"$log"'"; exec "$@"'
  status=0
  PATH="$work/bin" "$bash_program" "$work/tree/scripts/setup.sh" >"$work/out" 2>&1 || status=$?
  asked="$(cat "$log" 2>/dev/null || true)"
}

build=$'cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo\ncmake --build build'

run 0 no ""
[ "$status" = 0 ] && [ "$asked" = "$build" ] || fail "root, nothing missing: $status, asked: $asked"

run 0 no "fonts-liberation sqlite3"
[ "$status" = 0 ] && [ "$asked" = $'apt-get update -qq\napt-get install -y -qq fonts-liberation sqlite3\n'"$build" ] \
  || fail "root: $status, asked: $asked"

run 1000 yes "sqlite3"
[ "$status" = 0 ] && [ "$asked" = $'sudo apt-get update -qq\nsudo apt-get install -y -qq sqlite3\n'"$build" ] \
  || fail "a user with sudo: $status, asked: $asked"

# Neither root nor sudo: nothing is run, and the one command shown updates
# the package lists, then installs what is missing.
run 1000 no "sqlite3"
[ "$status" = 1 ] && [ -z "$asked" ] || fail "a user without sudo: $status, asked: $asked"
grep -q "sqlite3" "$work/out" || fail "the missing package is not named: $(cat "$work/out")"
commands="$(grep -E '^ +su ' "$work/out" || true)"
if [ "$(printf '%s\n' "$commands" | grep -c .)" != 1 ]; then
  fail "not one su command shown: $(cat "$work/out")"
else
  (PATH="$work/bin"; eval "$commands") || fail "the command shown failed: $commands"
  [ "$(cat "$log" 2>/dev/null)" = $'apt-get update\napt-get install -y sqlite3' ] \
    || fail "the command shown asks: $(cat "$log" 2>/dev/null), shown: $commands"
fi

[ "$failures" -eq 0 ] || exit 1
echo "setup.sh installs, or shows the command that does"
