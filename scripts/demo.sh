#!/usr/bin/env bash
# Installs what is missing, builds the driver library and the substitute host, and runs the
# demonstration: the driver loaded and driven as a host does.
# Usage: scripts/demo.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
dir=${1:-build-demo}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOL_TESTS=OFF -DZOL_BENCH=OFF
cmake --build "$dir" -j "$(nproc)" --target zoldemo
"$dir/tools/zoldemo/zoldemo" "$dir/libzolConfiguration.so"
