#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, gui, end-to-end) with CTest.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KESTSSS_BUILD_DIR:-$root/build}

"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure --timeout 300 -j "$(nproc)" "$@"
