#!/usr/bin/env bash
# Runs the fuzz targets (fuzz/<target>/) with AddressSanitizer and
# UndefinedBehaviorSanitizer, beyond the test command's fixed share.
# Without a target every target runs in turn; a summary ends the run, with
# each target's inputs per second and the command that replays each finding.
#   (default)  clang and libFuzzer, each target for the seconds given
#              (default 300), from its seeds, its regression inputs and what
#              earlier runs kept new in DIR/corpus/<target>, with its
#              dictionary (fuzz/<target>/dict) if it has one; an input that
#              fails is left in DIR/findings/<target>/ (libFuzzer's crash-,
#              leak-, oom- or timeout- file; a slow-unit- file is no failure)
#              for fuzz/<target>/regressions/ once it is mended. DIR is build/fuzz (build/fuzz-<tree's name>
#              with --tree), configured and built here.
#   --driver   the targets' own driver, as the test command runs them, in the
#              test command's build (DIR: build/test): the seeds, the
#              regression inputs, then a bounded number of mutations (the
#              number given in place of the seconds, or the test command's)
#              from seed S (default 1; libFuzzer's is random unless given).
#              A failing input is written to DIR/fuzz/fuzz-<target>-failure.bin.
#   --build DIR the build to use in place of those.
#   --tree DIR this checkout's targets built against the engine of another
#              checkout (its src/ and cmake/; e.g. a worktree of an older
#              commit), in build/fuzz[-driver]-<DIR's name>; a target that
#              does not compile against it is skipped with a line saying so.
# E.g. scripts/fuzz.sh --tree ../old wav 300; scripts/fuzz.sh --driver png 20000
set -euo pipefail
cd "$(dirname "$0")/.."
here=$PWD
usage="usage: fuzz.sh [--build DIR] [--tree DIR] [--driver] [--seed S] [target] [seconds (default 300; with --driver, mutations: default the test command's)]"

tree=$here
driver=0
seed=
build=
while (($# >= 1)); do
  case $1 in
    --build) build=${2:?--build needs a folder}; shift 2 ;;
    --tree) tree=$(cd "${2:?--tree needs a folder}" && pwd); shift 2 ;;
    --driver) driver=1; shift ;;
    --seed) seed=${2:?--seed needs a number}; shift 2 ;;
    -h|--help) echo "$usage"; exit 0 ;;
    -*) echo "$usage" >&2; exit 2 ;;
    *) break ;;
  esac
done
if [[ ! -d "$tree/src" || ! -f "$tree/cmake/KivoLibrary.cmake" ]]; then
  echo "fuzz.sh: $tree holds no engine (src/, cmake/KivoLibrary.cmake)" >&2
  exit 2
fi

targets=()
for folder in fuzz/*/; do
  [[ -d "$folder/seeds" ]] && targets+=("$(basename "$folder")")
done
if (($# >= 1)) && [[ -n "$1" ]]; then
  if [[ ! -d "fuzz/$1/seeds" ]]; then
    echo "fuzz.sh: no fuzz target $1; the targets: ${targets[*]}" >&2
    exit 2
  fi
  targets=("$1")
fi
amount=${2:-}

# the build: the test command's for the driver, or one made here
options=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g")
configure=()
if ((driver)) && [[ $tree == "$here" ]]; then
  build=$(realpath -m "${build:-build/test}")
  if [[ ! -f "$build/build.ninja" ]]; then
    echo "fuzz.sh: no build at $build (run: bash scripts/test.sh)" >&2
    exit 2
  fi
elif ((driver)); then
  build=$(realpath -m "${build:-build/fuzz-driver-$(basename "$tree")}")
  configure=(cmake -S . -B "$build" "${options[@]}" -DKIVO_TESTS=OFF -DKIVO_ENGINE_TREE="$tree" -DKIVO_SANITIZE=ON)
else
  runtime=$(clang++-14 --print-runtime-dir 2>/dev/null || true)
  if [[ -z $runtime || ! -f $runtime/libclang_rt.fuzzer-x86_64.a ]]; then
    echo "fuzz.sh: no clang-14 with libFuzzer (run: bash scripts/install-deps.sh --fuzz)" >&2
    exit 2
  fi
  default=build/fuzz
  [[ $tree != "$here" ]] && default+=-$(basename "$tree")
  build=$(realpath -m "${build:-$default}")
  configure=(env CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" "${options[@]}" -DKIVO_TESTS=OFF
    -DKIVO_ENGINE_TREE="$tree" -DKIVO_FUZZ=ON)
fi
if ((${#configure[@]})); then
  mkdir -p "$build"
  echo "fuzz.sh: configuring $build"
  "${configure[@]}" >"$build/configure.log" 2>&1 || { echo "fuzz.sh: configuring failed (see $build/configure.log)" >&2; exit 2; }
fi

# all at once, going on past a target that fails to compile (each is asked
# for again below, which only retries what failed), with ninja's count every
# ten seconds
echo "fuzz.sh: building ${#targets[@]} target(s) in $build (log: $build/targets.log)"
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz-}" -- -k 0 >"$build/targets.log" 2>&1 &
builder=$!
while kill -0 "$builder" 2>/dev/null; do
  sleep 10
  step=$(grep -o '^\[[0-9]*/[0-9]*\]' "$build/targets.log" | tail -1 || true)
  kill -0 "$builder" 2>/dev/null && echo "fuzz.sh: building ${step:-...}"
done
wait "$builder" || true

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
summary=()
replays=()
for target in "${targets[@]}"; do
  if ! cmake --build "$build" --target "fuzz-$target" >"$build/fuzz-$target.log" 2>&1; then
    echo "== $target skipped: it does not compile against $tree (see $build/fuzz-$target.log)"
    summary+=("$target: skipped")
    status=1
    continue
  fi
  program=$build/fuzz/fuzz-$target
  inputs=("$here/fuzz/$target/seeds" "$here/fuzz/$target/regressions")
  log=$build/fuzz/fuzz-$target.run.log
  if ((driver)); then
    read -r -a arguments <"$build/fuzz/fuzz-$target.args"
    [[ -n $amount ]] && arguments+=(--mutations "$amount")
    echo "== $target: ${arguments[*]} from seed ${seed:-1}"
    start=$(date +%s.%N)
    if (cd "$build/fuzz" && "$program" "${arguments[@]}" --seed "${seed:-1}" "${inputs[@]}") 2>&1 | tee "$log"; then
      runs=$(sed -n 's/.*: \([0-9]*\) inputs and \([0-9]*\) mutations.*/\1 \2/p' "$log" | awk '{print $1 + $2}')
      rate=$(awk -v n="${runs:-0}" -v s="$start" -v e="$(date +%s.%N)" 'BEGIN {printf "%.0f", n / (e - s)}')
      summary+=("$target: ${runs:-0} inputs, $rate/s")
    else
      summary+=("$target: FAILED")
      replays+=("$target: cd $build/fuzz && ASAN_OPTIONS=$ASAN_OPTIONS UBSAN_OPTIONS=$UBSAN_OPTIONS $program $build/fuzz/fuzz-$target-failure.bin")
      status=1
    fi
    continue
  fi
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  mkdir -p "$corpus" "$findings"
  extra=()
  [[ -f "fuzz/$target/dict" ]] && extra+=(-dict="$here/fuzz/$target/dict")
  # options of the target's own (its leak checks), written by fuzz/CMakeLists.txt
  [[ -f "$build/fuzz/fuzz-$target.libfuzzer" ]] && read -r -a own <"$build/fuzz/fuzz-$target.libfuzzer" && extra+=("${own[@]}")
  echo "== $target for ${amount:-300} s ${extra[*]}"
  # libFuzzer's slow-unit- files name slow inputs, not failures
  failures() { ls -t "$findings" | grep -v '^slow-unit-' || true; }
  before=$(failures | wc -l)
  # the engine's log of refused inputs goes nowhere; libFuzzer's own report stays
  if "$program" -max_total_time="${amount:-300}" -timeout=20 -rss_limit_mb=4096 -close_fd_mask=1 \
      -print_final_stats=1 -artifact_prefix="$findings/" ${seed:+-seed="$seed"} "${extra[@]}" \
      "$corpus" "${inputs[@]}" 2>&1 | tee "$log"; then
    verdict=
  else
    # a leak found at the end of the run has no input of its own
    verdict=", FAILED (see $log)"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  summary+=("$target: ${runs:-?} inputs, ${rate:-?}/s$verdict")
  if (($(failures | wc -l) > before)); then
    finding=$findings/$(failures | head -1)
    replays+=("$target: ASAN_OPTIONS=$ASAN_OPTIONS UBSAN_OPTIONS=$UBSAN_OPTIONS $program $finding")
    status=1
  fi
done
echo "== summary ($build)"
printf '  %s\n' "${summary[@]}"
if ((${#replays[@]})); then
  echo "== to replay each finding:"
  printf '  %s\n' "${replays[@]}"
fi
exit $status
