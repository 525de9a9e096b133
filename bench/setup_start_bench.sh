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
build=${KESTSSS_BUILD_DIR:-$root/build}
runs=${1:-10}
program="$build/kestsss"
watcher="$build/setup_map_watch"
target_ms=300

if [ ! -x "$program" ]; then
    echo "setup_start_bench: no built program at $program (scripts/build.sh builds it)" >&2
    exit 2
fi
if [ ! -x "$watcher" ] || [ "$root/bench/setup_map_watch.cpp" -nt "$watcher" ]; then
    # shellcheck disable=SC2046
    g++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion \
        "$root/bench/setup_map_watch.cpp" $(pkg-config --cflags --libs x11) -o "$watcher"
fi

work=$(mktemp -d /tmp/kestsss-bench-XXXXXX)
server_pid=""
trap 'if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 200); do
    grep -q . "$work/display" 2>/dev/null && break
    sleep 0.05
done
display=":$(head -n1 "$work/display")"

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
