#!/usr/bin/env bash
# Runs the built saver under Xvfb at 1920x1080 for a while with a black and with a pattern
# background, moving horizontally one pixel a step, and reports from outside the program:
# movement steps per second (the face's travel in screenshots), and the CPU seconds per
# second of the saver and of the X server.
#
#   bench/run_saver_bench.sh [SECONDS]    (default 10; the build in $KESTSSS_BUILD_DIR or build/;
#                                          SDL audio driver in $KESTSSS_BENCH_AUDIODRIVER)
#
# Exits 1 when the black run misses its targets: at least 98 steps/s, below 0.02 CPU s/s.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/virtual-x.sh"
build=${KESTSSS_BUILD_DIR:-$root/build}
seconds=${1:-10}
saver="$build/kestsss"
tracker="$build/saver_face_track"
min_steps=98
max_cpu=0.02
# The audio output stays open for the whole run, as with a sound device; "dummy" plays to
# nowhere.
audio_driver=${KESTSSS_BENCH_AUDIODRIVER:-dummy}

if [ ! -x "$saver" ]; then
    echo "run_saver_bench: no built program at $saver (scripts/build.sh builds it)" >&2
    exit 2
fi
build_x11_tool "$root/bench/saver_face_track.cpp" "$tracker"

work=$(mktemp -d /tmp/kestsss-bench-XXXXXX)
server_pid=""
saver_pid=""
stop_all() {
    [ -n "$saver_pid" ] && kill "$saver_pid" 2>/dev/null && wait "$saver_pid" 2>/dev/null
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    saver_pid=""
    server_pid=""
    return 0
}
trap 'stop_all; rm -rf "$work"' EXIT

# A 32x32 two-colour pattern, none of it in the face's colours.
/usr/bin/convert -size 32x32 pattern:checkerboard -type TrueColor "BMP3:$work/pattern.bmp"


# One run: prints the tracker's figures for the background whose settings follow.
measure() {
    local windir="$work/windows"
    rm -rf "$windir"
    mkdir -p "$windir" "$work/runtime"
    chmod 700 "$work/runtime"
    {
        printf '[Screen Saver.Kest'"'"'s]\r\n'
        printf 'Speed=1\r\nMethod=Horizontal\r\nMute=True\r\n'
        printf '%s\r\n' "$@"
    } >"$windir/control.ini"
    # The face starts at a random height and may stand below the screen: try again then.
    for _ in 1 2 3 4 5; do
        start_virtual_x 1920x1080
        DISPLAY=$display KESTSSS_WINDIR=$windir XDG_RUNTIME_DIR=$work/runtime \
            SDL_AUDIODRIVER=$audio_driver "$saver" /s >"$work/saver.log" 2>&1 &
        saver_pid=$!
        if "$tracker" "$display" "$seconds" "$saver_pid" "$server_pid"; then
            stop_all
            return 0
        fi
        stop_all
    done
    echo "run_saver_bench: the face never showed" >&2
    return 1
}

figure() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$2"; }

black=$(measure "Colour=0")
pattern=$(measure "Colour=Pattern" "Pattern File=$work/pattern.bmp")

printf '\nkestsss /s at 1920x1080, "Method" "Horizontal", "Speed" "1", %s s a run\n\n' "$seconds"
printf '%-22s %10s %14s %14s %10s\n' background steps/s "saver CPU s/s" "Xvfb CPU s/s" tracked_s
row() {
    printf '%-22s %10s %14s %14s %10s\n' "$1" "$(figure steps_per_second "$2")" \
        "$(figure saver_cpu "$2")" "$(figure xserver_cpu "$2")" "$(figure seconds "$2")"
}
row black "$black"
row "pattern (32x32 BMP)" "$pattern"
printf '\ntargets for black: >= %s steps/s, < %s saver CPU s/s\n' "$min_steps" "$max_cpu"
if awk -v s="$(figure steps_per_second "$black")" -v c="$(figure saver_cpu "$black")" \
    -v ms="$min_steps" -v mc="$max_cpu" 'BEGIN { exit !(s >= ms && c < mc) }'; then
    echo "met"
else
    echo "missed"
    exit 1
fi
