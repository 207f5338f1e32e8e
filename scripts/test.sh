#!/usr/bin/env bash
# Sets up what is missing, builds the debug preset (AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# every test with ctest; then the unit tests once more, all in one process and shuffled, for seeds 1 to 20;
# then each fuzz target for a short smoke run.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc)
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs"

# ctest gives every test a process of its own, which hides a test that passes only after, or only
# without, another one. In one process and in shuffled order such a test fails, and a test that skips
# itself counts as a failure too. One log per seed in build/debug/shuffled/.
shuffled=build/debug/shuffled
rm -rf "$shuffled"
mkdir -p "$shuffled"
shuffled_seed() {
    local seed=$1 log="$shuffled/seed-$1.log"
    # The sanitizer settings of the ctest preset.
    if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        build/debug/tests/tervane_tests --gtest_shuffle --gtest_random_seed="$seed" >"$log" 2>&1; then
        echo "unit tests failed in one process with --gtest_shuffle --gtest_random_seed=$seed ($log):"
        grep -oE '^\[  FAILED  \] [[:alnum:]_/.]+' "$log" | sort -u
        tail -n 5 "$log"
        return 1
    fi
    if grep -q '^\[  SKIPPED \]' "$log"; then
        echo "unit tests skipped in one process with --gtest_shuffle --gtest_random_seed=$seed ($log):"
        grep -oE '^\[  SKIPPED \] [[:alnum:]_/.]+' "$log" | sort -u
        return 1
    fi
}
export -f shuffled_seed
export shuffled
seq 1 20 | xargs -P "$jobs" -I{} bash -c 'shuffled_seed {}'
echo "unit tests passed in one process, shuffled, seeds 1 to 20"
FUZZ_JOBS=2 ./scripts/fuzz.sh 20
