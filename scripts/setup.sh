#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the application need. Safe to run again:
# apt is called only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache git clang-format
  qt6-base-dev libqt6opengl6-dev qt6-websockets-dev qt6-svg-dev qt6-httpserver-dev qt6-tools-dev
  qcoro-qt6-dev qtkeychain-qt6-dev
  nlohmann-json3-dev libspdlog-dev libfmt-dev libsqlitecpp-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libxcb1-dev
  fonts-inter
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
