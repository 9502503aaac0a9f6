#!/usr/bin/env bash
# The windowed sprite pair: the engine's sprite scene (bench/sprites/kivo)
# drawn in a window on a virtual X display (xvfb-run, Mesa's llvmpipe)
# against the same scene headless, alternately. Prints both frame rates
# after the warm-up and windowed / headless. Never part of the tests.
#
# usage: bash bench/sprites/windowed.sh path/to/kivo [rounds]
# environment as for run.sh; SPRITES_COUNT defaults to 1000 here
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
kivo="${1:?usage: bash bench/sprites/windowed.sh path/to/kivo [rounds]}"
rounds="${2:-5}"

export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
export SPRITES_WIDTH="${SPRITES_WIDTH:-800}" SPRITES_HEIGHT="${SPRITES_HEIGHT:-600}"
export SPRITES_WARMUP="${SPRITES_WARMUP:-60}" SPRITES_FRAMES="${SPRITES_FRAMES:-300}"
export SPRITES_COUNT="${SPRITES_COUNT:-1000}"
export GALLIUM_DRIVER=llvmpipe LIBGL_ALWAYS_SOFTWARE=1
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT

# a window as big as the headless buffer: --size is in points, one pixel each here
fps() {
  "$@" --step 0.016666666666666666 --size "${SPRITES_WIDTH}x${SPRITES_HEIGHT}" \
    --frames $((SPRITES_WARMUP + SPRITES_FRAMES + 1)) \
    "$here/kivo" "$SPRITES_WARMUP" "$SPRITES_FRAMES" "$SPRITES_COUNT" 2>/dev/null | awk '$1 == "kivo" { print $2 }'
}
windowed() {
  fps xvfb-run -a -s "-screen 0 ${SPRITES_WIDTH}x${SPRITES_HEIGHT}x24" \
    env SDL_VIDEODRIVER=x11 XDG_RUNTIME_DIR="$runtime" "$kivo"
}
headless() { fps "$kivo" --headless; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

window_runs=() headless_runs=()
for ((r = 0; r < rounds; ++r)); do
  if ((r % 2)); then
    headless_runs+=("$(headless)") window_runs+=("$(windowed)")
  else
    window_runs+=("$(windowed)") headless_runs+=("$(headless)")
  fi
done
w=$(printf '%s\n' "${window_runs[@]}" | median)
h=$(printf '%s\n' "${headless_runs[@]}" | median)
echo "sprites: ${SPRITES_COUNT} at ${SPRITES_WIDTH}x${SPRITES_HEIGHT}, LP_NUM_THREADS=${LP_NUM_THREADS}, median of ${rounds}"
echo "windowed ${w} fps, headless ${h} fps, ratio $(awk -v w="$w" -v h="$h" 'BEGIN { printf "%.2f", w / h }')"
