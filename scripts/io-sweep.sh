#!/usr/bin/env bash
# Lua io against stock lua5.1 on every size and path of the archive reader
# (scripts/io-compare.py says what it runs). The test command runs it as it
# stands: every size class once and a random draw, from a printed seed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
usage="usage: scripts/io-sweep.sh [--build DIR] [--seed N] [--count N | --all] [--replay SEED:SIZE:KIND]... [--lua PROGRAM]"
build="$here/../build/test"
passed=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) echo "$usage"; exit 0 ;;
    --build) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }; build="$2"; shift 2 ;;
    --all) passed+=("$1"); shift ;;
    --seed|--count|--replay|--lua) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }; passed+=("$1" "$2"); shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
build="$(realpath -m "$build")"
if [ ! -x "$build/src/kivo-cli/kivo" ]; then
  echo "io-sweep.sh: no kivo runner at $build/src/kivo-cli/kivo (run: bash scripts/test.sh)" >&2
  exit 2
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec python3 "$here/io-compare.py" --build "$build" ${passed[@]+"${passed[@]}"}
