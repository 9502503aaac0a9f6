#!/usr/bin/env bash
# Runs the fuzz targets (fuzz/<target>/) under libFuzzer with AddressSanitizer
# and UndefinedBehaviorSanitizer, for long runs beyond the test command's
# fixed share:
#   scripts/fuzz.sh [target] [seconds]
# Without a target every target runs in turn, each for the seconds given
# (default 300). Each run starts from the target's seeds and regression
# inputs and keeps what it finds new in build/fuzz/corpus/<target>; an input
# that fails is left in build/fuzz/findings/<target>/ (libFuzzer's crash-,
# leak- or timeout- file) for fuzz/<target>/regressions/ once it is mended.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --fuzz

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
seconds=${2:-300}

build=build/fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DKIVO_FUZZ=ON -DKIVO_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz-}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  echo "== $target for $seconds s"
  # the engine's log of refused inputs goes nowhere; libFuzzer's own report stays
  if ! "$build/fuzz/fuzz-$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
      -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$findings/" \
      "$corpus" "fuzz/$target/seeds" "fuzz/$target/regressions"; then
    echo "== $target found a failure: $(ls -t "$findings" | head -1)"
    status=1
  fi
done
exit $status
