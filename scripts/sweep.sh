#!/usr/bin/env bash
# The call-form sweep (tests/lua/kivo-cli/CallFormSweep.lua) against a build's
# runner, DIR/src/kivo-cli/kivo (default: build/test, the test command's).
# Without an option it runs what the test command runs; --all runs every form
# both ways, each class in a child of its own; --hostile and --refusals run
# one section alone; --form KEY (repeatable) runs only the forms named, as
# the replay command printed with a finding does.
# Sanitizer reports and leaks fail it as they fail the test command. The
# allocation refusals come from the build's kivo-refusals library
# (tests/lua/KivoRefusals.cpp), put in the runner's LD_PRELOAD.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/sweep.sh [--build DIR] [--all | --hostile | --refusals] [--form KEY]..."
build=$here/build/test
sweep=()
while (($#)); do
  case "$1" in
    --build) (($# > 1)) || { echo "$usage" >&2; exit 2; }; build=$2; shift ;;
    --all | --hostile | --refusals) sweep+=("$1") ;;
    --form) (($# > 1)) || { echo "$usage" >&2; exit 2; }; sweep+=("$1" "$2"); shift ;;
    -h | --help) echo "$usage"; exit 0 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift
done
build=$(realpath -m "$build")
runner=$build/src/kivo-cli/kivo
if [[ ! -f $build/build.ninja && ! -f $build/Makefile ]]; then
  if [[ $build == "$here/build/test" ]]; then
    echo "sweep.sh: no build at $build (run: bash scripts/test.sh)" >&2
  else
    echo "sweep.sh: no build at $build (run: cmake -S $here -B $build -G Ninja -DKIVO_SANITIZE=ON && cmake --build $build --target kivo)" >&2
  fi
  exit 2
fi
[[ -x $runner ]] || { echo "sweep.sh: no runner at $runner (run: cmake --build $build --target kivo)" >&2; exit 2; }
echo "sweep.sh: building kivo-refusals in $build"
cmake --build "$build" --target kivo-refusals >/dev/null || { echo "sweep.sh: kivo-refusals does not build in $build" >&2; exit 2; }
export KIVO_REFUSALS=$build/tests/lua/libkivo-refusals.so
[[ -f $KIVO_REFUSALS ]] || { echo "sweep.sh: no $KIVO_REFUSALS after its build" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LUA_PATH="$here/tests/lua/?.lua;;" LP_NUM_THREADS=0 XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache
cd "$scratch"
"$runner" "$here/tests/lua/kivo-cli/CallFormSweep.lua" "${sweep[@]}"
