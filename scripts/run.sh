#!/usr/bin/env bash
# Sets up what is missing, builds the release preset, starts the local API and content server on loopback
# and runs the app against it; stopping the app stops the server. Extra arguments go to tervane (for example
# --data-dir DIR, or --headless --automation). TERVANE_PORT picks the server's port (default 8080). The
# server runs with --dev: SMS codes are in its log and at http://127.0.0.1:PORT/dev/sms?phone=NUMBER; its
# accounts live in build/release/server-data/tervane.db.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# Build output goes to stderr: with --automation, stdout carries the app's answers only.
cmake --preset release >&2
cmake --build --preset release -j "$(nproc)" >&2

port="${TERVANE_PORT:-8080}"
server_data=build/release/server-data
mkdir -p "$server_data"
./build/release/server/tervane-server --listen "127.0.0.1:${port}" --dev --db "${server_data}/tervane.db" \
  --content build/release/publish &
server=$!
# Stopping a server that is already gone is no failure of this script: the app's status is what it exits
# with.
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
# Wait (at most 10 s) until the server takes connections, so the first update finds it.
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/${port}") 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { echo "run: tervane-server did not start" >&2; exit 1; }
  sleep 0.1
done
export TERVANE_CONTENT_URL="http://127.0.0.1:${port}"
export TERVANE_API_URL="http://127.0.0.1:${port}/app"
# Says at once when the server stops while the app runs: from then on every request of the app fails.
(
  while kill -0 "$server" 2>/dev/null; do sleep 1; done
  echo "run: tervane-server (pid $server) stopped while the app was running; requests to 127.0.0.1:${port} now fail" >&2
) &
watcher=$!
app_status=0
./build/release/tervane "$@" || app_status=$?
kill "$watcher" 2>/dev/null || true
wait "$watcher" 2>/dev/null || true
if ! kill -0 "$server" 2>/dev/null; then
  server_status=0
  wait "$server" 2>/dev/null || server_status=$?
  echo "run: tervane-server had stopped (exit status ${server_status}); the app exited with ${app_status}" >&2
fi
exit "$app_status"
