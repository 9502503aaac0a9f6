#!/usr/bin/env bash
# The main job: installs what is missing, builds the release runner in
# build/release and runs the sample script through it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVO_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target kivo
exec "$build/src/kivo-cli/kivo" samples/object-graph.lua "$build/object-graph.saved.lua"
