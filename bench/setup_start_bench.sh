#!/usr/bin/env bash
# Times the start of the setup: from starting `kestsss /c` (with settings in place, so that no
# first-run message comes first) to its dialog being mapped on a virtual X server, and the
# program's peak resident memory.
#
#   bench/setup_start_bench.sh [RUNS]    (default 10; the build in $KESTSSS_BUILD_DIR or build/)
#
# Exits 1 when the median misses the target of 300 ms.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/virtual-x.sh"
build=${KESTSSS_BUILD_DIR:-$root/build}
runs=${1:-10}
program="$build/kestsss"
watcher="$build/setup_map_watch"
target_ms=300

if [ ! -x "$program" ]; then
    echo "setup_start_bench: no built program at $program (scripts/build.sh builds it)" >&2
    exit 2
fi
build_x11_tool "$root/bench/setup_map_watch.cpp" "$watcher"

work=$(mktemp -d /tmp/kestsss-bench-XXXXXX)
server_pid=""
trap 'if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
start_virtual_x 1024x768

mkdir -p "$work/windows" "$work/runtime"
chmod 700 "$work/runtime"
printf '[Screen Saver.Kest'"'"'s]\r\nSpeed=5\r\nMethod=Bounce\r\n' >"$work/windows/control.ini"

result=$(DISPLAY=$display KESTSSS_WINDIR=$work/windows XDG_RUNTIME_DIR=$work/runtime \
    SDL_AUDIODRIVER=dummy "$watcher" "$display" "$program" "$runs")
echo "$result"
summary=$(tail -n1 <<<"$result")
median=$(sed -n 's/.*median_ms=\([^ ]*\).*/\1/p' <<<"$summary")
printf '\nkestsss /c: dialog mapped after %s ms (median of %s), target < %s ms\n' \
    "$median" "$runs" "$target_ms"
if awk -v m="$median" -v t="$target_ms" 'BEGIN { exit !(m < t) }'; then
    echo "met"
else
    echo "missed"
    exit 1
fi
