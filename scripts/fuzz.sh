#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one for a while (default 60 s each).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/install-deps.sh
command -v clang++ >/dev/null || apt-get install -y -qq clang
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DINKBRIDGE_BUILD_TESTS=OFF -DINKBRIDGE_BUILD_FUZZ=ON
cmake --build build-fuzz -j "$(nproc)"
for target in build-fuzz/bin/*Fuzz; do
  echo "== $target"
  mkdir -p "build-fuzz/corpus/$(basename "$target")"
  "$target" -max_total_time="$seconds" -max_len=65536 "build-fuzz/corpus/$(basename "$target")"
done
