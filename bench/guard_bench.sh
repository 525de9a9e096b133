#!/usr/bin/env bash
# What the guard of a protected run costs: protected and unprotected runs of the saver,
# interleaved on one Xvfb at 1920x1080, measured from outside by bench/guard_probe.cpp:
#   covered      ms from the start to the first window over the desktop (the guard's black
#                one in a protected run)
#   saver map    ms to the map of the saver's window
#   first frame  ms to the first pixel of the face
#   guard CPU    the guard's processor time, in per cent of one core, over CPU_SECONDS
#   guard RSS    the guard's resident and peak resident size
# and prints medians with [min-max].
#
#   bench/guard_bench.sh [ROUNDS]   (default 5; the build in $KESTSSS_BUILD_DIR or build/;
#                                    KESTSSS_BENCH_CPU_SECONDS, default 10)
#
# Exits 1 when a protected run misses a target: its first frame within 100 ms, the guard
# under 0.1 % of a core and under 5 MB resident.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/virtual-x.sh"
build=${KESTSSS_BUILD_DIR:-$root/build}
rounds=${1:-5}
cpu_seconds=${KESTSSS_BENCH_CPU_SECONDS:-10}
saver=$build/kestsss
probe=$build/guard_probe

for program in "$saver" "$build/kestsss-guard"; do
    if [ ! -x "$program" ]; then
        echo "guard_bench: no program at $program (scripts/build.sh builds it)" >&2
        exit 2
    fi
done
build_x11_tool "$root/bench/guard_probe.cpp" "$probe"

work=$(mktemp -d /tmp/kestsss-guard-bench-XXXXXX)
server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"

# The settings of one kind of run: black, "Mute", and for a protected one the password "abc".
write_settings() {
    local windir=$work/$1
    mkdir -p "$windir"
    {
        printf '[Screen Saver.Kest'"'"'s]\r\nSpeed=5\r\nMethod=Bounce\r\nMute=True\r\nColour=0\r\n'
        if [ "$1" = protected ]; then
            printf 'PWProtected=1\r\n[ScreenSaver]\r\nPassword=kiC\r\n'
        fi
    } >"$windir/control.ini"
}
write_settings protected
write_settings unprotected

start_virtual_x 1920x1080
: >"$work/figures"
for round in $(seq 1 "$rounds"); do
    kinds="protected unprotected"
    [ $((round % 2)) = 0 ] && kinds="unprotected protected"
    for kind in $kinds; do
        line=$(DISPLAY=$display KESTSSS_WINDIR=$work/$kind XDG_RUNTIME_DIR=$work/runtime SDL_AUDIODRIVER=dummy \
            "$probe" "$display" "$cpu_seconds" -- "$saver" /s) || {
            echo "guard_bench: the $kind run showed no face" >&2
            exit 2
        }
        echo "$kind $line" >>"$work/figures"
    done
    echo "guard_bench: round $round of $rounds done" >&2
done

# One figure of one kind of run, times a scale, as a median with its range.
figure() {
    awk -v kind="$1" -v key="$2" -v scale="$3" '$1 == kind {
        for (i = 2; i <= NF; ++i) { split($i, kv, "="); if (kv[1] == key && kv[2] >= 0) print kv[2] * scale }
    }' "$work/figures" | median_range "$4"
}

printf '\nguard cost at 1920x1080, %s rounds, CPU over %s s; median [min-max]\n' \
    "$rounds" "$cpu_seconds"
printf '%-12s %-20s %-20s %-20s %-24s %-20s %-20s\n' run "covered ms" "saver map ms" \
    "first frame ms" "guard CPU % of a core" "guard RSS MB" "guard peak MB"
for kind in protected unprotected; do
    if [ "$kind" = protected ]; then
        cpu=$(figure "$kind" program_cpu 100 %.4f)
        rss=$(figure "$kind" program_rss_kb 0.0009765625 %.2f)
        peak=$(figure "$kind" program_peak_kb 0.0009765625 %.2f)
    else
        cpu=- rss=- peak=-
    fi
    printf '%-12s %-20s %-20s %-20s %-24s %-20s %-20s\n' "$kind" \
        "$(figure "$kind" covered_ms 1 %.0f)" "$(figure "$kind" saver_map_ms 1 %.0f)" \
        "$(figure "$kind" first_frame_ms 1 %.0f)" "$cpu" "$rss" "$peak"
done

# The targets, on the worst protected round.
awk '$1 == "protected" {
        for (i = 2; i <= NF; ++i) { split($i, kv, "="); f[kv[1]] = kv[2] }
        if (f["first_frame_ms"] > 100 || f["program_cpu"] * 100 >= 0.1 || f["program_rss_kb"] >= 5120) bad = 1
    }
    END { exit bad }' "$work/figures" || {
    echo "guard_bench: a protected run missed a target (first frame 100 ms, guard 0.1 % CPU, 5 MB)" >&2
    exit 1
}
