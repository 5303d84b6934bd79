#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/<name>/, targets fuzz_<name>) with clang and runs each on its
# corpus and seeds (fuzz/corpus/fuzz_<name>/), with the dictionary fuzz/<name>/fuzz_<name>.dict
# where there is one.
#
# Usage: scripts/fuzz.sh [--campaign|--coverage] [build-dir] [seconds-per-target] [target...]
#   Without an option: each target (all, or the ones named) runs for a few seconds, 10 unless
#   given, in one process, and stops at the first finding. This is the check CI makes.
#   --campaign: a deliberate search. The targets run side by side, each for the given time
#   (default 3600 seconds) in $FUZZ_JOBS processes (default 2), going on past a finding to collect
#   them all. What it learns
#   stays in <build-dir>/corpus/<target>/ for the next run, and at the end the inputs that add
#   coverage over the seeds are copied, minimised, to <build-dir>/new-seeds/<target>/ for review.
#   The ones worth keeping become seeds with
#     cp <build-dir>/new-seeds/<target>/* fuzz/corpus/<target>/
#   --coverage [build-dir] [target...]: builds the targets with clang's source-based coverage in
#   <build-dir>/coverage/, replays each target's seeds and what campaigns in <build-dir> kept
#   (<build-dir>/corpus/<target>/), and prints the line coverage of each layer of src/ and of all
#   of it. A file of src/ that is built on this system but linked into no target counts with all
#   its lines missed; the Windows files (*_win32.*) are not built here and do not count.
# Findings (crash-*, leak-*, timeout-*, oom-*) land in <build-dir>/artifacts/<target>/; the script
# exits non-zero when a run found something.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=check
case ${1:-} in
  --campaign) mode=campaign; shift ;;
  --coverage) mode=coverage; shift ;;
esac
dir=${1:-build-fuzz}
shift || true
if [[ $mode != coverage ]]; then
  seconds=${1:-$([[ $mode == campaign ]] && echo 3600 || echo 10)}
  shift || true
fi
jobs=${FUZZ_JOBS:-2}

scripts/deps.sh
build=$dir
coverage_flags=()
if [[ $mode == coverage ]]; then
  source scripts/apt.sh
  install_missing llvm-14
  build=$dir/coverage
  coverage_flags=("-DCMAKE_C_FLAGS=-fprofile-instr-generate -fcoverage-mapping"
                  "-DCMAKE_CXX_FLAGS=-fprofile-instr-generate -fcoverage-mapping"
                  "-DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate")
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZOL_FUZZ=ON -DZOL_TESTS=OFF -DZOL_BENCH=OFF "${coverage_flags[@]}"
# Only the fuzz targets: they link the layers statically, and the driver's shared library cannot
# be linked with clang's sanitizer runtime (which only executables carry) under --no-undefined.
if (($# > 0)); then
  targets=("$@")
else
  mapfile -t targets < <(cmake --build "$build" --target help | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): .*/\1/p')
fi
if ((${#targets[@]} == 0)); then
  echo "no fuzz targets"
  exit 0
fi
cmake --build "$build" -j 4 --target "${targets[@]}"

if [[ $mode == coverage ]]; then
  profiles=$build/profiles
  rm -rf "$profiles"
  mkdir -p "$profiles"
  objects=()
  for name in "${targets[@]}"; do
    corpora=()
    for corpus in "fuzz/corpus/$name" "$dir/corpus/$name"; do
      [ -d "$corpus" ] && corpora+=("$corpus")
    done
    objects+=(-object "$build/fuzz/$name")
    ((${#corpora[@]} > 0)) || continue
    echo "replaying $name: $(find "${corpora[@]}" -type f | wc -l) inputs"
    # -runs=0 runs every input of the corpora once and stops.
    if ! LLVM_PROFILE_FILE="$profiles/$name-%p.profraw" \
      "$build/fuzz/$name" -runs=0 -timeout=30 -rss_limit_mb=2048 "${corpora[@]}" \
      >"$build/$name.replay.log" 2>&1; then
      tail -50 "$build/$name.replay.log"
      echo "$name: an input of its corpora fails"
      exit 1
    fi
  done
  llvm-profdata-14 merge -sparse "$profiles"/*.profraw -o "$build/merged.profdata"
  # One line per source file of src/: its path relative to src/, lines, lines missed. (llvm-cov
  # warns of mismatched data for functions that several targets define differently, such as
  # LLVMFuzzerTestOneInput.)
  llvm-cov-14 export -summary-only -instr-profile "$build/merged.profdata" "${objects[@]:1}" \
    "$PWD/src" |
    python3 -c '
import json, os, sys
src = os.path.join(os.getcwd(), "src") + os.sep
for entry in json.load(sys.stdin)["data"][0]["files"]:
    lines = entry["summary"]["lines"]
    print(entry["filename"][len(src):], lines["count"], lines["count"] - lines["covered"])
' >"$build/coverage-files.txt"
  # Sources built on this system that no target links: every line missed. Their lines are counted
  # as a coverage build would count them: those with code, here every line that is not blank or
  # only a comment or a brace.
  while IFS= read -r file; do
    relative=${file#src/}
    grep -q "^$relative " "$build/coverage-files.txt" && continue
    count=$(grep -cvE '^\s*(//.*|[{}]?;?|#include.*|#pragma once)\s*$' "$file" || true)
    echo "$relative $count $count unlinked" >>"$build/coverage-files.txt"
  done < <(find src -name '*.cpp' ! -name '*_win32.cpp' | sort)
  awk '
    { layer = $1; sub(/\/.*/, "", layer); lines[layer] += $2; missed[layer] += $3
      all += $2; allMissed += $3; if ($4 == "unlinked") unlinked = unlinked "  " $1 "\n" }
    END {
      printf "%-12s %8s %8s %8s\n", "layer", "lines", "missed", "cover"
      for (layer in lines)
        printf "%-12s %8d %8d %7.1f%%\n", layer, lines[layer], missed[layer],
          lines[layer] ? 100 * (lines[layer] - missed[layer]) / lines[layer] : 100 | "sort"
      close("sort")
      printf "%-12s %8d %8d %7.1f%%\n", "src", all, allMissed, 100 * (all - allMissed) / all
      if (unlinked != "") printf "linked into no target (all lines missed):\n%s", unlinked
    }' "$build/coverage-files.txt"
  echo "per file: $build/coverage-files.txt; lines: llvm-cov-14 show -instr-profile" \
    "$build/merged.profdata ${objects[*]:1} src/<layer>"
  exit 0
fi

# Runs target $1 on its corpus and seeds; in a campaign, then collects its findings and the inputs
# it adds over the seeds. Fails when the run found something.
run() {
  local name=$1 target="$dir/fuzz/$1" corpus="$dir/corpus/$1" artifacts="$dir/artifacts/$1"
  local seeds=() options fresh known file found=0
  mkdir -p "$corpus" "$artifacts"
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/")
  dict="fuzz/${name#fuzz_}/$name.dict"
  [ -f "$dict" ] && options+=(-dict="$dict")
  [[ $mode == campaign ]] && options+=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  echo "fuzzing $name for ${seconds}s"
  if ! "$target" "${options[@]}" "$corpus" "${seeds[@]}" >"$dir/$name.log" 2>&1; then
    tail -50 "$dir/$name.log"
    found=1
  fi
  [[ $mode == campaign ]] || return "$found"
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
  # The last progress line of the processes' parent counts every run they made.
  echo "$name: $(grep -oE '^#[0-9]+: cov' "$dir/$name.log" | tail -1 | tr -dc 0-9) runs," \
    "$(find "$fresh" -type f | wc -l) inputs that add coverage over the seeds in $fresh"
  return "$found"
}

found=0
if [[ $mode == campaign ]]; then
  # The targets search side by side, each in its own processes.
  pids=()
  for name in "${targets[@]}"; do
    run "$name" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || found=1; done
else
  for name in "${targets[@]}"; do run "$name" || exit 1; done
fi
exit "$found"
