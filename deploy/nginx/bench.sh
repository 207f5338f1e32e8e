#!/usr/bin/env bash
# How long a client waits for the front while 100 others hold connections open with request heads that
# never end (a header line every second). Starts, in a temp folder on loopback: a test CA and certificate,
# two tervane-server instances, nginx with deploy/nginx/'s configuration before them. Then it times probes
# (a fresh HTTPS connection each, one content file and one API call) without and with the slow clients,
# and, for comparison, the same slow clients against a bare instance on plain HTTP.
#
#   deploy/nginx/bench.sh [BUILD_DIR]        (default build/debug; needs nginx, openssl, curl)
#
# Exits 1 when a probe through the front took 100 ms or more while the slow clients were connected.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/debug}" && pwd)
server="$build/server/tervane-server"
publish="$build/publish"
slow_clients=100
probes=50
probe_timeout=5
limit_ms=100

for tool in nginx openssl curl; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is not installed (scripts/setup.sh)" >&2; exit 2; }
done
[ -x "$server" ] || { echo "bench: no $server: build first" >&2; exit 2; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/tervane-front-bench.XXXXXX")
chmod 0711 "$dir"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    if [ -f "$dir/front/nginx.pid" ]; then kill -QUIT "$(cat "$dir/front/nginx.pid")" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT

free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 40000))
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
    done
}
wait_port() {
    for _ in $(seq 200); do
        (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
        sleep 0.05
    done
    echo "bench: nothing listens on $1" >&2
    return 1
}

# The test CA and a certificate for 127.0.0.1 signed by it.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/ca.key" -out "$dir/ca.pem" -days 1 \
    -subj "/CN=Tervane bench CA" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout "$dir/server.key" -out "$dir/server.csr" -subj "/CN=127.0.0.1" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$dir/ext"
openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
    -out "$dir/server.pem" -days 1 -extfile "$dir/ext" 2>/dev/null

upstreams=()
instance_ports=()
for i in 1 2; do
    port=$(free_port)
    "$server" --listen "127.0.0.1:$port" --content "$publish" --db "$dir/instance$i.db" 2>"$dir/instance$i.log" &
    pids+=($!)
    instance_ports+=("$port")
    upstreams+=(--upstream "127.0.0.1:$port")
done
https_port=$(free_port)
mkdir -p "$dir/front"
"$root/deploy/nginx/render.sh" --standalone "$dir/front" --https-listen "127.0.0.1:$https_port" \
    --http-listen "127.0.0.1:$(free_port)" --certificate "$dir/server.pem" --certificate-key "$dir/server.key" \
    --publish "$publish" --api-rate 1000 --api-burst 1000 "${upstreams[@]}" >"$dir/front/nginx.conf"
nginx -p "$dir/front" -c "$dir/front/nginx.conf"
for port in "${instance_ports[@]}" "$https_port"; do wait_port "$port"; done

version=$(cd "$publish" && find Tervane/Android -name '*.version' | sort | head -n 1)
[ -n "$version" ] || { echo "bench: no package in $publish" >&2; exit 2; }

# Times `probes` requests of each URL, a new connection each; prints "median p99 max" in ms and the number
# of failed ones. Arguments: curl options, then URLs.
probe() {
    local -a options=() urls=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
    shift
    urls=("$@")
    local times="$dir/times" failed=0
    : >"$times"
    for _ in $(seq "$probes"); do
        for url in "${urls[@]}"; do
            if ! curl -s -o /dev/null --max-time "$probe_timeout" -w '%{time_total}\n' "${options[@]}" "$url" >>"$times"; then
                failed=$((failed + 1))
            fi
        done
    done
    sort -n "$times" | awk -v failed="$failed" '{ t[NR] = $1 * 1000 }
        END { if (NR == 0) { print "no answers", failed; exit }
              p99 = int(NR * 0.99); if (p99 < 1) p99 = 1;
              printf "median %.1f ms, p99 %.1f ms, max %.1f ms over %d probes, %d failed\n", t[int((NR + 1) / 2)], t[p99], t[NR], NR, failed }'
}

front=(--cacert "$dir/ca.pem" -- "https://127.0.0.1:$https_port/$version" "https://127.0.0.1:$https_port/app/login_out")
echo "front, no slow clients:      $(probe "${front[@]}")"

# The slow clients: TLS, then a request head that gains a line every second and never ends.
for i in $(seq "$slow_clients"); do
    (
        printf 'GET /%s HTTP/1.1\r\nHost: 127.0.0.1\r\n' "$version"
        for n in $(seq 120); do
            sleep 1
            printf 'X-Slow-%s: %s\r\n' "$n" "$i"
        done
    ) | openssl s_client -quiet -connect "127.0.0.1:$https_port" >/dev/null 2>&1 &
    pids+=($!)
done
sleep 3
# Connections to the front that are established (state 01 in the kernel's table), seen from its side.
held=$(awk -v port="$(printf ':%04X' "$https_port")" '$2 ~ port"$" && $4 == "01"' /proc/net/tcp | wc -l)
result=$(probe "${front[@]}")
echo "front, $slow_clients slow clients ($held held): $result"
max=$(sed -n 's/.*max \([0-9.]*\) ms.*/\1/p' <<<"$result")
failed=$(sed -n 's/.*probes, \([0-9]*\) failed.*/\1/p' <<<"$result")

# The same clients against a bare instance, on plain HTTP, for comparison.
bare_port=${instance_ports[0]}
exec 9>/dev/null
bare_fds=()
for i in $(seq "$slow_clients"); do
    exec {fd}<>"/dev/tcp/127.0.0.1/$bare_port" || break
    printf 'GET /%s HTTP/1.1\r\nHost: 127.0.0.1\r\n' "$version" >&"$fd"
    bare_fds+=("$fd")
done
(
    for n in $(seq 120); do
        sleep 1
        for fd in "${bare_fds[@]}"; do printf 'X-Slow-%s: 1\r\n' "$n" >&"$fd" 2>/dev/null || true; done
    done
) &
pids+=($!)
sleep 3
# A probe the bare instance cannot answer waits out its time-out: fewer and shorter ones.
probes=10
probe_timeout=2
echo "bare instance, ${#bare_fds[@]} slow clients: $(probe -- "http://127.0.0.1:$bare_port/$version" "http://127.0.0.1:$bare_port/app/login_out")"
for fd in "${bare_fds[@]}"; do exec {fd}>&-; done

if [ -z "$max" ] || [ "${failed:-1}" -ne 0 ] || awk -v m="$max" -v l="$limit_ms" 'BEGIN { exit !(m >= l) }'; then
    echo "bench: FAILED: a probe through the front took ${max:-?} ms or failed (${failed:-?}); the goal is under $limit_ms ms"
    exit 1
fi
echo "bench: every probe through the front answered in under $limit_ms ms with $slow_clients slow clients"
