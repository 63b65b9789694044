#!/usr/bin/env bash
# Builds the application in Release and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

scripts/setup.sh

export CCACHE_BASEDIR="$root"
build="$root/build/release"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLIN_BUILD_TESTS=OFF
cmake --build "$build"

app="$build/desktop/tavlin"
if [ ! -x "$app" ]; then
  echo "Tavlin has no desktop application yet: the libraries and their tests build, the window does not exist." >&2
  exit 1
fi
exec "$app" "$@"
