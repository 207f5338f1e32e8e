#!/usr/bin/env bash
# Sets up what is missing, builds the release preset and runs the app. Extra arguments go to tervane
# (for example --data-dir DIR, or --headless --automation).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
exec ./build/release/tervane "$@"
