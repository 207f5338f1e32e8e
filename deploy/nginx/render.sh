#!/usr/bin/env bash
# Writes the nginx configuration of a Tervane front to standard output, from tervane.conf.template beside
# this script.
#
#   deploy/nginx/render.sh --server-name tervane.example.cn \
#       --certificate /etc/ssl/tervane/fullchain.pem --certificate-key /etc/ssl/private/tervane.key \
#       --publish /srv/tervane/publish --upstream 10.0.0.11:8080 --upstream 10.0.0.12:8080 \
#       > /etc/nginx/conf.d/tervane.conf
#
# Options (defaults in brackets):
#   --https-listen ADDR   [443]        --http-listen ADDR  [80] (answers with a redirect to https)
#   --server-name NAME    [_]          --api-rate N        [10] API requests a second per client address
#   --api-burst N         [20]         --connections N     [64] connections per client address
#   --upstream HOST:PORT  (one or more: the tervane-server instances)
#   --standalone DIR      a whole nginx.conf instead of the http-level part, with its pid file, logs and
#                         temp folders in DIR: for running nginx beside the system's, as the tests do
#                         (nginx -p DIR -c DIR/nginx.conf).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
https_listen=443
http_listen=80
server_name=_
api_rate=10
api_burst=20
connections=64
certificate=""
certificate_key=""
publish=""
standalone=""
upstreams=()

die() {
    echo "render.sh: $*" >&2
    exit 2
}

while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || die "$1 needs a value"
    case "$1" in
    --https-listen) https_listen=$2 ;;
    --http-listen) http_listen=$2 ;;
    --server-name) server_name=$2 ;;
    --api-rate) api_rate=$2 ;;
    --api-burst) api_burst=$2 ;;
    --connections) connections=$2 ;;
    --certificate) certificate=$2 ;;
    --certificate-key) certificate_key=$2 ;;
    --publish) publish=$2 ;;
    --upstream) upstreams+=("$2") ;;
    --standalone) standalone=$2 ;;
    *) die "unknown option $1" ;;
    esac
    shift 2
done

[ -n "$certificate" ] && [ -n "$certificate_key" ] || die "--certificate and --certificate-key are needed"
[ -n "$publish" ] || die "--publish needs the publish tree (the folder that holds Tervane/)"
[ ${#upstreams[@]} -gt 0 ] || die "at least one --upstream HOST:PORT is needed"
for value in "$api_rate" "$api_burst" "$connections"; do
    [[ "$value" =~ ^[0-9]+$ ]] || die "rates and counts are whole numbers: $value"
done
# Values go into the configuration as they are: refuse what would end or extend a directive.
for value in "$https_listen" "$http_listen" "$server_name" "$certificate" "$certificate_key" "$publish" \
    "${upstreams[@]}" "$standalone"; do
    [[ "$value" != *[\;\{\}\ \'\"\$]* ]] || die "no spaces, quotes, '\$', ';' or braces in values: $value"
done

upstream_lines=""
for u in "${upstreams[@]}"; do
    upstream_lines+="    server $u max_fails=3 fail_timeout=10s;"$'\n'
done

site=$(sed -e "s|@HTTPS_LISTEN@|$https_listen|g" -e "s|@HTTP_LISTEN@|$http_listen|g" \
    -e "s|@SERVER_NAME@|$server_name|g" -e "s|@API_RATE@|$api_rate|g" -e "s|@API_BURST@|$api_burst|g" \
    -e "s|@CONNECTIONS_PER_ADDRESS@|$connections|g" -e "s|@CERTIFICATE@|$certificate|g" \
    -e "s|@CERTIFICATE_KEY@|$certificate_key|g" -e "s|@PUBLISH_ROOT@|$publish|g" \
    "$here/tervane.conf.template")
site=${site//@UPSTREAMS@/${upstream_lines%$'\n'}}

if [ -z "$standalone" ]; then
    printf '%s\n' "$site"
    exit 0
fi

# As root nginx hands its workers to an unprivileged user, who may not be able to read a publish tree
# inside a private folder; a front run by hand for a test keeps the user that started it.
user_line=""
if [ "$(id -u)" -eq 0 ]; then user_line="user root root;"; fi
cat <<EOF
# A Tervane front run beside the system's nginx: nginx -p $standalone -c $standalone/nginx.conf
$user_line
worker_processes 1;
pid $standalone/nginx.pid;
error_log $standalone/error.log warn;
events {
    worker_connections 4096;
}
http {
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    access_log $standalone/access.log;
    client_body_temp_path $standalone/client_body;
    proxy_temp_path $standalone/proxy;
    fastcgi_temp_path $standalone/fastcgi;
    uwsgi_temp_path $standalone/uwsgi;
    scgi_temp_path $standalone/scgi;
$site
}
EOF
