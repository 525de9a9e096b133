#!/usr/bin/env bash
# The peak memory of a saver run given the worst input of each kind: hostile pictures (as
# picture, second picture and pattern), 2 GB sound, music and settings files, a FIFO as CD
# device. Each run lasts SECONDS under its own Xvfb and ends by SIGTERM (by SIGKILL 5 s
# later if it does not answer); the figures are the largest resident size of the program and
# of its metafile helper, and the time the end took.
#
#   bench/hostile_input_bench.sh [SECONDS]    (default 4; the build in $KESTSSS_BUILD_DIR or build/)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/virtual-x.sh"
build=${KESTSSS_BUILD_DIR:-$root/build}
seconds=${1:-4}
saver="$build/kestsss"

if [ ! -x "$saver" ]; then
    echo "hostile_input_bench: no built program at $saver (scripts/build.sh builds it)" >&2
    exit 2
fi

work=$(mktemp -d /tmp/kestsss-hostile-XXXXXX)
server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/files" "$work/runtime"
chmod 700 "$work/runtime"
g++ -std=c++20 -O2 -Wall -Wextra -I"$root/tests" "$root/bench/hostile_files.cpp" -o "$work/make"
"$work/make" "$work/files"
f=$work/files


# One run with the settings that follow; a "huge-ini" first argument makes control.ini 2 GB.
measure() {
    local name=$1 windir="$work/windows"
    shift
    rm -rf "$windir"
    mkdir -p "$windir"
    {
        printf '[Screen Saver.Kest'"'"'s]\r\n'
        for setting in "$@"; do
            [ "$setting" = huge-ini ] || printf '%s\r\n' "$setting"
        done
    } >"$windir/control.ini"
    [ "${1:-}" = huge-ini ] && truncate -s 2G "$windir/control.ini"
    start_virtual_x 1024x768
    DISPLAY=$display KESTSSS_WINDIR=$windir XDG_RUNTIME_DIR=$work/runtime \
        KESTSSS_CD_DEVICE=$f/cd-fifo SDL_AUDIODRIVER=dummy \
        /usr/bin/time -f '%M' -o "$work/peak" "$saver" /s >"$work/saver.log" 2>&1 &
    local time_pid=$!
    sleep "$seconds"
    local saver_pid
    saver_pid=$(pgrep -P "$time_pid" -x kestsss || true)
    local started ended
    started=$(date +%s%N)
    [ -n "$saver_pid" ] && kill -TERM "$saver_pid"
    # A program that does not answer within 5 s is killed, as an idle locker would.
    local answered=yes
    for _ in $(seq 1 100); do
        kill -0 "$time_pid" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$time_pid" 2>/dev/null; then
        answered="no (killed)"
        [ -n "$saver_pid" ] && kill -KILL "$saver_pid" 2>/dev/null
    fi
    wait "$time_pid" || true
    ended=$(date +%s%N)
    kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
    server_pid=""
    local peak
    peak=$(grep -E '^[0-9]+$' "$work/peak" | tail -n1 || echo 0)
    printf '%-38s %10s %10s  %s\n' "$name" "$((peak / 1024))" \
        "$(((ended - started) / 1000000))" "$answered"
}

printf '\nkestsss /s at 1024x768, %s s a run, then SIGTERM\n\n' "$seconds"
printf '%-38s %10s %10s  %s\n' input "peak MB" "end ms" "SIGTERM answered"
measure "nothing (the built-in faces)"
measure "WMF, bitmap header of 16 bytes" "Picture=$f/short-bitmap-header.wmf" "Picture2=$f/short-bitmap-header.wmf"
measure "WMF, 65535 x 65535 RLE bitmap" "Picture=$f/huge-bitmap.wmf" "Picture2=$f/huge-bitmap.wmf"
measure "WMF, 2^31-word largest record" "Picture=$f/huge-record.wmf" "Picture2=$f/huge-record.wmf"
measure "WMF, 52 bytes, huge frame, x3" "Picture=$f/huge-frame.wmf" "Picture2=$f/huge-frame.wmf" "Colour=Pattern" "Pattern File=$f/huge-frame.wmf"
measure "BMP, 5790 x 5790 RLE, all three uses" "Picture=$f/rle-5790.bmp" "Picture2=$f/rle-5790.bmp" "Colour=Pattern" "Pattern File=$f/rle-5790.bmp"
measure "BMP, 1048576 x 32 RLE" "Picture=$f/rle-1048576x32.bmp" "Colour=Pattern" "Pattern File=$f/rle-1048576x32.bmp"
measure "BMP, 4096 x 4096 (largest taken), x3" "Picture=$f/rle-4096.bmp" "Picture2=$f/rle-4096.bmp" "Colour=Pattern" "Pattern File=$f/rle-4096.bmp"
measure "edge sound, 2 GB wave" "Speed=50" "Method=Bounce" "Sound=$f/huge.wav"
measure "music, 2 GB wave" "Background Music=Other" "Background Music File=$f/huge.wav"
measure "music, 2 GB MIDI" "Background Music=MIDI" "Background Music File=$f/huge.mid"
measure "CD device a FIFO" "Background Music=CD Audio"
measure "control.ini of 2 GB (sparse)" huge-ini
