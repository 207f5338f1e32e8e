#!/usr/bin/env bash
# The HTTP client's network thread under ThreadSanitizer: builds the HttpMulti tests, and the part-file
# writer's, whose appends come from that thread, alone with -fsanitize=thread into build/debug/tsan/ (the rest of the suite runs under AddressSanitizer, which does not
# combine with it) and runs them a few times. Races inside libcpp-httplib, the tests' uninstrumented loopback
# server, are suppressed; everything of ours is instrumented.
#   tests/tsan_network_thread.sh [repeats]
set -euo pipefail
cd "$(dirname "$0")/.."
repeats="${1:-5}"
out=build/debug/tsan
mkdir -p "$out"
g++ -std=c++20 -fsanitize=thread -g -O1 -Wall -Wextra -I src -I tests \
  tests/unit/platform/web/HttpMultiTest.cpp tests/unit/platform/packages/PartFileWriterTest.cpp \
  src/platform/web/HttpMulti.cpp src/platform/packages/PartFileWriter.cpp src/platform/packages/ContentHash.cpp \
  src/platform/runtime/FrameWake.cpp src/platform/base/Log.cpp src/platform/io/Files.cpp \
  -lgtest -lgtest_main -lcpp-httplib -lcurl -lsodium -pthread -o "$out/http_multi_tsan"
printf 'race:libcpp-httplib.so\n' >"$out/suppressions"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/$out/suppressions" \
  "$out/http_multi_tsan" --gtest_repeat="$repeats" --gtest_brief=1
