#!/usr/bin/env bash
# Runs a command beside a PostgreSQL server of its own: a new cluster in a temp folder, on a free loopback
# port, as a user that is not root (the postgres user when run as root), with a random password. The
# command gets
#   TERVANE_TEST_POSTGRES  postgresql://tervane@127.0.0.1:PORT/tervane
#   PGPASSFILE             the password file (libpq reads it; the password is in no URL and no argument)
# and the cluster is stopped and deleted when it ends. Exits with the command's status, or 77 (skipped)
# with a message when Debian's PostgreSQL server is not installed (scripts/setup.sh installs it).
#   scripts/with-postgres.sh build/debug/tests/tervane_tests --gtest_filter='*/Postgres'
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARG...]" >&2
    exit 2
fi

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ] || [ ! -x "$bindir/pg_ctl" ]; then
    echo "with-postgres: SKIPPED: the PostgreSQL server is not installed (Debian package postgresql;" \
         "scripts/setup.sh installs it)" >&2
    exit 77
fi

as_owner=()
owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
    # PostgreSQL refuses to run as root.
    if ! id postgres >/dev/null 2>&1; then
        echo "with-postgres: SKIPPED: running as root and there is no postgres user to run the server as" >&2
        exit 77
    fi
    owner=postgres
    as_owner=(runuser -u postgres --)
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/tervane-pg.XXXXXX")
chmod 0700 "$dir"
cleanup() {
    if [ -f "$dir/data/postmaster.pid" ]; then
        "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT

password=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
printf '%s\n' "$password" >"$dir/password"
chmod 0600 "$dir/password"
chown -R "$owner" "$dir"
"${as_owner[@]}" "$bindir/initdb" -D "$dir/data" -U tervane --pwfile="$dir/password" -A scram-sha-256 \
    -E UTF8 --no-locale --no-sync >"$dir/initdb.log" 2>&1 || {
    cat "$dir/initdb.log" >&2
    exit 1
}

# A port nobody listens on; when another process takes it first the start fails and the next one is tried.
started=""
for _ in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 40000))
    # Durability is not what these tests look at: no fsync makes the cluster quick.
    if "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
        -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
        start >/dev/null 2>&1; then
        started=$port
        break
    fi
done
if [ -z "$started" ]; then
    echo "with-postgres: the PostgreSQL server did not start:" >&2
    tail -n 20 "$dir/server.log" >&2 || true
    exit 1
fi

# The caller's own password file, readable by the caller only (the cluster's folder belongs to its owner).
passfile=$(mktemp "${TMPDIR:-/tmp}/tervane-pgpass.XXXXXX")
chmod 0600 "$passfile"
printf '127.0.0.1:%s:*:tervane:%s\n' "$started" "$password" >"$passfile"
trap 'rm -f "$passfile"; cleanup' EXIT

export PGPASSFILE=$passfile
"$bindir/createdb" -h 127.0.0.1 -p "$started" -U tervane tervane
export TERVANE_TEST_POSTGRES="postgresql://tervane@127.0.0.1:$started/tervane"
echo "with-postgres: PostgreSQL $("$bindir/postgres" --version | awk '{print $3}') at $TERVANE_TEST_POSTGRES" >&2
status=0
"$@" || status=$?
exit "$status"
