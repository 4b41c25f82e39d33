#!/bin/sh
# Starts the server on a free port as a child process, reads the port from its
# first stdout line, registers once over it and stops the server it started.
# Arguments after the program are passed on to it.
set -eu
bin=$1
shift
out=$(mktemp -d)
mkfifo "$out/stdout"
"$bin" --port 0 "$@" >"$out/stdout" 2>"$out/stderr" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$out"' EXIT
# Blocks until the server has printed its port (or exited).
read -r port <"$out/stdout" || true
case "$port" in ''|*[!0-9]*) echo "no port line: '$port'"; exit 1;; esac
[ "$port" -gt 0 ]
if command -v curl >/dev/null 2>&1; then
  curl -s -X POST -H 'Content-Type: application/json' -d '{"username":"Port Check"}' "http://127.0.0.1:$port/register" | grep -q '"token"'
fi
echo "port $port"
