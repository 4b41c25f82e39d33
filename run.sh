#!/usr/bin/env bash
# Installs what is missing, builds the game (release preset) and starts it.
# Extra arguments go to the game (see README.md).
set -euo pipefail
cd "$(dirname "$0")"

# The options need no build: print them at once.
for arg in "$@"; do
  case "$arg" in
    --) break ;;
    --help|-h) cat src/services/app/command_line_help.txt; exit 0 ;;
  esac
done

bash scripts/install-deps.sh
cmake --preset release >/dev/null
# Only the game, its translation tool and the development server: tests and
# benchmarks are ./test.sh's business.
cmake --build --preset release -j "${JOBS:-$(nproc 2>/dev/null || echo 4)}" --target quorval quorval-translate quorval-devserver

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  # No display: run under a virtual one so the game still starts.
  exec xvfb-run -a -s "-screen 0 1600x900x24" ./build/release/quorval --content="$PWD/content" "$@"
fi
exec ./build/release/quorval --content="$PWD/content" "$@"
