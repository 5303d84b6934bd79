#!/usr/bin/env bash
# Builds zolConfiguration.dll, its modules, the tools and the tests for 64-bit Windows and runs the
# whole test suite under Wine (the zolcfg.exe end-to-end tests included), on a fresh machine as on
# one that has run it before. Exits non-zero when any step or any test fails.
# Usage: scripts/windows.sh [build-dir]   (default: build-windows)
#   build-dir/deps     the cross-built dependencies (scripts/windows-deps.sh, cached)
#   build-dir/mkpe     mkpe for this machine, which writes ombra.dll and the plug-in modules
#   build-dir/x        the cross build; its ctest runs every program through scripts/wine-run.sh
#   build-dir/wine     the Wine prefix, made afresh for every run
# ZOL_JOBS sets the number of parallel jobs (default: the number of processors).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-$repo/build-windows}" && cd "${1:-$repo/build-windows}" && pwd)
jobs=${ZOL_JOBS:-$(nproc)}
declare -a times=()
phase_started=$SECONDS
# Records how long the phase that just ended took.
timed() {
  times+=("$1: $((SECONDS - phase_started)) s")
  phase_started=$SECONDS
}

# The toolchain, Wine, the header-only libraries and the two cross-built dependencies.
"$repo/scripts/windows-deps.sh" "$build/deps"
timed "tools and dependencies"

# mkpe runs while building: it is built for this machine with its own compiler.
cmake -S "$repo/tools/mkpe" -B "$build/mkpe" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/mkpe" -j "$jobs" >/dev/null
timed "native mkpe"

cmake -S "$repo" -B "$build/x" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
  -DZOL_WINDOWS_DEPS="$build/deps/prefix" -DZOL_MKPE_EXECUTABLE="$build/mkpe/mkpe" >/dev/null
cmake --build "$build/x" -j "$jobs"
timed "cross build"

# A scratch Wine prefix: nothing of an earlier run (registry, temporary files) is seen. Its server
# stays up from the first program to the end of the suite.
export WINEPREFIX=$build/wine ZOL_WINE_SERVER=keep
rm -rf "$WINEPREFIX" "$WINEPREFIX.lock"
status=0
ctest --test-dir "$build/x" -j "$jobs" --output-on-failure || status=$?
timed "test suite under Wine"
"$(dirname "$(readlink -f /usr/lib/wine/wine64 2>/dev/null || command -v wine64)")/wineserver" -k || true

dump=$(x86_64-w64-mingw32-objdump -p "$build/x/zolConfiguration.dll")
echo "zolConfiguration.dll exports:$(awk '/\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
    table && NF == 0 { table = 0 } table { printf " %s", $NF }' <<<"$dump")"
printf '%s\n' "${times[@]}"
exit "$status"
