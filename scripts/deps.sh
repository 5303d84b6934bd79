#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, only those that are missing, builds
# the static Xerces-C and ICU the driver links (scripts/xerces.sh, scripts/icu.sh, cached) and
# fetches the HTTP server header zolcfg compiles in (scripts/httplib.sh, cached).
# Usage: scripts/deps.sh [packaging] [browser]
#   packaging: also what building and checking the .deb needs
#   browser: also what the browser tests of zolcfg serve need (scripts/browser-deps.sh)
set -euo pipefail
source "$(dirname "$0")/apt.sh"
# python3 runs the zolcfg benchmarks' scripts (bench/zolcfg); clang only recommends it.
packages=(cmake ninja-build g++ pkg-config libicu-dev libgtest-dev libgmock-dev
          googletest libbenchmark-dev clang libclang-rt-14-dev icoutils libcli11-dev
          nlohmann-json3-dev python3)
browser=no
for wanted in "$@"; do
  case $wanted in
    packaging) packages+=(dpkg-dev file lintian man-db) ;;
    browser) browser=yes ;;
    *) echo "scripts/deps.sh: unknown argument \"$wanted\"" >&2; exit 2 ;;
  esac
done
install_missing "${packages[@]}"
"$(dirname "$0")/xerces.sh"
"$(dirname "$0")/icu.sh"
"$(dirname "$0")/httplib.sh"
if [ $browser = yes ]; then
  "$(dirname "$0")/browser-deps.sh"
fi
