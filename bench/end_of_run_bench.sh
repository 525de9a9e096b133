#!/usr/bin/env bash
# How long the desktop waits for a saver run to end: from a key typed (xdotool) to the
# program's exit, for a run without music and for a muted run with MIDI music, whose audio
# output is open with its long chunks.
#
#   bench/end_of_run_bench.sh [RUNS]    (default 10 of each kind; the build in
#                                        $KESTSSS_BUILD_DIR or build/)
#
# A run that plays edge sounds is left out: a key typed during an edge sound is taken when
# the sound has played, as the desktop's synchronous sounds were.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/virtual-x.sh"
source "$root/bench/bench_tune.sh"
program=${KESTSSS_BUILD_DIR:-$root/build}/kestsss
runs=${1:-10}
[[ -x $program ]] || { echo "end_of_run_bench: no built program at $program" >&2; exit 2; }

work=$(mktemp -d)
saver=
cleanup() {
    [[ -n $saver ]] && kill "$saver" 2>/dev/null
    [[ -n ${server_pid:-} ]] && kill "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
start_virtual_x 1024x768
mkdir -p "$work/runtime" && chmod 700 "$work/runtime"

write_bench_tune "$work/tune.mid"

# Milliseconds from a key to the exit of one run with music kind $1.
end_of_one_run() {
    local windows=$work/windows-$1 started ended
    mkdir -p "$windows"
    printf '[Screen Saver.Kest'"'"'s]\r\nMute=True\r\nBackground Music=%s\r\nBackground Music File=%s\r\n' \
        "$1" "$work/tune.mid" >"$windows/control.ini"
    DISPLAY=$display KESTSSS_WINDIR=$windows XDG_CONFIG_HOME=$windows \
        XDG_RUNTIME_DIR=$work/runtime SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/audio.raw \
        "$program" /s >/dev/null 2>&1 &
    saver=$!
    # Somewhere within a chunk of the audio output, not always at the same point.
    sleep "2.$((RANDOM % 10))"
    started=$(date +%s%N)
    DISPLAY=$display xdotool key a
    wait "$saver" || true
    ended=$(date +%s%N)
    saver=
    echo $(((ended - started) / 1000000))
}

for kind in None MIDI; do
    for _ in $(seq "$runs"); do end_of_one_run "$kind"; done >"$work/ends-$kind"
    echo "key to exit, music $kind: $(median_range %.0f <"$work/ends-$kind") ms," \
        "median [range] of $runs runs"
done
