#!/usr/bin/env bash
# Two legs, each building everything with warnings as errors and running every test:
#  1. Debug with AddressSanitizer and UndefinedBehaviorSanitizer (any finding fails the run), in build/test;
#  2. Release with NDEBUG, the build users run, in build/release: the optimiser's own warnings, and code
#     that the sanitizers replace (the per-thread Workspace arena), are only seen there.
# The shape of the tree is checked first (scripts/check-structure.py), the formatting between the two legs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

scripts/setup.sh
python3 scripts/check-structure.py

export CCACHE_BASEDIR="$root"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
build="$root/build/test"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DTAVLIN_SANITIZE=ON -DTAVLIN_WERROR=ON
cmake --build "$build"

scripts/format.sh --check

ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)"

release="$root/build/release"
cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLIN_WERROR=ON
cmake --build "$release"
ctest --test-dir "$release" --output-on-failure --no-tests=error -j "$(nproc)"
