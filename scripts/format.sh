#!/usr/bin/env bash
# Formats every C++ source of the project; with --check, only reports files that need formatting.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

mapfile -t files < <(git ls-files -co --exclude-standard -- '*.h' '*.cpp' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
if [ ${#files[@]} -eq 0 ]; then
  exit 0
fi

if [ "${1:-}" = "--check" ]; then
  if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "format: run scripts/format.sh to format the files above" >&2
    exit 1
  fi
else
  clang-format -i "${files[@]}"
fi
