#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz/, or $KESTSSS_FUZZ_BUILD_DIR) and runs each for the given number
# of seconds, one after the other, from its seed corpus in tests/fuzz/corpus/. What each run
# found (crashes, timeouts, out-of-memory inputs) lands in build-fuzz/findings/<target>/, and
# its last lines in build-fuzz/findings/<target>.log.
#
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
#
# FUZZ_FAIL_ON_FINDING=1 (the CI lane, scripts/lane-fuzz.sh) stops each target at its first
# crash, timeout or input over the memory limit, and ends with status 1 when any target did.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=${KESTSSS_FUZZ_BUILD_DIR:-$root/build-fuzz}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=()
  for source in "$root"/tests/fuzz/*_fuzz.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi

# FUZZ_NO_BUILD=1 runs what is built, for several runs of this script side by side.
if [ -z "${FUZZ_NO_BUILD:-}" ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTSSS_FUZZ=ON -DBUILD_TESTING=OFF \
    -DKESTSSS_BENCH=OFF "${launcher[@]}" >/dev/null
  ninja -C "$build" -j"${JOBS:-4}" "${targets[@]}"
fi

# libwmf's allocations beyond the limit fail as they would in the helper's cage.
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

# Fork mode goes on after a finding, so that one run counts them all; the lane stops at the
# first. The limits are the helper's: 2 s and 512 MB for one input.
if [ -n "${FUZZ_FAIL_ON_FINDING:-}" ]; then
  mode=()
else
  mode=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
fi
failed=()
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  mkdir -p "$corpus" "$findings"
  cp -n "$root/tests/fuzz/corpus/$target/"* "$corpus/" 2>/dev/null || true
  status=0
  "$build/$target" "${mode[@]}" \
    -timeout=2 -rss_limit_mb=2048 -malloc_limit_mb=512 -max_total_time="$seconds" \
    -artifact_prefix="$findings/" "$corpus" >"$build/findings/$target.log" 2>&1 || status=$?
  last=$(grep -E '^#[0-9]+' "$build/findings/$target.log" | tail -1 || true)
  echo "$target: $last"
  count=$(find "$findings" -type f | wc -l)
  echo "  findings: $count (crash/timeout/oom files in $findings)"
  if [ -n "${FUZZ_FAIL_ON_FINDING:-}" ] && { [ "$status" -ne 0 ] || [ "$count" -ne 0 ]; }; then
    failed+=("$target")
    tail -n 40 "$build/findings/$target.log"
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
