#!/usr/bin/env bash
# Cross-builds Xerces-C and GoogleTest for x86_64-w64-mingw32 from Debian's source packages into
# <cache-dir>/prefix, adds the header-only libraries, then builds a probe against both and runs it
# under Wine.
# Usage: scripts/windows-deps.sh [cache-dir]   (default: build-windows/deps)
# The build is skipped when <cache-dir>/prefix already holds one of the same source versions made
# by the same recipe (the build steps below and the toolchain file).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cache=$(mkdir -p "${1:-$repo/build-windows/deps}" && cd "${1:-$repo/build-windows/deps}" && pwd)
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)
. "$repo/scripts/debian-source.sh"

# Configures, builds one target of and installs one directory of a CMake project into the prefix.
build_dependency() {
  local name=$1 source=$2 target=$3 install_dir=$4; shift 4
  local build=$cache/build/$name log=$cache/build/$name.log
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DZOL_WINDOWS_DEPS="$cache/prefix" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$cache/prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$log"
  cmake --build "$build" -j "$jobs" --target "$target" >>"$log"
  cmake -P "$build/$install_dir/cmake_install.cmake" >>"$log"
}

build_dependencies() {
  local source
  rm -rf "$cache/prefix" "$cache/build"; mkdir -p "$cache/build"
  source=$(fetch_source xerces-c "$1")
  # The library alone, installed from its own directory: Xerces' samples and tests are not built.
  # Windows' own services take the place of ICU and curl, and no URL is ever opened. XMLCh stays
  # char16_t as on Linux, since the sources use it as char16_t.
  build_dependency xerces-c "$source" xerces-c src -Dtranscoder=windows -Dmessage-loader=inmemory \
    -Dmutex-manager=windows -Dnetwork=OFF -Dxmlch-type=char16_t -Dthreads=ON
  source=$(fetch_source googletest "$2")
  # Win32 threading inside GoogleTest, which needs no pthread library.
  build_dependency googletest "$source" all . -Dgtest_disable_pthreads=ON -DBUILD_GMOCK=ON \
    -DINSTALL_GTEST=ON
}

# The header-only libraries zolcfg uses (CLI11, nlohmann-json) serve every target as they are:
# their Debian packages' headers and relocatable CMake package files are copied into the prefix,
# so that the cross build finds them there without ever seeing the rest of /usr/include.
copy_header_packages() {
  local pkg file
  for pkg in libcli11-dev nlohmann-json3-dev; do
    while read -r file; do
      [ -f "$file" ] || continue
      case $file in
        /usr/include/*|/usr/share/cmake/*)
          mkdir -p "$cache/prefix/$(dirname "${file#/usr/}")"
          cp -p "$file" "$cache/prefix/${file#/usr/}" ;;
      esac
    done < <(dpkg-query -L "$pkg")
  done
}

# cpp-httplib's single header (scripts/httplib.sh) serves the cross build as it is, from the
# prefix like the other headers.
copy_httplib() {
  "$repo/scripts/httplib.sh" "$cache/cpp-httplib" >/dev/null
  mkdir -p "$cache/prefix/include"
  cp -p "$cache/cpp-httplib/prefix/include/httplib.h" "$cache/prefix/include/httplib.h"
}

# Builds the probe against the prefix and runs its tests under Wine.
run_probe() {
  local build=$cache/probe
  cmake -S "$repo/scripts/windows-probe" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DZOL_WINDOWS_DEPS="$cache/prefix" \
    -DCMAKE_BUILD_TYPE=Release >"$cache/probe.log"
  cmake --build "$build" -j "$jobs" >>"$cache/probe.log"
  # Built like a driver DLL: its one export and no runtime DLL beyond Windows' own.
  local dump exports imports
  dump=$(x86_64-w64-mingw32-objdump -p "$build/probe_parser.dll")
  exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ { table = 1; next } table && NF == 0 { exit }
                 table { print $NF }' <<<"$dump")
  imports=$(awk '/DLL Name:/ { print tolower($3) }' <<<"$dump" | sort -u | tr '\n' ' ')
  echo "probe_parser.dll exports: $exports; imports: $imports"
  [ "$exports" = ProbeCountElements ] || { echo "unexpected exports" >&2; exit 1; }
  if grep -qE 'libstdc|libgcc|winpthread|xerces' <<<"$imports"; then
    echo "a runtime DLL would have to be deployed beside it" >&2; exit 1
  fi
  export WINEPREFIX=${WINEPREFIX:-$cache/wine}
  "$repo/scripts/wine-run.sh" "$build/probe_tests.exe"
  ctest --test-dir "$build" -j 4 --output-on-failure
}

install_missing --no-install-recommends g++-mingw-w64-x86-64-posix wine64 dpkg-dev cmake \
  ninja-build libcli11-dev nlohmann-json3-dev
ensure_deb_src xerces-c googletest
xerces_version=$(source_version xerces-c)
gtest_version=$(source_version googletest)
case $xerces_version in 3.2.*) ;; *) echo "xerces-c $xerces_version is not 3.2" >&2; exit 1 ;; esac
stamp="xerces-c $xerces_version
googletest $gtest_version
recipe $({ declare -f fetch_source build_dependency build_dependencies; cat "$toolchain"; } |
          sha256sum | cut -d' ' -f1)"
build_unless_cached "$stamp" "xerces-c $xerces_version and googletest $gtest_version" \
  build_dependencies "$xerces_version" "$gtest_version"
copy_header_packages
copy_httplib
run_probe
