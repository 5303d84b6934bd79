#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/<name>/, targets fuzz_<name>) with clang and runs each on its
# corpus and seeds (fuzz/corpus/fuzz_<name>/), with the dictionary fuzz/<name>/fuzz_<name>.dict
# where there is one.
#
# Usage: scripts/fuzz.sh [--campaign] [build-dir] [seconds-per-target] [target...]
#   Without --campaign: each target (all, or the ones named) runs for a few seconds, 10 unless
#   given, in one process. This is the check CI makes.
#   --campaign: a deliberate search. Each target runs for the given time (default 3600 seconds) in
#   $FUZZ_JOBS processes (default 2), going on past a finding to collect them all. What it learns
#   stays in <build-dir>/corpus/<target>/ for the next run, and at the end the inputs that add
#   coverage over the seeds are copied to <build-dir>/new-seeds/<target>/ for review (worth
#   keeping ones go into fuzz/corpus/).
# Findings (crash-*, leak-*, timeout-*, oom-*) land in <build-dir>/artifacts/<target>/; the script
# exits non-zero when a run found something.
set -euo pipefail
cd "$(dirname "$0")/.."
campaign=false
if [[ ${1:-} == --campaign ]]; then
  campaign=true
  shift
fi
dir=${1:-build-fuzz}
seconds=${2:-$($campaign && echo 3600 || echo 10)}
shift 2 || shift $# || true
jobs=${FUZZ_JOBS:-2}

scripts/deps.sh
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZOL_FUZZ=ON -DZOL_TESTS=OFF -DZOL_BENCH=OFF
# Only the fuzz targets: they link the layers statically, and the driver's shared library cannot
# be linked with clang's sanitizer runtime (which only executables carry) under --no-undefined.
if (($# > 0)); then
  targets=("$@")
else
  mapfile -t targets < <(cmake --build "$dir" --target help | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): .*/\1/p')
fi
if ((${#targets[@]} == 0)); then
  echo "no fuzz targets"
  exit 0
fi
cmake --build "$dir" -j 4 --target "${targets[@]}"

found=0
for name in "${targets[@]}"; do
  target="$dir/fuzz/$name"
  corpus="$dir/corpus/$name"
  artifacts="$dir/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/")
  dict="fuzz/${name#fuzz_}/$name.dict"
  [ -f "$dict" ] && options+=(-dict="$dict")
  $campaign && options+=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  echo "fuzzing $name for ${seconds}s"
  if ! "$target" "${options[@]}" "$corpus" "${seeds[@]}" >"$dir/$name.log" 2>&1; then
    tail -50 "$dir/$name.log"
    found=1
    $campaign || exit 1
  fi
  if $campaign; then
    if compgen -G "$artifacts/*" >/dev/null; then
      echo "$name: findings in $artifacts"
      found=1
    fi
    # The seeds' coverage first, then what the corpus adds to it; the seeds themselves are no news.
    fresh="$dir/new-seeds/$name"
    rm -rf "$fresh"
    mkdir -p "$fresh"
    ((${#seeds[@]} > 0)) && "$target" -merge=1 "$fresh" "${seeds[@]}" >>"$dir/$name.log" 2>&1
    mapfile -t known < <(ls "$fresh")
    "$target" -merge=1 "$fresh" "$corpus" >>"$dir/$name.log" 2>&1
    for file in "${known[@]}"; do rm -f "$fresh/$file"; done
    echo "$name: $(find "$fresh" -type f | wc -l) inputs that add coverage over the seeds in $fresh"
  fi
done
exit "$found"
