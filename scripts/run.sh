#!/usr/bin/env bash
# Builds the application in Release and starts it. Without TAVLIN_API it first starts the local
# development server (a synthetic market on localhost, port 5080 or TAVLIN_DEV_PORT), makes sure that
# the server listening is the one it started, and points the program at it; closing the window, or
# Ctrl+C here, stops both.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

scripts/setup.sh

export CCACHE_BASEDIR="$root"
build="$root/build/app"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLIN_BUILD_BENCH=OFF >/dev/null
# The developer tool and the development discovery service, which the program starts from its Discovery
# drawer (the tool's folder goes first on the program's search path below).
targets=(tavlin tavlin-devtool tavlin-discovery-service)
if [ -z "${TAVLIN_API+set}" ]; then
  targets+=(tavlin-dev-server)
fi
cmake --build "$build" --target "${targets[@]}"

if [ -z "${TAVLIN_API+set}" ]; then
  server="$build/devserver/tavlin-dev-server"
  server_log="$build/tavlin-dev-server.log"
  server_pid=""
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT INT TERM

  # Starts the server on the port (0: a free one) and waits for its ready line, which it prints only
  # once it listens: the URL and pid in it are this server's own, not those of whatever held the port.
  start_server() {
    "$server" "$1" >"$server_log" 2>&1 &
    server_pid=$!
    for _ in $(seq 1 100); do
      if ready="$(grep -m 1 -o 'ready on http://[^ ]* (pid [0-9]*)' "$server_log")"; then
        ready_url="$(sed 's/ready on \([^ ]*\) .*/\1/' <<<"$ready")"
        ready_pid="$(sed 's/.*(pid \([0-9]*\))/\1/' <<<"$ready")"
        [ "$ready_pid" = "$server_pid" ] && return 0
        echo "run: the ready line names pid $ready_pid, not the server started here ($server_pid)" >&2
        return 1
      fi
      kill -0 "$server_pid" 2>/dev/null || { wait "$server_pid" 2>/dev/null || true; server_pid=""; return 1; }
      sleep 0.1
    done
    echo "run: the development server did not become ready within 10 s (see $server_log)" >&2
    return 1
  }

  port="${TAVLIN_DEV_PORT:-5080}"
  if ! start_server "$port"; then
    if [ -z "${TAVLIN_DEV_PORT+set}" ] && grep -q "couldn't listen" "$server_log"; then
      echo "run: port $port is taken ($(tail -n 1 "$server_log")); the development server takes a free port instead."
      start_server 0 || { echo "run: the development server did not start:" >&2; cat "$server_log" >&2; exit 1; }
    else
      echo "run: the development server did not start on port $port:" >&2
      cat "$server_log" >&2
      exit 1
    fi
  fi
  export TAVLIN_API="$ready_url"
  echo "run: the development server is on $TAVLIN_API (pid $server_pid, log $server_log); it stops with the program."
  echo "run: accounts to sign in with (codes it \"mails\" appear in $server_log):"
  grep 'tavlin-dev-server: account ' "$server_log" | sed 's/^tavlin-dev-server: account /run:   /'
fi

PATH="$build/devdiscovery:$PATH" "$build/desktop/tavlin" "$@"
