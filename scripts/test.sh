#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
# CI builds treat every warning as an error.
if [ -n "${CI:-}" ]; then
    "$root/scripts/build.sh" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
else
    "$root/scripts/build.sh"
fi
cd "${BUILD_DIR:-$root/build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 300
