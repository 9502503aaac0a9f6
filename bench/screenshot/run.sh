#!/usr/bin/env bash
# The screenshot pair: 180 headless frames of a game, with --screenshot
# against the same run without it, timed as whole commands by this script
# (pinned with taskset, alternated, medians of the wall times). The
# screenshot should cost one read-back, not one per frame. Never part of
# the tests.
#
# usage: bash bench/screenshot/run.sh path/to/kivo [game-folder] [cpu] [rounds]
# (default game: the one here that only clears; samples/game is the other)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
kivo="$(realpath "${1:?usage: bash bench/screenshot/run.sh path/to/kivo [game-folder] [cpu] [rounds]}")"
game="$(realpath "${2:-$here/clear}")"
cpu="${3:-2}"
rounds="${4:-5}"
shot="$(mktemp --suffix=.png)"
trap 'rm -f "$shot"' EXIT

export LP_NUM_THREADS="${LP_NUM_THREADS:-0}"
run=("$kivo" --headless --frames 180 --step 0.016666666666666666)

# wall milliseconds of one pinned run; a failing run ends the bench
milliseconds() {
	local start end
	start=$(date +%s%N)
	if ! taskset -c "$cpu" "$@" >/dev/null 2>&1; then
		echo "failed: $*" >&2
		exit 1
	fi
	end=$(date +%s%N)
	echo $(((end - start) / 1000000))
}

median() {
	sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

with=()
without=()
# one of each first, unmeasured: files in the page cache for both
milliseconds "${run[@]}" "$game" >/dev/null
milliseconds "${run[@]}" --screenshot "$shot" "$game" >/dev/null
for ((round = 0; round < rounds; ++round)); do
	# alternate which side goes first, so drift hits both alike
	if ((round % 2)); then
		without+=("$(milliseconds "${run[@]}" "$game")")
		with+=("$(milliseconds "${run[@]}" --screenshot "$shot" "$game")")
	else
		with+=("$(milliseconds "${run[@]}" --screenshot "$shot" "$game")")
		without+=("$(milliseconds "${run[@]}" "$game")")
	fi
done
a=$(printf '%s\n' "${with[@]}" | median)
b=$(printf '%s\n' "${without[@]}" | median)
awk -v a="$a" -v b="$b" 'BEGIN { printf "with --screenshot: %.0f ms, without: %.0f ms, ratio %.3f\n", a, b, a / b }'
