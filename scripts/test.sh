#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, checks the formatting and
# runs every test. Any sanitizer finding fails the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

scripts/setup.sh

export CCACHE_BASEDIR="$root"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
build="$root/build/test"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DTAVLIN_SANITIZE=ON -DTAVLIN_WERROR=ON
cmake --build "$build"

scripts/format.sh --check

ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)"
