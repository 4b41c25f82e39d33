#!/bin/sh
# The acceptance run: a development server on a free port with an SQLite file,
# a first offscreen run of the game that gets a guest account there, and a
# second run that reuses it. Stops only the server it started.
set -eu
server=$1
game=$2
content=$3
out=$(mktemp -d)
mkfifo "$out/stdout"
"$server" --port 0 --content "$content" --db "$out/dev.sqlite" >"$out/stdout" 2>"$out/requests" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$out"' EXIT
read -r port <"$out/stdout" || true
case "$port" in ''|*[!0-9]*) echo "no port line: '$port'"; exit 1;; esac

run_game() {
  QT_QPA_PLATFORM=offscreen "$game" --content="$content" --user-data="$out/user" \
    --online-server="ws://127.0.0.1:$port/ws" --quit-after=1500 >"$out/game$1.log" 2>&1
}
accounts() {
  python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT COUNT(*) FROM accounts").fetchone()[0])' "$out/dev.sqlite"
}

run_game 1
[ "$(grep -c '^POST /register$' "$out/requests")" = 1 ] || { echo "first run: no registration"; cat "$out/requests"; exit 1; }
[ "$(accounts)" = 1 ] || { echo "first run: $(accounts) accounts in the database"; exit 1; }
grep -q '^username=' "$out/user/account.cfg" || { echo "no account.cfg"; exit 1; }
if grep -q '^token' "$out/user/account.cfg"; then echo "a token in account.cfg"; exit 1; fi

run_game 2
[ "$(grep -c '^POST /register$' "$out/requests")" = 1 ] || { echo "second run registered again"; cat "$out/requests"; exit 1; }
grep -q '^GET /me bearer$' "$out/requests" || { echo "second run did not reuse the account"; cat "$out/requests"; exit 1; }
[ "$(accounts)" = 1 ] || { echo "second run: $(accounts) accounts in the database"; exit 1; }
echo "guest account made once on port $port and reused"
