#!/usr/bin/env bash
# Builds the fuzz preset (clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) and runs
# each fuzz target for TIME seconds, seeded from fuzz/corpus/<target>/ (the scene files also from content/).
#
#   scripts/fuzz.sh TIME [TARGET...]     targets: utf8 package_manifest scene_file session_record
#                                                 login_body hyperopia_history server_request
#                                                 (default: all)
#
# FUZZ_JOBS=N runs N targets at once (default 1). The corpus each target grows stays in
# build/fuzz/corpus/<target>/ for the next run, its log in build/fuzz/logs/, and an input that crashed it in
# build/fuzz/findings/<target>/. Fails when any target found a crash, a leak or a time-out.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  sed -n '2,12p' "$0" >&2
  exit 2
fi
seconds=$1
shift
all=(utf8 package_manifest scene_file session_record login_body hyperopia_history server_request)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=("${all[@]}"); fi
for t in "${targets[@]}"; do
  if [ ! -d "fuzz/corpus/$t" ]; then
    echo "fuzz: no target '$t' (known: ${all[*]})" >&2
    exit 2
  fi
done
jobs=${FUZZ_JOBS:-1}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-$(nproc)}"

out=build/fuzz
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
mkdir -p "$out/logs"

run() {
  local t=$1
  local work=$out/corpus/$t findings=$out/findings/$t log=$out/logs/$t.log
  mkdir -p "$work" "$findings"
  if [ "$t" = scene_file ]; then
    find content -name '*.scene.json' -exec cp {} "$work/" \;
  fi
  local rc=0
  # Leaks are checked once, at the end of the run: checking after every input that left memory behind
  # (SQLite's page cache, the registries) costs LeakSanitizer a whole scan each time.
  "$out/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -detect_leaks=0 \
    -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work" "fuzz/corpus/$t" >"$log" 2>&1 || rc=$?
  local runs corpus
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  corpus=$(find "$work" -type f | wc -l)
  if [ $rc -eq 0 ]; then
    echo "fuzz: $t: ${runs:-0} runs in ${seconds} s, corpus $corpus inputs, nothing found"
  else
    echo "fuzz: $t: FOUND A FAULT after ${runs:-?} runs (exit $rc); input in $findings/, log $log"
    grep -m1 -E 'ERROR: |check failed|runtime error' "$log" || true
  fi
  return $rc
}

failed=0
pids=()
names=()
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  run "$t" &
  pids+=($!)
  names+=("$t")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed=1
done
exit $failed
