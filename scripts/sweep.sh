#!/bin/sh
# The call-form sweep (tests/lua/kivo-cli/CallFormSweep.lua) against a runner:
#   scripts/sweep.sh [kivo-binary-or-build-folder] [--all]
# A build folder means its src/kivo-cli/kivo; none means build/test's.
# --all runs every form both ways, each class in a child of its own.
# Sanitizer reports and leaks fail it as they fail the test command.
# The allocation refusals come from tests/lua/KivoRefusals.cpp, built here
# and put in the runner's LD_PRELOAD, so an older runner is swept alike.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-$here/build/test}
[ $# -gt 0 ] && shift
[ -d "$target" ] && target=$target/src/kivo-cli/kivo
target=$(realpath "$target")
[ -x "$target" ] || { echo "no kivo runner at $target" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
c++ -std=c++17 -O1 -Wall -Wextra -shared -fPIC -I "$here/tests" $(pkg-config --cflags lua5.1) "$here/tests/lua/KivoRefusals.cpp" \
  -o "$scratch/libkivo-refusals.so" $(pkg-config --libs lua5.1) -ldl
export KIVO_REFUSALS=$scratch/libkivo-refusals.so
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LUA_PATH="$here/tests/lua/?.lua;;" LP_NUM_THREADS=0 XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache
cd "$scratch"
exec "$target" "$here/tests/lua/kivo-cli/CallFormSweep.lua" "$@"
