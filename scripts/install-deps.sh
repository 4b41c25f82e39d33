#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the game need.
# Idempotent: asks dpkg first and only calls apt-get for what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-websockets-dev qt6-multimedia-dev qt6-svg-dev
  # Downloaded living-art atlases are WebP.
  qt6-image-formats-plugins
  # QMediaPlayer crashes in its constructor without these two.
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libssl-dev
  # The development server keeps its accounts in SQLite; the token store.
  libqt6sql6-sqlite qtkeychain-qt6-dev
  xvfb xauth libgl1-mesa-dri
  # The generators' checks in ./test.sh.
  python3
  fonts-inter fonts-noto-cjk fonts-ebgaramond
)

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/tmp/quorval-install-deps.log 2>&1 || { tail -n 40 /tmp/quorval-install-deps.log; exit 1; }
