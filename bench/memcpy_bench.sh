#!/usr/bin/env bash
# Archive unscrambling against memcpy at 256 KiB and 8 MiB, twice: with glibc's defaults and with its
# `rep movsb` copy path moved out of reach, since that path is unusually slow at 256 KiB on some machines
# and flatters the ratio against it. Prints each run's bytes per second and the ratio unscramble/memcpy.
#   bench/memcpy_bench.sh [build/release] [repetitions]
set -euo pipefail
build="${1:-build/release}"
reps="${2:-5}"
bin="$build/bench/tervane_bench"
[ -x "$bin" ] || { echo "memcpy_bench: no $bin (cmake --preset release && cmake --build --preset release)" >&2; exit 2; }
filter='BM_(BundleUnscramble|Memcpy)(256K|8M)/'
for tunables in "" "glibc.cpu.x86_rep_movsb_threshold=100000000"; do
  echo "GLIBC_TUNABLES=${tunables:-(unset)}"
  GLIBC_TUNABLES="$tunables" "$bin" --benchmark_filter="$filter" --benchmark_repetitions="$reps" \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /_median"$/ {
        name = $1; gsub(/"/, "", name); sub(/\/[0-9]+_median$/, "", name)
        rate[name] = $6 + 0  # bytes_per_second
        printf "  %-26s %8.2f GB/s\n", name, rate[name] / 1e9
      }
      END {
        split("256K 8M", s, " ")
        for (i = 1; i <= 2; ++i) {
          u = rate["BM_BundleUnscramble" s[i]]; m = rate["BM_Memcpy" s[i]]
          if (u && m) printf "  unscramble / memcpy at %-4s %6.2f\n", s[i], u / m
        }
      }'
done
