#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/<name>/, targets fuzz_<name>) with clang and runs each for a
# few seconds on its corpus and seeds (fuzz/corpus/fuzz_<name>/).
# Usage: scripts/fuzz.sh [build-dir] [seconds-per-target]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
dir=${1:-build-fuzz}; seconds=${2:-10}
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZOL_FUZZ=ON -DZOL_TESTS=OFF -DZOL_BENCH=OFF
# Only the fuzz targets: they link the layers statically, and the driver's shared library cannot
# be linked with clang's sanitizer runtime (which only executables carry) under --no-undefined.
mapfile -t targets < <(cmake --build "$dir" --target help | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): .*/\1/p')
if ((${#targets[@]} == 0)); then
  echo "no fuzz targets"
  exit 0
fi
cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}"
for name in "${targets[@]}"; do
  target="$dir/fuzz/$name"
  corpus="$dir/corpus/$name"; mkdir -p "$corpus"
  seeds=(); [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  echo "fuzzing $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "$corpus" "${seeds[@]}" \
    >"$dir/$name.log" 2>&1 || { tail -50 "$dir/$name.log"; exit 1; }
done
