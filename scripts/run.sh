#!/usr/bin/env bash
# The main job: installs what is missing, builds the release runner in
# build/release and runs the sample game in samples/game: in a window when
# there is a display, else headless for a few seconds of frames, with the
# last frame written as a PNG.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVO_TESTS=OFF
# the manual page too, so that `cmake --install` finds everything it installs
cmake --build "$build" -j "$(nproc)" --target kivo kivo-man
kivo="$build/src/kivo-cli/kivo"

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  echo "Close the window (or press Ctrl+C) to quit."
  exec "$kivo" samples/game
fi

shot="$PWD/$build/game.png"
# a tap on the spark where it starts, in the first frame
"$kivo" --headless --frames 180 --step 0.0166667 \
  --touch 1:1:720:160:1 --touch 2:1:720:160:0 --screenshot "$shot" samples/game
echo "No display: ran samples/game headless for 180 frames; the last frame is $shot"
