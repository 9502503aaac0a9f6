#!/usr/bin/env bash
# The bench pairs of a bench build, each held to the bounds beside it in
# bench/bounds.tsv: its cost an operation may not grow from N to 8N
# operations past its growth bound, nor pass its bound against its peer or,
# given --before, against the build before. Exits 1 naming each pair that
# fails (with the command that replays it), or a section that cannot run
# unless it is left out with --skip; 2 on a missing build or a wrong call.
# usage: bench-pairs.sh [--build DIR] [--before DIR] [--only REGEX] [--skip SECTION]... [--check-table] [io] [frame] [standing]
#   --build DIR    the bench build (default build/bench under the checkout:
#                  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVO_BENCH=ON)
#   --before DIR   a bench build of the code before a change, the engine's
#                  side of each pair run again there (a pair it lacks is left out)
#   --only REGEX   the pairs whose names (as printed) it finds
#   --skip SECTION leaves a section out
#   --check-table  parses bench/bounds.tsv and stops
#   io             Lua io (bench/lua/IoOps.lua) and the script pairs of
#                  bench/lua by the build's kivo against stock lua5.1
#   frame          a game's start, an empty frame, the start's CPU time
#   standing       every Google Benchmark program of bench/, each benchmark
#                  against its peer in the same program
# (all three when none is named). Instructions under callgrind unless the
# table says why a pair is CPU time; those run pinned to CPU 2, or to
# KIVO_BENCH_CPU (two builds measured side by side each take one). Needs
# valgrind and lua5.1 (scripts/install-deps.sh --bench).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  sed -n "s/^# \(usage: .*\)/\1/p" "$0"
  exit 0
fi
exec python3 "$here/bench/pairs.py" "$@"
