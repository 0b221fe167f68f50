#!/usr/bin/env bash
# Installs what is missing, builds the bridge (and its window where Qt 6 is there) and runs it on
# its built-in demo.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${INKBRIDGE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINKBRIDGE_BUILD_TESTS=OFF
# The window too where Qt 6 was found, so `inkbridge demo --window` works afterwards.
targets=(inkbridge)
if ninja -C "$build" -t targets all | grep -q '^inkbridge-gui:'; then targets+=(inkbridge-gui); fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
"$build/bin/inkbridge" --version
"$build/bin/inkbridge" demo --once
