#!/usr/bin/env bash
# CI lane: every libFuzzer target of tests/fuzz for a short while from its committed seeds
# (tests/fuzz/corpus/), built with clang in build-fuzz/; fails on any crash, timeout or
# input over the memory limit. KESTSSS_FUZZ_SECONDS sets the time a target (default 60).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
# A fresh corpus each time: what an earlier run found stays out of the lane's verdict.
build=${KESTSSS_FUZZ_BUILD_DIR:-$root/build-fuzz}
rm -rf "$build/corpus" "$build/findings"
FUZZ_FAIL_ON_FINDING=1 JOBS=$(nproc) exec "$root/scripts/fuzz.sh" "${KESTSSS_FUZZ_SECONDS:-60}"
