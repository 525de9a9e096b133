#!/usr/bin/env bash
# The processor time that background music costs a saver run: the built program runs under
# Xvfb with SDL's disk audio driver, once with a MIDI file as its music and once without,
# and each run's processor time over the same stretch is read from /proc.
#
#   bench/music_cpu_bench.sh [build directory]
#       (default: build; KESTSSS_BENCH_SECONDS=20 a run, KESTSSS_BENCH_ROUNDS=5)
#
# A round is a run of each kind, one after the other, in the other order at the next round;
# its ratio is that of its two runs. On a shared machine the cost of a wake-up drifts by
# half from one minute to the next, so the ratio printed is the median of the rounds'. A
# run's time is the sum of its threads' (the scheduler's nanoseconds: the 10 ms clock ticks
# of /proc/PID/stat count a run this light to a few per cent).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-${KESTSSS_BUILD_DIR:-$root/build}}
program=$build/kestsss
seconds=${KESTSSS_BENCH_SECONDS:-20}
rounds=${KESTSSS_BENCH_ROUNDS:-5}
startup_seconds=2
[[ -x $program ]] || { echo "no program at $program: build first" >&2; exit 1; }

work=$(mktemp -d)
source "$root/scripts/virtual-x.sh"
source "$root/bench/bench_tune.sh"
server_pid=
saver=
cleanup() {
    local pid
    for pid in $saver $server_pid; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
start_virtual_x 1024x768

write_bench_tune "$work/tune.mid"
mkdir -p "$work/runtime" && chmod 700 "$work/runtime"

# Each thread of process $1 with the nanoseconds it has run: "thread nanoseconds" lines.
thread_times() {
    local task
    for task in /proc/"$1"/task/*; do
        echo "${task##*/} $(cut -d' ' -f1 "$task/schedstat" 2>/dev/null || echo 0)"
    done
}

# The processor seconds a second between two thread_times files: a thread started since
# counts from nothing.
cpu_per_second() {
    awk -v s="$seconds" 'NR == FNR { before[$1] = $2; next }
        { total += $2 - ($1 in before ? before[$1] : 0) }
        END { printf "%.4f\n", total / 1e9 / s }' "$1" "$2"
}

# The processor seconds process $1 has used since it started, its ended threads' too.
start_seconds() {
    awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f\n", ($14 + $15) / hz }' "/proc/$1/stat"
}

# The loudest sample of a run's audio, 0 to 1: a figure for music that was never heard
# would measure nothing. The peak does not depend on the rate sox is told.
peak() {
    # A run that plays nothing never opens the audio output, and its driver writes no file.
    [[ -s $work/audio-$1.raw ]] || { echo "nothing written"; return; }
    sox -t raw -r 44100 -e signed-integer -b 16 -c 2 "$work/audio-$1.raw" -n stat 2>&1 |
        awk '/^Maximum amplitude/ {print $3}'
}

# Runs the saver with the music kind given and adds its processor seconds a second,
# counted after the start, to $work/cpu-KIND; its start's to $work/start-KIND, its peak to
# $work/peaks-KIND.
measure_run() {
    local kind=$1 windows=$work/windows-$1
    mkdir -p "$windows"
    printf '[Screen Saver.Kest'"'"'s]\r\nSpeed=5\r\nMute=True\r\nBackground Music=%s\r\nBackground Music File=%s\r\n' \
        "$kind" "$work/tune.mid" >"$windows/control.ini"
    rm -f "$work/audio-$kind.raw"
    DISPLAY=$display KESTSSS_WINDIR=$windows XDG_CONFIG_HOME=$windows XDG_RUNTIME_DIR=$work/runtime \
        SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/audio-$kind.raw \
        "$program" /s >/dev/null 2>&1 &
    saver=$!
    sleep "$startup_seconds"
    thread_times "$saver" >"$work/before"
    start_seconds "$saver" >>"$work/start-$kind"
    sleep "$seconds"
    thread_times "$saver" >"$work/after"
    kill -TERM "$saver"
    wait "$saver" || true
    saver=
    cpu_per_second "$work/before" "$work/after" >>"$work/cpu-$kind"
    peak "$kind" >>"$work/peaks-$kind"
}

for round in $(seq "$rounds"); do
    if ((round % 2)); then order=(MIDI None); else order=(None MIDI); fi
    for kind in "${order[@]}"; do measure_run "$kind"; done
    midi=$(tail -n1 "$work/cpu-MIDI") none=$(tail -n1 "$work/cpu-None")
    awk -v a="$midi" -v b="$none" 'BEGIN { if (b > 0) print a / b }' >>"$work/ratios"
    echo "round $round (${order[*]}): MIDI music $midi, no music $none CPU s/s"
done

echo "peak of the audio: MIDI music $(sort -g "$work/peaks-MIDI" | head -n1)" \
    "(the quietest run), no music $(sort -u "$work/peaks-None" | head -n1)"
echo "CPU seconds per second over ${seconds} s, median [range] of ${rounds} runs:" \
    "MIDI music $(median_range %.4f <"$work/cpu-MIDI"), no music $(median_range %.4f <"$work/cpu-None")"
echo "ratio (MIDI / none), median [range] of the rounds': $(median_range %.2f <"$work/ratios")"
echo "CPU seconds of the first ${startup_seconds} s (the start, left out above): MIDI music" \
    "$(median_range %.2f <"$work/start-MIDI"), no music $(median_range %.2f <"$work/start-None")"
