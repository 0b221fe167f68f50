#!/usr/bin/env bash
# Builds the tests a second time with AddressSanitizer and UndefinedBehaviorSanitizer (into
# build-sanitize/, without the window) and runs the whole suite there. Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${INKBRIDGE_SANITIZE_DIR:-build-sanitize}
# -O1 with line tables only keeps the instrumented build and its run short (about 20 CPU minutes
# for both), and a report still names file and line.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" \
  -DINKBRIDGE_BUILD_TESTS=ON -DINKBRIDGE_BUILD_BENCH=OFF -DINKBRIDGE_WERROR=ON \
  -DINKBRIDGE_BUILD_GUI=OFF -DINKBRIDGE_SANITIZE=ON
cmake --build "$build" -j "$(nproc)"
export ASAN_OPTIONS=abort_on_error=0:halt_on_error=1:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
