#!/usr/bin/env bash
# Installs the Debian packages the build and the sample game need, and with
#   --test   also what the tests need (GoogleTest, a virtual X display,
#            fonts, the tools that make fixtures and test servers),
#   --bench  also what the benchmarks need (Google Benchmark and the
#            references they are timed against),
#   --fuzz   also what scripts/fuzz.sh needs (clang and its libFuzzer).
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config python3
  liblua5.1-0-dev lua-socket-dev lua-filesystem-dev lua-sql-sqlite3-dev libsqlite3-dev
  zlib1g-dev libpng-dev libjpeg-dev libfreetype-dev
  libcurl4-openssl-dev libjansson-dev libtinyxml-dev libpolyclipping-dev
  libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libsdl2-dev libsndfile1-dev libglu1-mesa-dev
  xdg-utils ca-certificates libgeoclue-2-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  libwebkit2gtk-4.1-dev
)

for option in "$@"; do
  case "$option" in
    # fixtures: catalogues (gettext), archives (zip), certificates (openssl),
    # movies (gst-launch); a private system bus (dbus-daemon); windows on a
    # virtual display, listed by xwininfo (x11-utils), given keys and mouse
    # moves through XTest (xdotool), whose message boxes need the X server's
    # core fonts (xfonts-base); stock lua5.1, which Lua io is compared with;
    # libzip, the zip fuzz target's oracle (fuzz targets build with the tests)
    --test) packages+=(libgtest-dev libgmock-dev fonts-dejavu-core xvfb xauth x11-utils xdotool xfonts-base
      gettext zip unzip openssl dbus-daemon gstreamer1.0-tools lua5.1 libzip-dev) ;;
    # OpenAL Soft, whose loopback device the mixer is timed against, the
    # stock lua5.1 interpreter the script pairs run against, LÖVE, which the
    # sprite pair runs against (under xvfb), and lua-cjson, which the JSON
    # pair runs against; a bench build has the tests too
    --bench) packages+=(libbenchmark-dev libgtest-dev libgmock-dev libopenal-dev lua5.1 love lua-cjson xvfb xauth valgrind) ;;
    # libFuzzer and the sanitizers' runtimes come with clang's runtime package
    --fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
    *) echo "usage: $0 [--test] [--bench] [--fuzz]" >&2; exit 2 ;;
  esac
done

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
