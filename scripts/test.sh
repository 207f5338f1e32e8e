#!/usr/bin/env bash
# Sets up what is missing, builds the debug preset (AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# every test with ctest, then each fuzz target for a short smoke run.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc)
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs"
FUZZ_JOBS=2 ./scripts/fuzz.sh 20
