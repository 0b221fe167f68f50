#!/usr/bin/env bash
# Installs what is missing, builds the bridge and runs it on its built-in demo.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${INKBRIDGE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINKBRIDGE_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target inkbridge
"$build/bin/inkbridge" --version
"$build/bin/inkbridge" demo --once
