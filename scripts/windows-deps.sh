#!/usr/bin/env bash
# Cross-builds Xerces-C and GoogleTest for x86_64-w64-mingw32 from Debian's source packages into
# <cache-dir>/prefix, then builds a probe against both and runs it under Wine.
# Usage: scripts/windows-deps.sh [cache-dir]   (default: build-windows/deps)
# The build is skipped when <cache-dir>/prefix already holds one of the same source versions made
# by the same recipe (the build steps below and the toolchain file).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cache=$(mkdir -p "${1:-$repo/build-windows/deps}" && cd "${1:-$repo/build-windows/deps}" && pwd)
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)
source "$repo/scripts/apt.sh"

# The apt source lists that apt reads: the main list and the .list/.sources files of its parts dir.
source_files() {
  local list parts
  eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
  [ -f "$list" ] && echo "$list"
  find "$parts" -maxdepth 1 -type f \( -name '*.list' -o -name '*.sources' \) 2>/dev/null | sort
}

# Prints deb-src entries mirroring the enabled deb entries of this release's own suites (the
# codename and codename-*), in the format of the file they come from; third-party archives with
# suites of their own are left out, since they rarely publish sources.
mirror_deb_entries() {
  local codename file
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  while read -r file; do
    case $file in
      *.sources) awk -v codename="$codename" '
          function flush(  i, keep) {
            keep = types ~ /(^|[ \t])deb([ \t]|$)/ && enabled !~ /^[ \t]*no/ && suites_ok
            if (keep) { print "Types: deb-src"; for (i = 1; i <= n; ++i) print lines[i]; print "" }
            n = 0; types = ""; enabled = ""; suites_ok = 0; field = ""
          }
          /^#/ { next }
          /^[ \t]*$/ { flush(); next }
          /^[ \t]/ { if (field != "types") lines[++n] = $0; next }
          {
            field = tolower(substr($0, 1, index($0, ":") - 1))
            value = substr($0, index($0, ":") + 1)
            if (field == "types") { types = value; next }
            if (field == "enabled") enabled = value
            if (field == "suites") {
              count = split(value, suite, /[ \t]+/)
              for (i = 1; i <= count; ++i)
                if (suite[i] == codename || index(suite[i], codename "-") == 1) suites_ok = 1
            }
            lines[++n] = $0
          }
          END { flush() }' "$file" ;;
      *) awk -v codename="$codename" '
          $1 == "deb" {
            i = 1; if ($2 ~ /^\[/) for (i = 2; $i !~ /\]$/ && i < NF; ++i) {}
            suite = $(i + 2)
            if (suite == codename || index(suite, codename "-") == 1) { $1 = "deb-src"; print }
          }' "$file" ;;
    esac
  done < <(source_files)
}

has_deb_src_entry() {
  local file
  while read -r file; do
    case $file in
      *.sources) grep -qiE '^Types:.*deb-src' "$file" && return 0 ;;
      *) grep -qE '^[[:space:]]*deb-src[[:space:]]' "$file" && return 0 ;;
    esac
  done < <(source_files)
  return 1
}

sources_known() {
  local p
  for p in xerces-c googletest; do
    apt-cache showsrc --only-source "$p" 2>/dev/null |
      awk '/^Package:/ { found = 1 } END { exit !found }' || return 1
  done
}

ensure_deb_src() {
  sources_known && return 0
  if ! has_deb_src_entry; then
    local parts entries
    eval "$(apt-config shell parts Dir::Etc::sourceparts/d)"
    parts=${parts%/}
    entries=$(mirror_deb_entries)
    [ -n "$entries" ] || { echo "no deb entry of this release to mirror as deb-src" >&2; exit 1; }
    if grep -q '^Types:' <<<"$entries"; then
      echo "adding deb-src stanzas in $parts/deb-src.sources"
      printf '%s\n' "$entries" | $SUDO tee "$parts/deb-src.sources" >/dev/null
    else
      echo "adding deb-src lines in $parts/deb-src.list"
      printf '%s\n' "$entries" | $SUDO tee "$parts/deb-src.list" >/dev/null
    fi
  fi
  apt_get update -qq
  sources_known || { echo "apt knows no source package xerces-c/googletest" >&2; exit 1; }
}

# The version apt-get source would fetch for a source package, read from its .dsc file name.
source_version() {
  apt-get source --print-uris -qq "$1" | awk -v pkg="$1" '$2 ~ /\.dsc$/ {
      sub("^" pkg "_", "", $2); sub(/\.dsc$/, "", $2); print $2 }'
}

# Fetches and unpacks a source package (with Debian's patches applied) into $cache/sources and
# prints the directory it was unpacked in.
fetch_source() {
  local pkg=$1 version=$2 dir=$cache/sources/$1
  rm -rf "$dir"; mkdir -p "$dir"
  # Unpacking needs no root: the files belong to whoever runs the script.
  (cd "$dir" && SUDO="" apt_get source -qq -o APT::Sandbox::User=root "$pkg=$version" >/dev/null)
  find "$dir" -mindepth 1 -maxdepth 1 -type d -print -quit
}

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

started=$SECONDS
install_missing --no-install-recommends g++-mingw-w64-x86-64-posix wine64 dpkg-dev cmake \
  ninja-build libcli11-dev nlohmann-json3-dev
ensure_deb_src
xerces_version=$(source_version xerces-c)
gtest_version=$(source_version googletest)
case $xerces_version in 3.2.*) ;; *) echo "xerces-c $xerces_version is not 3.2" >&2; exit 1 ;; esac
stamp="xerces-c $xerces_version
googletest $gtest_version
recipe $({ declare -f fetch_source build_dependency build_dependencies; cat "$toolchain"; } |
          sha256sum | cut -d' ' -f1)"
if [ "$(cat "$cache/prefix/.stamp" 2>/dev/null)" = "$stamp" ]; then
  echo "cached: xerces-c $xerces_version, googletest $gtest_version in $cache/prefix"
else
  echo "building xerces-c $xerces_version and googletest $gtest_version into $cache/prefix"
  build_dependencies "$xerces_version" "$gtest_version"
  printf '%s\n' "$stamp" >"$cache/prefix/.stamp"
  echo "dependencies built in $((SECONDS - started)) s"
fi
copy_header_packages
run_probe
