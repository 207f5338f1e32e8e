#!/usr/bin/env bash
# Sets up what is missing, builds the release preset, starts the local content server on loopback and runs
# the app against it; stopping the app stops the server. Extra arguments go to tervane (for example
# --data-dir DIR, or --headless --automation). TERVANE_PORT picks the server's port (default 8080).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

port="${TERVANE_PORT:-8080}"
./build/release/tervane-server --listen "127.0.0.1:${port}" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
export TERVANE_CONTENT_URL="http://127.0.0.1:${port}"
export TERVANE_API_URL="http://127.0.0.1:${port}/app"
./build/release/tervane "$@"
