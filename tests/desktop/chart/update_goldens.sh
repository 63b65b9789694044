#!/usr/bin/env bash
# Rewrites the golden images of the chart controls from the current build of the desktop tests.
# Look at every changed image before committing it.
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
build="${1:-$root/build/test}"
cmake --build "$build" --target tavlin_desktop_tests
TAVLIN_UPDATE_GOLDENS=1 TZ=Europe/Berlin LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  "$build/tests/desktop/tavlin_desktop_tests" --gtest_filter='*Golden*:*HiDpi*'
git -C "$root" status --short -- tests/desktop/chart/golden
