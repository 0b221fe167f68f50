#!/usr/bin/env bash
# Installs what is missing, builds inkbridge with its tests and benchmarks, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${INKBRIDGE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DINKBRIDGE_BUILD_TESTS=ON -DINKBRIDGE_BUILD_BENCH=ON -DINKBRIDGE_WERROR=ON \
  -DINKBRIDGE_BUILD_GUI=ON
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
