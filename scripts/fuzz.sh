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
  name=$(basename "$target")
  echo "== $name"
  mkdir -p "build-fuzz/corpus/$name"
  args=(-max_total_time="$seconds")
  inputs=("build-fuzz/corpus/$name")
  case "$name" in
    XmlNodeFuzz | JobReaderFuzz | ConfigFilesFuzz)
      # Markup targets get the markup's words and seeds (a deeply nested document among them),
      # and room for inputs long enough to nest far past the parser's depth bound.
      args+=(-dict=fuzz/markup.dict -max_len=1048576)
      inputs+=(fuzz/markup-seeds)
      ;;
    *) args+=(-max_len=65536) ;;
  esac
  "$target" "${args[@]}" "${inputs[@]}"
done
