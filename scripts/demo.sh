#!/usr/bin/env bash
# Installs what is missing, builds, starts the module simulator on a virtual port and
# the monitor program, connected to it with moving input LEDs at once. Without a display the
# command line's live view runs in the terminal instead (Ctrl-C ends it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}

"$build/sim/telvora-sim" --name sim0 --demo &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
sleep 0.5

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: watching the simulated module in the terminal."
    "$build/cli/telvora" watch --port sim0
else
    "$build/selftest/telvora-selftest" --port sim0 --rate 9600 --id 01 --open
fi
