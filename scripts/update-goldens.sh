#!/usr/bin/env bash
# Renders every golden sheet of the widget tests again and writes the pictures over the references in
# tests/**/goldens/. Look at the changed PNGs (git diff --stat, an image viewer) before committing them.
# An optional argument filters the tests (a GoogleTest filter, default: every test named *Golden*).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

scripts/setup.sh
export CCACHE_BASEDIR="$root"
build="$root/build/goldens"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" >/dev/null
cmake --build "$build" --target tavlin_desktop_tests

TAVLIN_UPDATE_GOLDENS=1 QT_QPA_PLATFORM=offscreen TZ=Europe/Berlin LC_ALL=C.UTF-8 \
  "$build/tests/desktop/tavlin_desktop_tests" --gtest_filter="${1:-*Golden*}"
git status --short -- 'tests/**/goldens/*.png' desktop/app/assets/AppIcon.png
