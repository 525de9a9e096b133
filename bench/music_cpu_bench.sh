#!/usr/bin/env bash
# The processor time that background music costs a saver run: the built program runs under
# Xvfb with SDL's disk audio driver, once with a MIDI file as its music and once without,
# and each run's user and system time over the same stretch is read from /proc.
#
#   bench/music_cpu_bench.sh [build directory]   (default: build; KESTSSS_BENCH_SECONDS=10)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-${KESTSSS_BUILD_DIR:-$root/build}}
program=$build/kestsss
seconds=${KESTSSS_BENCH_SECONDS:-10}
startup_seconds=2
[[ -x $program ]] || { echo "no program at $program: build first" >&2; exit 1; }

work=$(mktemp -d)
xvfb=
saver=
cleanup() {
    [[ -n $saver ]] && kill "$saver" 2>/dev/null || true
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
display=:$(cat "$work/display")

# A tune of four quarter-second piano notes, as a Standard MIDI File; the saver plays it
# again each time it ends.
printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk\x00\x00\x00\x2b\x00\xc0\x00%b\x00\xff\x2f\x00' \
    "$(for key in 3c 40 43 48; do printf '\\x00\\x90\\x%s\\x64\\x81\\x70\\x80\\x%s\\x00' $key $key; done)" \
    >"$work/tune.mid"

# Runs the saver with the music kind given and prints its processor seconds per second,
# counted after the start.
cpu_per_second() {
    local kind=$1 windows=$work/windows-$1
    mkdir -p "$windows" "$work/runtime" && chmod 700 "$work/runtime"
    printf '[Screen Saver.Kest'"'"'s]\r\nSpeed=5\r\nMute=True\r\nBackground Music=%s\r\nBackground Music File=%s\r\n' \
        "$kind" "$work/tune.mid" >"$windows/control.ini"
    DISPLAY=$display KESTSSS_WINDIR=$windows XDG_CONFIG_HOME=$windows XDG_RUNTIME_DIR=$work/runtime \
        SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/audio-$kind.raw \
        "$program" /s >/dev/null 2>&1 &
    saver=$!
    sleep "$startup_seconds"
    local ticks=$(getconf CLK_TCK) before after
    before=$(awk '{print $14 + $15}' "/proc/$saver/stat")
    sleep "$seconds"
    after=$(awk '{print $14 + $15}' "/proc/$saver/stat")
    kill -TERM "$saver"
    wait "$saver" || true
    saver=
    awk -v t="$((after - before))" -v hz="$ticks" -v s="$seconds" 'BEGIN {printf "%.4f", t / hz / s}'
}

# The loudest sample of a run's audio, 0 to 1: a figure for music that was never heard
# would measure nothing.
peak() {
    # A run that plays nothing never opens the audio output, and its driver writes no file.
    [[ -s $work/audio-$1.raw ]] || { echo "nothing written"; return; }
    sox -t raw -r 44100 -e signed-integer -b 16 -c 2 "$work/audio-$1.raw" -n stat 2>&1 |
        awk '/^Maximum amplitude/ {print $3}'
}

with_music=$(cpu_per_second MIDI)
without_music=$(cpu_per_second None)
echo "peak of the audio: MIDI music $(peak MIDI), no music $(peak None)"
echo "CPU seconds per second over ${seconds} s: MIDI music ${with_music}, no music ${without_music}"
awk -v a="$with_music" -v b="$without_music" \
    'BEGIN {if (b > 0) printf "ratio (MIDI / none): %.2f\n", a / b; else print "ratio: no time without music"}'
