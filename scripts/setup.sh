#!/usr/bin/env bash
# Installs, from Debian 12, whatever the build, the app and the tests need and is not there yet.
# Idempotent: when everything is installed it only checks and returns.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libsqlite3-dev nlohmann-json3-dev libsodium-dev libzip-dev zlib1g-dev libcurl4-openssl-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  openssl nghttp2-server curl
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev fonts-noto-cjk
  fonts-noto-color-emoji fonts-dejavu-core  # the text's fallback fonts: colour emoji, rare symbols
  xdg-utils
  espeak-ng sox  # the strabismus self-test's spoken prompts (tools/strabismus/)
  libmpv-dev  # video playback (src/platform/video/)
  ffmpeg  # the tutorial videos (tools/tutorials/) and the video tests' clip
  clang libclang-rt-14-dev  # the fuzz targets (scripts/fuzz.sh), built and smoke-run by scripts/test.sh
  libpq-dev postgresql  # the PostgreSQL account store and its tests (scripts/with-postgres.sh)
  python3 iproute2  # scripts/server_attacks.py (ss reads the listen backlog)
  libcairo2-dev libpango1.0-dev poppler-utils  # the parent report's PDF and PNG; its tests read them back
  nginx  # the production front (deploy/nginx/) and its test (tests/deploy/); openssl above makes its test CA
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
