#!/usr/bin/env bash
# Installs what is missing, builds the dev preset and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

jobs=${JOBS:-$(nproc 2>/dev/null || echo 4)}  # JOBS=4 ./test.sh on a machine short of memory
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"

# The packaged content must load without errors.
./build/dev/tools/quorval-content-check content

ctest --preset dev -j "$jobs"
