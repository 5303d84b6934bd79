#!/usr/bin/env bash
# Installs what is missing, builds the driver library, its store-types module and the substitute
# host, and runs the demonstration: the driver loaded and driven as a host does, with its
# configuration in a temporary folder that is removed afterwards.
# Usage: scripts/demo.sh [build-dir [--keep DIR]]   (--keep: use DIR and leave it in place)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
dir=${1:-build-demo}
shift $(( $# > 0 ? 1 : 0 ))
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOL_TESTS=OFF -DZOL_BENCH=OFF
cmake --build "$dir" -j "$(nproc)" --target zoldemo
"$dir/tools/zoldemo/zoldemo" "$@" "$dir/libzolConfiguration.so"
