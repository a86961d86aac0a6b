#!/usr/bin/env bash
# Installs the Debian packages the game, the server and the tests build with.
# Safe to run again: packages already present are skipped.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev
  nlohmann-json3-dev libcli11-dev
  libboost-dev libssl-dev libsqlite3-dev libsodium-dev libjemalloc-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-dejavu-extra
  xfonts-base fonts-terminus-otb fonts-unifont fonts-dotgothic16
  libsdl2-image-dev
  xvfb xauth python3
  python3-pil
  postgresql libpqxx-dev nats-server haproxy
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq || true
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
