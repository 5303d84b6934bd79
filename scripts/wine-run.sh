#!/usr/bin/env bash
# Runs a 64-bit Windows program under Wine, headless and quiet, and exits with its exit code.
# Usage: scripts/wine-run.sh program.exe [arguments...]
# The Wine prefix is $WINEPREFIX, else build-windows/wine beside the sources; it is made on first
# use, once even when several programs start at the same time (as under ctest -j).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$repo/build-windows/wine}
export WINEARCH=win64
# Wine's own diagnostics would mix with the program's output.
export WINEDEBUG=${WINEDEBUG:--all}
# No display: no graphics driver is tried, and no Mono or Gecko installer is offered while the
# prefix is made.
unset DISPLAY WAYLAND_DISPLAY
disabled="mscoree,mshtml,winex11.drv,winewayland.drv="
export WINEDLLOVERRIDES="$disabled${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
# Wine maps fixed addresses while it starts a program (the shared user data at 0x7ffe0000). Under
# address-space randomisation the Linux loader now and then has put something there first, and
# the program never starts: "failed to map the shared user data", exit code 1 and no output, about
# once in 3,000 starts. Without randomisation that does not happen. Where the system refuses to
# turn it off (the personality call is filtered in some containers), a start that ended that way
# is tried again (see the end).
fixed_layout=()
if setarch "$(uname -m)" -R true 2>/dev/null; then fixed_layout=(setarch "$(uname -m)" -R); fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "${fixed_layout[@]}" "$wine" wineboot --init >/dev/null 2>&1
      # wineboot returns before the registry is written out; the server writes it when it ends.
      "$(dirname "$wine")/wineserver" -w
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# The first program started for a prefix starts its server and the system's own programs
# (services.exe, explorer.exe, winedevice.exe, ...), which live on while programs keep starting
# and a few seconds beyond, and which inherit that program's output: a caller that reads the
# output to its end (ctest does) waits for them, and under ctest -j that slot stayed taken for the
# rest of the run. So they are started here first, by a program of no output, once: the server
# leaves at once where one is running. It ends 3 s after its last program, or with ZOL_WINE_SERVER
# set to "keep" only when told to (wineserver -k): a program that starts while it ends fails
# ("recvmsg: Connection reset by peer"), which a test suite with gaps between its programs met.
persistence=-p3
[ "${ZOL_WINE_SERVER:-}" != keep ] || persistence=-p
(
  flock 9
  if "$(dirname "$wine")/wineserver" "$persistence" </dev/null >/dev/null 2>&1 9>&-; then
    "${fixed_layout[@]}" "$wine" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$WINEPREFIX.lock"
((${#fixed_layout[@]} == 0)) || exec "${fixed_layout[@]}" "$wine" "$@"

# A randomised layout: the program's output is held back until it ends, and a run that ended with
# exit code 1 before a byte of output is started again, twice at most.
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3; do
  status=0
  "$wine" "$@" >"$out" 2>"$err" || status=$?
  if ((status != 1 || attempt == 3)) || [ -s "$out" ] || [ -s "$err" ]; then break; fi
done
cat "$out"
cat "$err" >&2
exit "$status"
