#!/usr/bin/env bash
# The screenshot pair: 180 headless frames of a game, with --screenshot
# against the same run without it, timed as whole commands by farm-bench
# (pinned, alternated, medians). The screenshot should cost one read-back,
# not one per frame. Never part of the tests.
#
# usage: bash bench/screenshot/run.sh path/to/kivo [game-folder] [cpu]
# (default game: the one here that only clears; samples/game is the other)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
kivo="$(realpath "${1:?usage: bash bench/screenshot/run.sh path/to/kivo [game-folder] [cpu]}")"
game="$(realpath "${2:-$here/clear}")"
cpu="${3:-2}"
shot="$(mktemp --suffix=.png)"
trap 'rm -f "$shot"' EXIT

export LP_NUM_THREADS="${LP_NUM_THREADS:-0}"
run="$kivo --headless --frames 180 --step 0.016666666666666666"
farm-bench -n 5 --pin "$cpu" --timeout 600 --vs "$run $game" -- $run --screenshot "$shot" "$game"
