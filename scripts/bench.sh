#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them (all, or those matching the filter given).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

scripts/setup.sh

export CCACHE_BASEDIR="$root"
build="$root/build/bench"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLIN_BUILD_TESTS=OFF -DTAVLIN_BUILD_BENCH=ON
cmake --build "$build"

for bench in "$build"/bench/*/tavlin_bench_*; do
  [ -x "$bench" ] || continue
  "$bench" --benchmark_filter="${1:-.}"
done
