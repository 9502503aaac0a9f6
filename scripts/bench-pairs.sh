#!/usr/bin/env bash
# The bench pairs of the paths a change touches, each against its peer or
# its floor, for one build: run it before and after a change (the older
# build from a worktree of the older commit) and put the figures in the
# commit.
# usage: scripts/bench-pairs.sh BUILD-DIR [io] [frame] [transform] [standing]
# (all four when none is named)
#   io         Lua io (bench/lua/IoOps.lua) by the build's kivo against stock
#              lua5.1: instructions per operation under callgrind and
#              their ratio; then the CPU-time pairs of bench/lua/pairs.py
#              (seeks that go to the kernel, ease drivers, coroutines)
#   frame      a game's start: its instructions against those of a process
#              that loads Lua, then the CPU-time pairs of
#              bench/startup/run.py; an empty frame's instructions
#   transform  the transform setters against a bare setter (instructions)
#   standing   every Google Benchmark program of bench/ by
#              bench/standing.py: each benchmark against its peer or floor
# Needs valgrind and lua5.1 (scripts/install-deps.sh --bench); the last two
# need a build configured with -DKIVO_BENCH=ON. An older build that lacks a
# program is said so and left out. The CPU-time pairs run pinned to CPU 2,
# or to KIVO_BENCH_CPU (two builds measured side by side each take one).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?usage: $0 BUILD-DIR [io] [frame] [transform] [standing]}" && pwd)"
shift
kinds=("$@")
[[ ${#kinds[@]} -gt 0 ]] || kinds=(io frame transform standing)
kivo="$build/src/kivo-cli/kivo"
benches="$build/bench"
pin=(taskset -c "${KIVO_BENCH_CPU:-2}")
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"

# instructions a command runs under callgrind
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# instructions per step: the runs of N and 2N steps apart, over N
per_step() {
  local n=$1
  shift
  local one two
  one=$(instructions "${@//@N@/$n}")
  two=$(instructions "${@//@N@/$((2 * n))}")
  echo $(((two - one) / n))
}

for kind in "${kinds[@]}"; do
  case "$kind" in
    io)
      echo "== Lua io, instructions per operation: kivo, stock lua5.1, ratio"
      for op in tell inside away skip zipskip lines number write; do
        n=4000
        ours=$(per_step $n "$kivo" --no-gl "$root/bench/lua/IoOps.lua" "$op" @N@)
        theirs=$(per_step $n lua5.1 "$root/bench/lua/IoOps.lua" "$op" @N@)
        awk -v op="$op" -v a="$ours" -v b="$theirs" \
          'BEGIN { printf "%-8s %8d %8d  %.2f\n", op, a, b, (b > 0 ? a / b : 0) }'
      done
      echo "== Lua script pairs, CPU time per frame (bench/lua/pairs.py)"
      "${pin[@]}" python3 "$root/bench/lua/pairs.py" "$kivo" 5
      ;;
    frame)
      game="$root/bench/startup/game"
      echo "== a game's start, instructions (a headless one-frame game; the floor: lua5.1 -e '')"
      floor=$(instructions lua5.1 -e '')
      # one thread for the software renderer, so its work is counted alike each run
      for name in "without GL" "headless GL"; do
        options=(--headless --frames 1)
        [[ $name == "headless GL" ]] || options+=(--no-gl)
        ours=$(LP_NUM_THREADS=0 instructions "$kivo" "${options[@]}" "$game")
        awk -v name="$name" -v a="$ours" -v b="$floor" \
          'BEGIN { printf "%-12s %11d  floor %9d  ratio %.1f  difference %d\n", name, a, b, a / b, a - b }'
      done
      echo "== a game's start, CPU time (bench/startup/run.py)"
      "${pin[@]}" python3 "$root/bench/startup/run.py" "$kivo"
      echo "== an empty frame, instructions per frame (a script that makes nothing, stepped, no GL)"
      mkdir -p "$scratch/empty"
      echo 'function onFinish() end' >"$scratch/empty/main.lua"
      echo "empty frame $(per_step 200 "$kivo" --no-gl --step 0.016666 --frames @N@ "$scratch/empty/main.lua")"
      ;;
    transform)
      echo "== transform setters, instructions per 1,000 steps of a script's loop (bench/standing.py)"
      if [[ -x "$benches/kivo-sim-bench" ]]; then
        python3 "$root/bench/standing.py" "$build" --filter 'ScriptSets' kivo-sim-bench
      else
        echo "no kivo-sim-bench in $build: left out"
      fi
      ;;
    standing)
      "${pin[@]}" python3 "$root/bench/standing.py" "$build"
      ;;
    *) echo "no such pair: $kind" >&2; exit 2 ;;
  esac
done
