#!/usr/bin/env bash
# Peak memory (VmHWM) of the release app during the end-to-end home walk (log in, first choice, pop-up,
# training tab with tutorial picture and video, Plane Wars and back, nickname, feedback, logout, deletion).
# The walk is the e2e test's, driven by the debug build's test binary; the app it starts is the release
# build. The app's /proc/PID/status is sampled every 20 ms until it ends; VmHWM only grows, so its last
# reading is the peak. Runs the walk RUNS times (default 3) and prints each peak and min/median/max.
#   bench/home_walk_memory.sh            (needs build/release/tervane and build/debug/tests/tervane_e2e)
set -euo pipefail
cd "$(dirname "$0")/.."
app="$(pwd)/build/release/tervane"
e2e="$(pwd)/build/debug/tests/tervane_e2e"
[ -x "$app" ] || { echo "no $app: cmake --preset release && cmake --build --preset release" >&2; exit 1; }
[ -x "$e2e" ] || { echo "no $e2e: cmake --build --preset debug" >&2; exit 1; }
runs="${RUNS:-3}"
filter="${WALK:-HomeFlowTest.*}"

peaks=()
for run in $(seq "$runs"); do
  log="$(mktemp)"
  TERVANE_E2E_APP="$app" "$e2e" --gtest_filter="$filter" >"$log" 2>&1 &
  walk=$!
  peak=0
  declare -A seen=()
  while kill -0 "$walk" 2>/dev/null; do
    for pid in $(pgrep -P "$walk" 2>/dev/null || true); do
      [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$app" ] || continue
      hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
      [ -n "$hwm" ] || continue
      seen[$pid]=1
      [ "$hwm" -gt "$peak" ] && peak=$hwm
    done
    sleep 0.02
  done
  status=0
  wait "$walk" || status=$?
  if [ "$status" -ne 0 ] || [ "${#seen[@]}" -eq 0 ]; then
    echo "run $run: the walk failed (status $status, ${#seen[@]} app processes seen)" >&2
    tail -20 "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
  unset seen
  echo "run $run: VmHWM $((peak / 1024)) MiB ($peak kB)"
  peaks+=("$peak")
done
sorted=($(printf '%s\n' "${peaks[@]}" | sort -n))
n=${#sorted[@]}
echo "VmHWM min/median/max: $((sorted[0] / 1024)) / $((sorted[n / 2] / 1024)) / $((sorted[n - 1] / 1024)) MiB"
