#!/usr/bin/env bash
# Runs the fuzz targets (fuzz/<target>/) with AddressSanitizer and
# UndefinedBehaviorSanitizer, beyond the test command's fixed share:
#   scripts/fuzz.sh [--tree DIR] [--driver] [--seed S] [target] [seconds]
# Without a target every target runs in turn.
#   (default)  clang and libFuzzer, each target for the seconds given
#              (default 300), from its seeds, its regression inputs and what
#              earlier runs kept new in build/fuzz*/corpus/<target>; an input
#              that fails is left in build/fuzz*/findings/<target>/
#              (libFuzzer's crash-, leak- or timeout- file) for
#              fuzz/<target>/regressions/ once it is mended.
#   --driver   g++ and the targets' own driver, as the test command runs
#              them: the seeds, the regression inputs, then a bounded number
#              of mutations (the number given in place of the seconds, or
#              the test command's) from seed S (default 1; libFuzzer's is
#              random unless given). A failing input is written to
#              build/fuzz-driver*/fuzz/fuzz-<target>-failure.bin.
#   --tree DIR this checkout's targets built against the engine of another
#              checkout (its src/ and cmake/; e.g. a worktree of an older
#              commit), in build/fuzz[-driver]-<DIR's name>; a target that
#              does not compile against it is skipped with a line saying so.
# E.g. scripts/fuzz.sh --tree ../old wav 300; scripts/fuzz.sh --driver --tree ../old
set -euo pipefail
cd "$(dirname "$0")/.."

tree=$PWD
driver=0
seed=
while (($# >= 1)); do
  case $1 in
    --tree) tree=$(cd "${2:?--tree needs a folder}" && pwd); shift 2 ;;
    --driver) driver=1; shift ;;
    --seed) seed=${2:?--seed needs a number}; shift 2 ;;
    -*) echo "usage: $0 [--tree DIR] [--driver] [--seed S] [target] [seconds]" >&2; exit 2 ;;
    *) break ;;
  esac
done
if [[ ! -d "$tree/src" || ! -f "$tree/cmake/KivoLibrary.cmake" ]]; then
  echo "$tree holds no engine (src/, cmake/KivoLibrary.cmake)" >&2
  exit 2
fi

targets=()
for folder in fuzz/*/; do
  [[ -d "$folder/seeds" ]] && targets+=("$(basename "$folder")")
done
if (($# >= 1)) && [[ -n "$1" ]]; then
  if [[ ! -d "fuzz/$1/seeds" ]]; then
    echo "no fuzz target $1; the targets: ${targets[*]}" >&2
    exit 2
  fi
  targets=("$1")
fi
amount=${2:-}

build=build/fuzz
((driver)) && build+=-driver
[[ $tree != "$PWD" ]] && build+=-$(basename "$tree")
options=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DKIVO_TESTS=OFF -DKIVO_ENGINE_TREE="$tree")
if ((driver)); then
  cmake -S . -B "$build" "${options[@]}" -DKIVO_SANITIZE=ON
else
  bash scripts/install-deps.sh --fuzz
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" "${options[@]}" -DKIVO_FUZZ=ON
fi
# all at once, going on past a target that fails to compile; each is then
# asked for again, which only retries what failed
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz-}" -- -k 0 >"$build/targets.log" 2>&1 || true

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in "${targets[@]}"; do
  if ! cmake --build "$build" --target "fuzz-$target" >"$build/fuzz-$target.log" 2>&1; then
    echo "== $target skipped: it does not compile against $tree (see $build/fuzz-$target.log)"
    continue
  fi
  program=$PWD/$build/fuzz/fuzz-$target
  inputs=("$PWD/fuzz/$target/seeds" "$PWD/fuzz/$target/regressions")
  if ((driver)); then
    read -r -a arguments <"$build/fuzz/fuzz-$target.args"
    [[ -n $amount ]] && arguments+=(--mutations "$amount")
    echo "== $target: ${arguments[*]} from seed ${seed:-1}"
    (cd "$build/fuzz" && "$program" "${arguments[@]}" --seed "${seed:-1}" "${inputs[@]}") || status=1
    continue
  fi
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  echo "== $target for ${amount:-300} s"
  # the engine's log of refused inputs goes nowhere; libFuzzer's own report stays
  if ! "$program" -max_total_time="${amount:-300}" -timeout=20 -rss_limit_mb=4096 \
      -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$findings/" ${seed:+-seed="$seed"} \
      "$corpus" "${inputs[@]}"; then
    echo "== $target found a failure: $(ls -t "$findings" | head -1)"
    status=1
  fi
done
exit $status
