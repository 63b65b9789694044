#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the application need. Safe to run again:
# apt is called only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache git clang-format python3
  qt6-base-dev libqt6opengl6-dev qt6-websockets-dev qt6-svg-dev qt6-httpserver-dev qt6-tools-dev
  qcoro-qt6-dev qtkeychain-qt6-dev
  nlohmann-json3-dev libspdlog-dev libfmt-dev libsqlitecpp-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libsodium-dev pkg-config libxcb1-dev
  fonts-inter
)
# The official JavaScript hub client is a test peer of the development server; node and npm come from
# Debian unless the machine has them already.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The npm test peers, exactly as their lock file pins them; nothing is fetched when they are in place.
root="$(cd "$(dirname "$0")/.." && pwd)"
for folder in "$root/tests/devserver/interop"; do
  if [ -f "$folder/package-lock.json" ] && ! cmp -s "$folder/package-lock.json" "$folder/node_modules/.installed-lock.json"; then
    echo "setup: installing the npm test peers of ${folder#"$root"/}"
    (cd "$folder" && npm ci --no-audit --no-fund --loglevel=error && cp package-lock.json node_modules/.installed-lock.json)
  fi
done
