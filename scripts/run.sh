#!/usr/bin/env bash
# Builds the application in Release and starts it. Without TAVLIN_API it first starts the local
# development server (a synthetic market on 127.0.0.1) and points the program at it; closing the
# window, or Ctrl+C here, stops both.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

scripts/setup.sh

export CCACHE_BASEDIR="$root"
build="$root/build/app"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLIN_BUILD_BENCH=OFF >/dev/null
targets=(tavlin)
if [ -z "${TAVLIN_API+set}" ]; then
  targets+=(tavlin-dev-server)
fi
cmake --build "$build" --target "${targets[@]}"

if [ -z "${TAVLIN_API+set}" ]; then
  port="${TAVLIN_DEV_PORT:-5001}"
  server="$(find "$build" -type f -name tavlin-dev-server -perm -u+x | head -n 1)"
  "$server" "$port" &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null || true' EXIT INT TERM
  for _ in $(seq 1 50); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
    sleep 0.1
  done
  export TAVLIN_API="http://127.0.0.1:$port"
  echo "run: the development server is on $TAVLIN_API (pid $server_pid); it stops with the program."
fi

"$build/desktop/tavlin" "$@"
