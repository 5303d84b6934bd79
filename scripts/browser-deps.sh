#!/usr/bin/env bash
# Installs what the browser tests of zolcfg serve need (tests/browser): Debian's chromium, node
# and npm where none is on PATH yet, and the npm packages of tests/browser/package-lock.json
# into tests/browser/node_modules (npm ci), unless the locked versions are there already.
# Usage: scripts/browser-deps.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/apt.sh
packages=(chromium)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
install_missing "${packages[@]}"

# Whether node_modules holds every package at the version the lock file names.
installed_as_locked() {
  node -e '
    const fs = require("fs");
    const lock = JSON.parse(fs.readFileSync("package-lock.json", "utf8"));
    for (const [path, entry] of Object.entries(lock.packages)) {
      if (path === "") continue;
      const manifest = JSON.parse(fs.readFileSync(path + "/package.json", "utf8"));
      if (manifest.version !== entry.version) process.exit(1);
    }' 2>/dev/null
}
cd tests/browser
installed_as_locked || npm ci --no-audit --no-fund
