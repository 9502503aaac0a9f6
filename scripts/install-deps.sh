#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the sample need.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config python3 gettext zip unzip
  liblua5.1-0-dev lua-socket-dev lua-filesystem-dev lua-sql-sqlite3-dev libsqlite3-dev
  zlib1g-dev libpng-dev libjpeg-dev libfreetype-dev
  libcurl4-openssl-dev libjansson-dev libtinyxml-dev libpolyclipping-dev
  libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libsdl2-dev libsndfile1-dev libglu1-mesa-dev
  xdg-utils libgeoclue-2-dev dbus-daemon
  libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core xvfb xauth openssl
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-tools
  libwebkit2gtk-4.1-dev
)

# With --bench, also what only the benchmarks' references need: OpenAL
# Soft, whose loopback device the mixer is timed against, the stock
# lua5.1 interpreter the script pairs run against, LÖVE, which the sprite
# pair runs against, and lua-cjson, which the JSON pair runs against.
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(libopenal-dev lua5.1 love lua-cjson)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
