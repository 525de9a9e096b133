#!/usr/bin/env bash
# Times help from the request to the help viewer's window being mapped, under Xvfb with the
# real Qt Assistant: the help driver (tests/e2e/help_driver.cpp) is asked for the contents,
# and the clock runs until a viewable window titled "Kest's Screen Saver Help" is on the
# screen. Each run is a fresh user: the first request also fills the viewer's cache (a copy
# of the help file and its search index); then help is closed and asked for again.
#
#   bench/help_viewer_bench.sh [RUNS]    (default 5; the build in $KESTSSS_BUILD_DIR or build/)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/virtual-x.sh"
build=${KESTSSS_BUILD_DIR:-$root/build}
runs=${1:-5}
driver="$build/help_driver"
title="Kest's Screen Saver Help"

if [ ! -x "$driver" ]; then
    echo "help_viewer_bench: no help driver at $driver (scripts/build.sh builds it)" >&2
    exit 2
fi

work=$(mktemp -d /tmp/kestsss-help-bench-XXXXXX)
server_pid=""
driver_pid=""
stop_driver() {
    if [ -n "$driver_pid" ]; then
        echo quit >&3 2>/dev/null || true
        exec 3>&-
        wait "$driver_pid" 2>/dev/null || true
    fi
    driver_pid=""
}
stop_all() {
    stop_driver
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    server_pid=""
    return 0
}
trap 'stop_all; rm -rf "$work"' EXIT

start_virtual_x 1024x768
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
viewer_mapped() {
    DISPLAY=$display xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1
}
done_count() { grep -c '^done ' "$work/driver.out" 2>/dev/null || true; }

# Sends `command` and prints the milliseconds until the viewer's window is mapped.
time_request() {
    local before
    before=$(done_count)
    local start
    start=$(now_ms)
    echo "$1" >&3
    for _ in $(seq 1 6000); do
        viewer_mapped && break
    done
    echo $(($(now_ms) - start))
    while [ "$(done_count)" -le "$before" ]; do sleep 0.01; done
}

close_help() {
    local before
    before=$(done_count)
    echo close >&3
    while [ "$(done_count)" -le "$before" ]; do sleep 0.01; done
    while viewer_mapped; do sleep 0.01; done
}

first=()
again=()
for run in $(seq 1 "$runs"); do
    home="$work/home-$run"
    mkdir -p "$home"
    rm -f "$work/commands" && mkfifo "$work/commands"
    DISPLAY=$display HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
        XDG_RUNTIME_DIR=$work/runtime "$driver" <"$work/commands" >"$work/driver.out" \
        2>"$work/driver.err" &
    driver_pid=$!
    exec 3>"$work/commands"
    while ! grep -q '^ready' "$work/driver.out" 2>/dev/null; do sleep 0.01; done
    first+=("$(time_request contents)")
    close_help
    again+=("$(time_request contents)")
    stop_driver
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '\nhelp contents to the viewer window mapped (Qt Assistant, 1024x768 Xvfb), %s runs\n\n' \
    "$runs"
printf '%-34s %8s   %s\n' request "median ms" "all runs (ms)"
printf '%-34s %8s   %s\n' "first (fresh user: cache made)" "$(median "${first[@]}")" "${first[*]}"
printf '%-34s %8s   %s\n' "after closing (cache kept)" "$(median "${again[@]}")" "${again[*]}"
