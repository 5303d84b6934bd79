#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite; where chromium is
# installed, the browser tests of zolcfg serve too (with the npm packages they need).
# Usage: scripts/test.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
if command -v chromium >/dev/null || command -v chromium-browser >/dev/null; then
  scripts/deps.sh browser
else
  scripts/deps.sh
fi
dir=${1:-build}; shift || true
cmake -S . -B "$dir" -G Ninja "$@"
cmake --build "$dir" -j "$(nproc)"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
