#!/usr/bin/env bash
# The package update as a user waits for it, next to curl and coreutils doing the same work. nginx serves,
# on a free loopback port, the login page's package with 200 extra archives of 256 KiB. Pair by pair, in
# turns so that the load of the machine falls on both alike:
#   app:    the `tervane` binary, headless, on a fresh data folder: from the start of its update of the
#           package (the log's "平台Android" line) to the loaded scene ("scene loaded: LoginRegister"): the
#           version and manifest requests, the 200 downloads written, hashed and synced, and the scene load;
#   anchor: `curl --parallel --parallel-max 10` writing the same 200 files into a fresh folder on the same
#           disk, then `sha256sum -c` of them (the app verifies every archive, so the anchor does too).
# Printed: min/median/max of app ÷ anchor, paced at 60 frames a second and with frames back to back (the
# automation driver's ticks); the main thread's work while the paced updates download, over those frames
# only (the frame or poll that builds the scene left out): per frame (p50/p99/max, and the p99 of each phase),
# the polls between frames, and per frame interval (a frame and the polls after it); and the navigation to
# the package once it is up to date (a second start on the same data folder that has the package as
# published, paced; the log's times, so to the millisecond), next to its floor: the version and manifest
# requests one after the other on one connection, by curl, and the scene file's parse (tervane_bench).
#   bench/update_bench.sh [build/release] [pairs]
set -euo pipefail
build="${1:-build/release}"
pairs="${2:-7}"
app="$(cd "$build" && pwd)/tervane"
files=200
kib=256
[ -x "$app" ] || { echo "update_bench: no $app (cmake --preset release && cmake --build --preset release)" >&2; exit 2; }
command -v nginx >/dev/null || PATH="$PATH:/usr/sbin"
command -v nginx >/dev/null || { echo "update_bench: nginx is missing (scripts/setup.sh)" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/tervane-update-bench.XXXXXX")"
chmod 755 "$work"  # nginx's workers may run as another user
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The published tree: the real LoginRegister package, its manifest grown by the extra archives.
publish="$build/publish/Tervane/Android"
version_folder="$(ls "$publish" | head -n 1)"
package="$work/www/Tervane/Android/$version_folder/LoginRegister"
mkdir -p "$package" "$work/nginx/tmp"
cp "$publish/$version_folder/LoginRegister/"* "$package/"
manifest="$package/LoginRegister_$(cat "$package/LoginRegister.version").manifest.json"
extra="$work/extra.json"
# Each extra archive is a real one, as the app opens and checks every archive it downloads: a zip holding
# one stored (incompressible) entry, sized so that the archive has exactly the size wanted, scrambled with
# the build's key as the packer does (the CRC is the plain zip's, the hash the stored file's).
key="$(sed -n 's/^TERVANE_BUNDLE_KEY:STRING=//p' "$build/CMakeCache.txt")"
python3 - "$package" "$files" $((kib * 1024)) "$extra" "$work/sums" "${key:-0x5A}" <<'PY'
import hashlib, io, os, sys, zipfile, zlib
folder, count, size, extra, sums = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
key = int(sys.argv[6], 0)
def archive(payload):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as z:
        z.writestr("extra.bin", payload)
    return out.getvalue()
overhead = len(archive(b""))
with open(extra, "w") as listing, open(sums, "w") as sumfile:
    for _ in range(count):
        plain = archive(os.urandom(size - overhead))
        assert len(plain) == size
        data = bytes(b ^ key for b in plain)
        sha = hashlib.sha256(data).hexdigest()
        with open(os.path.join(folder, sha + ".bundle"), "wb") as f:
            f.write(data)
        listing.write('    {"name": "%s.bundle", "size": %d, "sha256": "%s", "crc32": "%d"},\n'
                      % (sha, size, sha, zlib.crc32(plain)))
        sumfile.write("%s  %s.bundle\n" % (sha, sha))
PY
sed -i "/\"archives\": \[/r $extra" "$manifest"
# The package as published, for the navigation: its one archive, under a base address of its own.
plain="$work/www/plain/Tervane/Android/$version_folder/LoginRegister"
mkdir -p "$plain"
cp "$publish/$version_folder/LoginRegister/"* "$plain/"
chmod -R a+rX "$work/www"

# nginx on a free loopback port (a port that refuses a connection is free; another bind may still win it).
conf="$work/nginx/nginx.conf"
for attempt in $(seq 20); do
  port=$((20000 + RANDOM % 40000))
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then continue; fi
  user_line=""
  [ "$(id -u)" -eq 0 ] && user_line="user root;"
  cat >"$conf" <<EOF
$user_line
worker_processes 2;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/nginx/tmp/body;
  proxy_temp_path $work/nginx/tmp/proxy;
  fastcgi_temp_path $work/nginx/tmp/fastcgi;
  uwsgi_temp_path $work/nginx/tmp/uwsgi;
  scgi_temp_path $work/nginx/tmp/scgi;
  sendfile on;
  tcp_nopush on;
  tcp_nodelay on;
  keepalive_requests 100000;
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
  }
}
EOF
  nginx -p "$work/nginx" -e "$work/nginx/error.log" -c "$conf" &
  nginx_pid=$!
  for _ in $(seq 200); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break 2; fi
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.01
  done
  kill "$nginx_pid" 2>/dev/null || true
  wait "$nginx_pid" 2>/dev/null || true
  nginx_pid=""
done
[ -n "$nginx_pid" ] || { echo "update_bench: nginx did not start" >&2; cat "$work/nginx/error.log" >&2; exit 1; }
base="http://127.0.0.1:$port"
folder_url="$base/Tervane/Android/$version_folder/LoginRegister"

: >"$work/curl.conf"
while read -r _ name; do
  printf 'url = "%s/%s"\noutput = "%s"\n' "$folder_url" "$name" "$name" >>"$work/curl.conf"
done <"$work/sums"

now_ms() { date +%s%3N; }
log_ms() {  # the time of the first log line that matches, in ms since the epoch
  local line
  line="$(grep -m 1 -- "$2" "$1")" || return 1
  date -d "${line%% *}" +%s%3N
}

# One update by the app; prints its time in ms. `paced` runs the app's own 60 fps loop and keeps its frame
# log; otherwise the automation driver runs frames back to back.
run_app() {
  local mode="$1" data="$2" log="$2/logs/tervane.log" pid ticks="" base="${3:-$base}"
  if [ "$mode" = paced ]; then
    TERVANE_CONTENT_URL="$base" TERVANE_FRAME_LOG="$data.frames" "$app" --headless --data-dir "$data" \
      >/dev/null 2>&1 &
    pid=$!
  else
    # Ticks for as long as it runs; once they stop, the driver reads the end of its input and the app ends.
    rm -f "$work/ticks"
    mkfifo "$work/ticks"
    yes '{"cmd":"tick","frames":10}' >"$work/ticks" 2>/dev/null &
    ticks=$!
    TERVANE_CONTENT_URL="$base" "$app" --headless --automation --data-dir "$data" <"$work/ticks" \
      >/dev/null 2>&1 &
    pid=$!
  fi
  stop_app() {
    if [ -n "$ticks" ]; then kill "$ticks" 2>/dev/null || true; else kill -TERM "$pid" 2>/dev/null || true; fi
    wait "$pid" 2>/dev/null || true
  }
  local end=$(($(now_ms) + 120000))
  until grep -q "scene loaded: LoginRegister" "$log" 2>/dev/null; do
    if [ "$(now_ms)" -gt "$end" ] || ! kill -0 "$pid" 2>/dev/null ||
      grep -q "package downloader: failed" "$log" 2>/dev/null; then
      echo "update_bench: the app did not load the scene; its log:" >&2
      cat "$log" >&2 || true
      stop_app
      exit 1
    fi
    sleep 0.02
  done
  stop_app
  if grep -q "package downloader: failed\|\[error\]" "$log"; then
    echo "update_bench: the app logged errors:" >&2
    grep "\[error\]" "$log" >&2
    exit 1
  fi
  local start stop
  start="$(log_ms "$log" "平台Android.*LoginRegister")"
  stop="$(log_ms "$log" "scene loaded: LoginRegister")"
  echo $((stop - start)) "$start" "$stop"
}

run_anchor() {
  local out="$work/curl-out" t0 t1
  rm -rf "$out"
  mkdir -p "$out"
  t0="$(now_ms)"
  if ! curl --silent --show-error --fail --parallel --parallel-max 10 --output-dir "$out" \
    --config "$work/curl.conf" 2>"$work/curl.err"; then
    cat "$work/curl.err" >&2
    exit 1
  fi
  (cd "$out" && sha256sum --quiet -c "$work/sums")
  t1="$(now_ms)"
  rm -rf "$out"
  echo $((t1 - t0))
}

stats() {  # min/median/max of the numbers on standard input
  sort -g | awk '{ v[NR] = $1 } END { printf "%s / %s / %s", v[1], v[int((NR + 1) / 2)], v[NR] }'
}

percentile() {  # of the sorted numbers on standard input; nearest rank
  awk -v f="$1" '{ v[NR] = $1 } END { i = int(NR * f + 0.999); if (i < 1) i = 1; print (NR ? v[i] : "-") }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", a / b }'; }

echo "update of $files x $kib KiB from nginx on 127.0.0.1:$port, $pairs pairs per mode (times in ms)"
: >"$work/frames"
: >"$work/phases"
: >"$work/intervals"
: >"$work/between"
: >"$work/starts"
: >"$work/p99s"
: >"$work/navs"
for mode in paced back-to-back; do
  : >"$work/ratios"
  : >"$work/apps"
  : >"$work/anchors"
  for i in $(seq "$pairs"); do
    data="$work/app-$mode-$i"
    # In turns: the odd pairs run the app first, the even ones the anchor.
    if [ $((i % 2)) -eq 1 ]; then
      read -r app_ms start stop < <(run_app "$mode" "$data")
      anchor_ms="$(run_anchor)"
    else
      anchor_ms="$(run_anchor)"
      read -r app_ms start stop < <(run_app "$mode" "$data")
    fi
    [ -n "${app_ms:-}" ] && [ -n "${anchor_ms:-}" ] || exit 1
    echo "$app_ms" >>"$work/apps"
    echo "$anchor_ms" >>"$work/anchors"
    ratio "$app_ms" "$anchor_ms" >>"$work/ratios"
    if [ "$mode" = paced ]; then
      # The frames of the download: those after the frame in which the update starts (the first to end
      # at or after the log's "平台Android" line, whose time is cut to the millisecond), until the scene is
      # loaded (the frame or poll that builds the scene is the scene loader's, not the download's). The
      # starting frame, whose Update starts the update's flow, is reported on its own. The frame log has a
      # line for each frame (last field 0) and for each poll between frames (1); a frame's interval is the
      # frame and the polls that follow it until the next frame.
      : >"$work/these"
      if [ -f "$data.frames" ]; then
        awk -v a="$((start * 1000))" -v b="$((stop * 1000))" '
          function flush() { if (open) { print frame / 1000 >these; print (frame + polls) / 1000 >intervals } }
          $8 == 0 { flush(); open = started && $1 + $2 < b; frame = $2; polls = 0
                    if (!started && $1 + $2 >= a) {
                      started = 1
                      print $2 / 1000, $4 / 1000, $7 / 1000 >>starts
                    }
                    if (open) print $3 / 1000, $4 / 1000, $5 / 1000, $6 / 1000, $7 / 1000 >>phases }
          $8 == 1 && started && $1 + $2 < b { polls += $2; print $2 / 1000 >>between }
          END { flush() }' these="$work/these" intervals="$work/intervals.one" starts="$work/starts" \
          phases="$work/phases" between="$work/between" "$data.frames"
        cat "$work/intervals.one" >>"$work/intervals"
      fi
      cat "$work/these" >>"$work/frames"
      sort -g "$work/these" | percentile 0.99 >>"$work/p99s"
      # The navigation once the package is up to date: a second start on a folder that has it.
      rm -rf "$data"
      run_app paced "$data" "$base/plain" >/dev/null
      rm -f "$data/logs/tervane.log"
      read -r nav_ms _ _ < <(run_app paced "$data" "$base/plain")
      [ -n "${nav_ms:-}" ] || exit 1
      echo "$nav_ms" >>"$work/navs"
    fi
    rm -rf "$data" "$data.frames"
  done
  echo "$mode: app $(stats <"$work/apps")  anchor $(stats <"$work/anchors")  ratio app/anchor $(stats <"$work/ratios")"
done

frame_count="$(wc -l <"$work/frames")"
phase_p99() { cut -d ' ' -f "$1" "$work/phases" | sort -g | percentile 0.99; }
echo "paced frames during the updates: $frame_count; main-thread work per frame (ms):" \
  "p50 $(sort -g "$work/frames" | percentile 0.5), p99 $(sort -g "$work/frames" | percentile 0.99)," \
  "max $(sort -g "$work/frames" | percentile 1); p99 of each update $(stats <"$work/p99s")"
echo "  p99 by phase (ms): poll $(phase_p99 1), updates $(phase_p99 2), coroutines $(phase_p99 3)," \
  "scene loads $(phase_p99 4), render $(phase_p99 5)"
echo "  the frame that starts each update (ms): $(awk '{ printf "%s%s (Update %s, render %s)", n++ ? ", " : "", $1, $2, $3 }' "$work/starts")"
echo "  polls between frames: $(wc -l <"$work/between"), each p50 $(sort -g "$work/between" | percentile 0.5)," \
  "p99 $(sort -g "$work/between" | percentile 0.99) ms; work per frame interval (frame and the polls after it):" \
  "p50 $(sort -g "$work/intervals" | percentile 0.5), p99 $(sort -g "$work/intervals" | percentile 0.99)," \
  "max $(sort -g "$work/intervals" | percentile 1)"

# The floor of a navigation to an up-to-date package: its two requests, one after the other on one
# connection (curl's own time per transfer), and the scene file's parse (BM_SceneFileParse, the login
# page's scene). The whole scene load (BM_SceneFileLoad: parse, objects built, Awake) is the app's own work
# and not in the floor; the ratio to requests + load is printed beside it.
: >"$work/floors"
for _ in $(seq "$pairs"); do
  plain_url="$base/plain/Tervane/Android/$version_folder/LoginRegister"
  curl --silent --show-error --fail -w '%{time_total}\n' -o /dev/null "$plain_url/LoginRegister.version" \
    -o /dev/null "$plain_url/$(basename "$manifest")" |
    awk '{ s += $1 } END { printf "%.2f\n", s * 1000 }' >>"$work/floors"
done
requests="$(sort -g "$work/floors" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
# A second start is a new process: its scene load parses the text too (BM_SceneFileLoad/parsed:1).
read -r parse load < <("$build/bench/tervane_bench" --benchmark_filter='BM_SceneFile(Parse$|Load/parsed:1)' \
  --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
times = {b["name"]: b["real_time"] for b in json.load(sys.stdin)["benchmarks"]}
print("%.3f %.3f" % (times["BM_SceneFileParse"] / 1000, times["BM_SceneFileLoad/parsed:1"] / 1000))')
floor="$(awk -v a="$requests" -v b="$parse" 'BEGIN { printf "%.3f", a + b }')"
with_load="$(awk -v a="$requests" -v b="$load" 'BEGIN { printf "%.3f", a + b }')"
: >"$work/navratios"
: >"$work/loadratios"
while read -r nav; do
  ratio "$nav" "$floor" >>"$work/navratios"
  ratio "$nav" "$with_load" >>"$work/loadratios"
done <"$work/navs"
echo "navigation to the up-to-date package, paced: $(stats <"$work/navs") ms; floor $floor ms (two requests" \
  "$(stats <"$work/floors") ms, median $requests, + the scene file's parse $parse ms): ratio $(stats <"$work/navratios");" \
  "to the requests + the whole scene load ($load ms): $(stats <"$work/loadratios")"
