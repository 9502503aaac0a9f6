#!/usr/bin/env bash
# The sprite pair: 10,000 16 x 16 sprites of one deck moved every frame by a
# script loop, drawn by the engine (headless) and by LÖVE 11.4 (under
# xvfb-run), both on Mesa's llvmpipe with the same thread count and frame
# size, vsync off, each frame finished on the GL side. Prints both frame
# rates after the warm-up and their ratio. Never part of the tests.
#
# usage: bash bench/sprites/run.sh path/to/kivo [rounds]
# environment: LP_NUM_THREADS (default 2), SPRITES_WIDTH x SPRITES_HEIGHT
# (default 800 x 600), SPRITES_WARMUP (60), SPRITES_FRAMES (300),
# SPRITES_COUNT (10000)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
kivo="${1:?usage: bash bench/sprites/run.sh path/to/kivo [rounds]}"
rounds="${2:-3}"

if ! command -v love >/dev/null || ! command -v xvfb-run >/dev/null; then
  flock /tmp/kivo-apt.lock bash "$here/../../scripts/install-deps.sh" --bench
fi

export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
export SPRITES_WIDTH="${SPRITES_WIDTH:-800}" SPRITES_HEIGHT="${SPRITES_HEIGHT:-600}"
export SPRITES_WARMUP="${SPRITES_WARMUP:-60}" SPRITES_FRAMES="${SPRITES_FRAMES:-300}"
export SPRITES_COUNT="${SPRITES_COUNT:-10000}"
# llvmpipe on both sides, whatever GPU the machine has
export GALLIUM_DRIVER=llvmpipe LIBGL_ALWAYS_SOFTWARE=1

kivo_fps() {
  "$kivo" --headless --step 0.016666666666666666 --size "${SPRITES_WIDTH}x${SPRITES_HEIGHT}" \
    --frames $((SPRITES_WARMUP + SPRITES_FRAMES + 1)) \
    "$here/kivo" "$SPRITES_WARMUP" "$SPRITES_FRAMES" "$SPRITES_COUNT" | awk '$1 == "kivo" { print $2 }'
}

love_fps() {
  xvfb-run -a -s "-screen 0 ${SPRITES_WIDTH}x${SPRITES_HEIGHT}x24" love "$here/love" 2>/dev/null |
    awk '$1 == "love" { print $2 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

kivo_runs=() love_runs=()
for ((r = 0; r < rounds; ++r)); do
  # alternate which side goes first, so drift hits both alike
  if ((r % 2)); then
    love_runs+=("$(love_fps)") kivo_runs+=("$(kivo_fps)")
  else
    kivo_runs+=("$(kivo_fps)") love_runs+=("$(love_fps)")
  fi
done
k=$(printf '%s\n' "${kivo_runs[@]}" | median)
l=$(printf '%s\n' "${love_runs[@]}" | median)
echo "sprites: ${SPRITES_COUNT} at ${SPRITES_WIDTH}x${SPRITES_HEIGHT}, LP_NUM_THREADS=${LP_NUM_THREADS}, median of ${rounds}"
echo "kivo ${k} fps, love ${l} fps, ratio $(awk -v k="$k" -v l="$l" 'BEGIN { printf "%.2f", k / l }')"
