#!/usr/bin/env bash
# Lua io against stock lua5.1 at length: seeded random sequences of io
# operations run by the given runner and by lua5.1, transcripts compared
# (scripts/io-compare.py; the test command runs 300 from a fixed seed).
# usage: scripts/io-sweep.sh [kivo-binary] [count] [seed]
# Point it at an older build (a worktree of an older commit) to see what
# that build got wrong; a failing sequence is printed with its seed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
kivo="${1:-$here/../build/release/src/kivo-cli/kivo}"
count="${2:-3000}"
seed="${3:-$(date +%s)}"
echo "io sweep: $count sequences from seed $seed against $kivo"
exec python3 "$here/io-compare.py" "$kivo" "$count" "$seed"
