#!/usr/bin/env bash
# Installs what is missing, builds the dev preset and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

jobs=${JOBS:-$(nproc 2>/dev/null || echo 4)}  # JOBS=4 ./test.sh on a machine short of memory
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"

# The packaged content must load without errors, and the committed content
# must be what its generators give.
./build/dev/tools/quorval-content-check content
python3 tools/content-gen/gen_content.py --check
python3 tools/art-gen/gen_art.py --check

# No include from a lower layer to a higher one, no cycle among the libraries.
python3 scripts/check_layers.py --graph build/dev
# No JSON text from outside is parsed past the bounded reader.
python3 scripts/check_json_reads.py
# No process-wide state under the model: no Paths, no mutable global or static.
python3 scripts/check_model_state.py
# Every signal has a listener in the program, or an allow-list entry with its reason.
python3 scripts/check_signals.py
# No class above 900 lines unless the allow list says why it is one concern.
python3 scripts/check_class_size.py

ctest --preset dev -j "$jobs"
