#!/usr/bin/env bash
# CI lane: the unit and gui tests, and the end-to-end cases that run the metafile helper and
# the guard, built with AddressSanitizer and UndefinedBehaviorSanitizer (gcc) in build-asan/.
# With "thread" (scripts/lane-tsan.sh): ThreadSanitizer in build-tsan/, the unit and gui
# tests and the lock's end-to-end cases (guard, escape suite, signal end).
#
# Every process the tests start (the saver, the guard, the metafile helper) writes what its
# sanitizer finds to a file of the lane's report directory, whatever becomes of its standard
# error; the lane fails on a failing test and on any report there.
#
#   scripts/lane-sanitizers.sh [thread] [extra ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kind=address
if [ "${1:-}" = thread ]; then
    kind=thread
    shift
fi

"$root/scripts/install-deps.sh"

if [ "$kind" = address ]; then
    build=${KESTSSS_ASAN_BUILD_DIR:-$root/build-asan}
    sanitize="address;undefined"
    # Leaks are left out: Qt, fontconfig and the audio libraries keep what they allocate
    # until the process ends, by design.
    e2e='SaverDeath|GuardWindowKilled|GuardsPasswordCheck|SignalDuringLongCall|SaverPicture'
else
    build=${KESTSSS_TSAN_BUILD_DIR:-$root/build-tsan}
    sanitize=thread
    # The lock's cases that hold under ThreadSanitizer's pace. It runs a signal handler only
    # at its next safe point, up to a second late, so the cases that time the end after a
    # signal (TerminationSignal, TerminalSignal, SignalDuringLongCall,
    # SignalToAProtectedRun) cannot hold under it; and the saver runs several times slower,
    # which two of the escape suite's attacks, timed to the saver's own pace, do not allow
    # for (a window on top gone within 100 ms, a monitor switched on covered within 150 ms).
    # Those run in the main suite.
    e2e='SaverDeath|GuardWindowKilled|GuardsPasswordCheck|HeldKeyboard|Witness|SignalKill'
    e2e+='|SaverRunEndedBySignal|SaverRunSignalledAtStart|EscapeSuite'
    excluded='TerminationSignal|TerminalSignal'
    e2e_excluded='OverrideRedirectOnTop|NoOutputAtTheStart'
fi
excluded=${excluded:-'^$'}
e2e_excluded=${e2e_excluded:-'^$'}
reports=$build/sanitizer-reports
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DKESTSSS_SANITIZE=$sanitize" -DKESTSSS_BENCH=OFF >/dev/null
fi
# Only what the lane runs: the test programs and the programs they start.
ninja -C "$build" unit_tests profile_sync_tests e2e_tests kestsss kestsss-guard \
    kestsss-metafile $(ninja -C "$build" -t targets all | grep -o '^gui_[a-z_]*_test' | sort -u)

rm -rf "$reports"
mkdir -p "$reports"
common="halt_on_error=1:log_path=$reports/report"
export ASAN_OPTIONS="detect_leaks=0:$common"
export UBSAN_OPTIONS="print_stacktrace=1:$common"
# Calls into libc from uninstrumented libraries (Qt, libgomp) are not checked; why, in the
# suppressions file.
export TSAN_OPTIONS="second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$root/scripts/tsan-suppressions.txt:$common"

cd "$build"
status=0
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
ctest --output-on-failure --timeout 300 -j "$jobs" -L 'unit|gui' -E "$excluded" "$@" || status=1
# The guard's cases send the saver SIGSEGV to stand for a crash; the sanitizer would take
# each for a fault of its own. A real one still ends the saver, and its case fails.
export ASAN_OPTIONS="$ASAN_OPTIONS:handle_segv=0" TSAN_OPTIONS="$TSAN_OPTIONS:handle_segv=0"
ctest --output-on-failure --timeout 300 -j "$jobs" -L e2e -LE slow -R "$e2e" -E "$e2e_excluded" "$@" ||
    status=1

# A report file may also hold a warning that a limit worked as meant: the metafile helper's
# allocation refused under its memory bound. Only errors and races fail the lane.
for report in "$reports"/report*; do
    [ -e "$report" ] || continue
    if grep -q -E 'ERROR: |runtime error|WARNING: ThreadSanitizer' "$report"; then
        echo "--- lane ($sanitize): $report" >&2
        cat "$report" >&2
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "lane ($sanitize): clean"
exit "$status"
