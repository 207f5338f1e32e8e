#!/usr/bin/env bash
# scripts/run.sh around stand-ins for the build, the server and the app: it exits with the app's status
# whether the server outlived the app or died before it, and says so when the server died.
set -uo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0

# A copy of the script in a tree whose set-up and build do nothing and whose binaries are stand-ins.
mkdir -p "$work/tree/scripts" "$work/tree/build/release/server" "$work/bin"
cp "$repo/scripts/run.sh" "$work/tree/scripts/run.sh"
printf '#!/usr/bin/env bash\nexit 0\n' >"$work/tree/scripts/setup.sh"
printf '#!/usr/bin/env bash\nexit 0\n' >"$work/bin/cmake"
# The server listens on its port and stops after SERVER_LIFE seconds with status 3 (or lives on).
cat >"$work/tree/build/release/server/tervane-server" <<'PY'
#!/usr/bin/env python3
import os, socket, sys, time
port = int(sys.argv[sys.argv.index("--listen") + 1].rsplit(":", 1)[1])
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", port)); s.listen(8)
time.sleep(float(os.environ.get("SERVER_LIFE", "60")))
sys.exit(3)
PY
# The app runs APP_LIFE seconds and exits with APP_STATUS.
printf '#!/usr/bin/env bash\nsleep "${APP_LIFE:-1}"\nexit "${APP_STATUS:-0}"\n' >"$work/tree/build/release/tervane"
chmod +x "$work/tree/scripts/"*.sh "$work/bin/cmake" "$work/tree/build/release/server/tervane-server" \
  "$work/tree/build/release/tervane"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

check() {  # name, server life, app life, app status, expected status, expect the death message (yes/no)
  local name=$1 life=$2 applife=$3 appstatus=$4 want=$5 message=$6
  local err="$work/stderr" status=0 before=$fail
  PATH="$work/bin:$PATH" SERVER_LIFE=$life APP_LIFE=$applife APP_STATUS=$appstatus TERVANE_PORT="$(free_port)" \
    timeout 60 "$work/tree/scripts/run.sh" 2>"$err" || status=$?
  if [[ $status != "$want" ]]; then
    echo "FAIL $name: exit status $status, want $want"; cat "$err"; fail=$((fail + 1))
  fi
  if [[ $message == yes ]] && ! grep -q "tervane-server.*stopped" "$err"; then
    echo "FAIL $name: no word of the server's death"; cat "$err"; fail=$((fail + 1))
  fi
  if [[ $message == no ]] && grep -q "stopped" "$err"; then
    echo "FAIL $name: a death reported for a server that lived"; cat "$err"; fail=$((fail + 1))
  fi
  if [[ $fail == "$before" ]]; then echo "ok $name"; fi
}

check "normal quit, server alive" 60 1 0 0 no
check "normal quit after the server died" 0.5 3 0 0 yes
check "the app's own failure after the server died" 0.5 3 4 4 yes
check "the app's own failure, server alive" 60 1 5 5 no
exit $((fail > 0))
