#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through ctest; then runs
# the task and thread tests again in a small ThreadSanitizer build, whose
# files are compiled one by one.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --test

build=build/test
jobs=$(nproc)
# Line tables (-g1) are what the sanitizers' reports read, inlined frames
# included; the full debug information cost a quarter of every compile.
debug="-O1 -g1"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$debug" -DKIVO_SANITIZE=ON
cmake --build "$build" -j "$jobs"
# LeakSanitizer's own record of dynamic TLS blocks goes stale as the GL
# driver's libraries are loaded, and its exit scan then read a wild range and
# crashed after a test had passed; our code's TLS is static and still scanned.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Mesa's software rasterizer draws on the calling thread: its worker threads,
# still alive at exit, made LeakSanitizer's stop-the-world scan crash now and
# then after a test had passed. The pixels are the same either way.
export LP_NUM_THREADS=0
# The tree's own checks are tests too (tests/lua/scripts): every suite that
# starts a thread is labelled, so the ThreadSanitizer run below has it; no
# include points up between the libraries or the folders of kivo-sim or
# qx-util, as this build's compile commands read them.
ctest --test-dir "$build" --output-on-failure -j "$jobs"

# Only the suites labelled "threads" (the THREADS suites of their test
# folders, which the check above keeps complete) run here: the configured
# build lists their test binaries in thread-tests.txt, each made of the files
# holding such suites and the files holding no test.
# This build compiles each file on its own, not in unity batches, so a file
# that builds only beside its neighbours shows; the library and test sources
# it does not build are compiled on their own without output.
tsan=build/tsan
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$debug" -DKIVO_TSAN=ON -DKIVO_UNITY=OFF
mapfile -t tsanTargets < "$tsan/thread-tests.txt"
cmake --build "$tsan" -j "$jobs" --target "${tsanTargets[@]}"
python3 scripts/compile-alone.py "$tsan" "$jobs" "${tsanTargets[@]}"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$tsan" --output-on-failure -j "$jobs" -L threads
