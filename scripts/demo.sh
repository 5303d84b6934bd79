#!/usr/bin/env bash
# Installs what is missing, builds the driver library, its modules and zolcfg, and shows what a
# fresh installation serves: zolcfg on a scratch configuration folder (the first command writes
# the default store types into it) lists the store types and shows one in full. The folder is
# removed afterwards.
# Usage: scripts/demo.sh [build-dir [--keep DIR]]   (--keep: use DIR and leave it in place)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
dir=${1:-build-demo}
shift $(( $# > 0 ? 1 : 0 ))
folder=""
if [ "${1:-}" = "--keep" ]; then
  folder=${2:?"--keep needs a folder"}
  mkdir -p "$folder"
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOL_TESTS=OFF -DZOL_BENCH=OFF
cmake --build "$dir" -j "$(nproc)" --target zolcfg
if [ -z "$folder" ]; then
  folder=$(mktemp -d)
  trap 'rm -rf "$folder"' EXIT
fi
show() {
  echo "\$ zolcfg --dir $folder $*"
  "$dir/tools/zolcfg/zolcfg" --dir "$folder" "$@"
  echo
}
show list storetypes
show show storetype CSV
