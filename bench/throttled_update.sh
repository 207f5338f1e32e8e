#!/usr/bin/env bash
# The package update over a throttled loopback link (64 KiB/s, an archive of about 90 s): once on a steady
# link, once cut half-way and then refusing connections for 5 s. Prints time, bytes sent / archive, tries.
#   bench/throttled_update.sh [build/debug]
set -euo pipefail
build="${1:-build/debug}"
bin="$build/bench/tervane-throttled-update"
"$bin" --rate 64 --size 5760 2>/dev/null &
steady=$!
"$bin" --rate 64 --size 5760 --cut 0.5 --refuse 5 2>/dev/null &
flapping=$!
wait "$steady"
wait "$flapping"
