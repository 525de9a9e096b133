#!/usr/bin/env bash
# The saver side by side with the classic X saver xlock (one bouncing ball, a step every
# 10 ms) and with the least a Qt 6 full-screen program does (bench/qt_floor_window.cpp), on
# the same Xvfb, interleaved: every round starts each of them once, in a turning order. A
# fourth, bench/tick_floor.cpp, is the least a correct saver tick can cost here (one thread
# in one epoll over a timerfd, an inotify watch on control.ini's directory and the X
# connection; one copy of a face-sized picture and one flush a tick; plain xcb): the floor of
# the saver's own movement, below which no design of it can go.
# For each run bench/side_by_side_probe.cpp measures, from outside the program:
#   first frame  ms from just before the start to the map of the first window ("map") and to
#                the first change of the screen's top-left 16x16 pixels ("frame"), polled
#                every 0.5 ms
#   CPU          processor seconds per second of the program and of the X server, over
#                KESTSSS_BENCH_CPU_SECONDS (default 5) while nothing else talks to the server
#   frames/s     changes of a small box around the moving thing, read every 2 ms (1920x1080
#                only: these reads cost the server, so they come after the CPU figures)
#   peak         the program's VmHWM at the end of the run
#   wake-ups     how often a second each thread of the program and of the X server woke,
#                over the CPU figures' seconds (a tick every 10 ms is 100 a second)
# and the script prints medians with [min-max] over the rounds, and the ratios of each round
# (saver over the other program of the same round) as a median with their range.
#
# CPU figures of a busy machine are noisy: pin the whole bench to cores of its own
# (taskset -c 13,14 bench/side_by_side_bench.sh) and give it long windows
# (KESTSSS_BENCH_CPU_SECONDS=60, which also takes in the bursts xlock makes about every 30 s).
#
#   bench/side_by_side_bench.sh [ROUNDS]   (default 5; the build in $KESTSSS_BUILD_DIR or
#                                           build/; xlock in $KESTSSS_BENCH_XLOCK or
#                                           ../shared/peers/xlock beside the checkout;
#                                           KESTSSS_BENCH_SIZES="1920x1080 3840x2160";
#                                           KESTSSS_BENCH_BASELINE=another kestsss)
#
# The saver runs "/s" with a black background, "Speed" 5, "Method" "Bounce" and "Mute"
# "True": an edge sound holds the movement for its length, which would count as lost frames.
# Needs libxinerama1, libcrypt1 and libbsd0 for xlock.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/virtual-x.sh"
build=${KESTSSS_BUILD_DIR:-$root/build}
rounds=${1:-5}
cpu_seconds=${KESTSSS_BENCH_CPU_SECONDS:-5}
frame_seconds=${KESTSSS_BENCH_FRAME_SECONDS:-3}
sizes=${KESTSSS_BENCH_SIZES:-1920x1080 3840x2160}
xlock=${KESTSSS_BENCH_XLOCK:-$root/../shared/peers/xlock}
saver=${KESTSSS_BENCH_SAVER:-$build/kestsss}
# Another build of the saver to run in the same rounds, shown as "before": a change's figures
# beside the ones it replaces, measured on the same server in one run.
baseline=${KESTSSS_BENCH_BASELINE:-}
floor=$build/qt_floor_window
tick_floor=$build/tick_floor
probe=$build/side_by_side_probe

for program in "$saver" "$floor" "$tick_floor" "$xlock" ${baseline:+"$baseline"}; do
    if [ ! -x "$program" ]; then
        echo "side_by_side_bench: no program at $program" >&2
        exit 2
    fi
done
build_x11_tool "$root/bench/side_by_side_probe.cpp" "$probe"

work=$(mktemp -d /tmp/kestsss-side-XXXXXX)
server_pid=""
stop_server() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    server_pid=""
}
trap 'stop_server; rm -rf "$work"' EXIT

windir=$work/windows
mkdir -p "$windir" "$work/runtime"
chmod 700 "$work/runtime"
printf '[Screen Saver.Kest'"'"'s]\r\nSpeed=5\r\nMethod=Bounce\r\nMute=True\r\nColour=0\r\n' \
    >"$windir/control.ini"


run_one() {
    local name=$1 frames=$2
    shift 2
    local line
    if ! line=$(DISPLAY=$display "$probe" "$display" "$server_pid" "$cpu_seconds" "$frames" \
        -- "$@" 2>>"$work/probe.log"); then
        echo "side_by_side_bench: $name did not show; see below" >&2
        tail -n 5 "$work/probe.log" >&2
        return 1
    fi
    echo "$size $name $round $line" >>"$work/figures"
}

saver_as() {
    KESTSSS_WINDIR=$windir XDG_RUNTIME_DIR=$work/runtime SDL_AUDIODRIVER=dummy \
        run_one "$1" "$2" "$3" /s
}
run_saver() { saver_as kestsss "$1" "$saver"; }
run_before() { saver_as before "$1" "$baseline"; }
run_floor() { run_one qt-floor "$1" "$floor"; }
run_tick_floor() { run_one tick-floor "$1" "$tick_floor" "$windir/control.ini"; }
run_xlock() { run_one xlock "$1" "$xlock" -nolock -mode bounce -count 1 -delay 10000; }

: >"$work/figures"
for size in $sizes; do
    frames=$frame_seconds
    [ "$size" = 1920x1080 ] || frames=0
    # A white root (-wr), so that the first black drawing of a program shows as a change.
    start_virtual_x "$size" -wr
    for round in $(seq 1 "$rounds"); do
        # Each round starts one later in the list, so that none always comes first.
        read -r -a programs <<<"saver floor tick_floor xlock${baseline:+ before}"
        count=${#programs[@]}
        for turn in $(seq 0 $((count - 1))); do
            program=${programs[$(((round + turn) % count))]}
            "run_$program" "$frames"
        done
        echo "side_by_side_bench: $size round $round of $rounds done" >&2
    done
    stop_server
done

# Median and range of one figure for one program and size, from the collected lines.
summary() {
    awk -v size="$1" -v name="$2" -v key="$3" -v scale="$4" -v format="$5" '
        $1 == size && $2 == name {
            for (i = 4; i <= NF; ++i) { split($i, kv, "="); if (kv[1] == key && kv[2] >= 0) v[n++] = kv[2] * scale }
        }
        END {
            if (n == 0) { printf "%s", "-"; exit }
            for (i = 1; i < n; ++i) for (j = i; j > 0 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
            m = n % 2 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2
            printf format " [" format "-" format "]", m, v[0], v[n - 1]
        }' "$work/figures"
}

# The ratio one / other of each round, of one figure (or of the sum of two), as a median
# with its range.
ratio_of() {
    awk -v size="$1" -v one="$2" -v other="$3" -v keys="$4" '
        function figure(line,    i, kv, total, k, parts) {
            total = 0
            k = split(keys, parts, "+")
            for (i = 4; i <= NF; ++i) {
                split($i, kv, "=")
                for (j = 1; j <= k; ++j) if (kv[1] == parts[j]) total += kv[2]
            }
            return total
        }
        $1 == size && $2 == one { saver[$3] = figure($0) }
        $1 == size && $2 == other { them[$3] = figure($0) }
        END {
            for (r in saver) if ((r in them) && them[r] > 0) v[n++] = saver[r] / them[r]
            if (n == 0) { printf "-"; exit }
            for (i = 1; i < n; ++i) for (j = i; j > 0 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
            m = n % 2 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2
            printf "%.2f [%.2f-%.2f]", m, v[0], v[n - 1]
        }' "$work/figures"
}
ratio() { ratio_of "$1" kestsss "$2" "$3"; }

# The median of each thread's wake-ups a second over the rounds, from a field of
# "name:rate,..." lists, as "name rate" pairs in the order of the first round.
threads_of() {
    awk -v size="$1" -v name="$2" -v key="$3" '
        $1 == size && $2 == name {
            for (i = 4; i <= NF; ++i) {
                split($i, kv, "=")
                if (kv[1] != key || kv[2] == "-") continue
                k = split(kv[2], parts, ",")
                for (j = 1; j <= k; ++j) {
                    split(parts[j], nr, ":")
                    if (!(nr[1] in count)) order[n++] = nr[1]
                    v[nr[1], count[nr[1]]++] = nr[2]
                }
            }
        }
        END {
            if (n == 0) { printf "-"; exit }
            for (t = 0; t < n; ++t) {
                name = order[t]; c = count[name]
                for (i = 0; i < c; ++i) w[i] = v[name, i]
                for (i = 1; i < c; ++i) for (j = i; j > 0 && w[j - 1] > w[j]; --j) { x = w[j]; w[j] = w[j - 1]; w[j - 1] = x }
                m = c % 2 ? w[(c - 1) / 2] : (w[c / 2 - 1] + w[c / 2]) / 2
                printf "%s%s %.1f", (t ? ", " : ""), name, m
            }
        }' "$work/figures"
}

printf '\nside by side, %s rounds, CPU over %s s; median [min-max]\n' "$rounds" "$cpu_seconds"
for size in $sizes; do
    printf '\n%s\n' "$size"
    printf '%-10s %-22s %-22s %-22s %-22s %-20s %-16s\n' program "client CPU ms/s" \
        "X server CPU ms/s" "first frame ms" "window map ms" "frames/s" "peak MB"
    for name in kestsss ${baseline:+before} xlock qt-floor tick-floor; do
        printf '%-10s %-22s %-22s %-22s %-22s %-20s %-16s\n' "$name" \
            "$(summary "$size" "$name" client_cpu 1000 %.2f)" \
            "$(summary "$size" "$name" xserver_cpu 1000 %.2f)" \
            "$(summary "$size" "$name" first_frame_ms 1 %.0f)" \
            "$(summary "$size" "$name" map_ms 1 %.0f)" \
            "$(summary "$size" "$name" frames_per_s 1 %.1f)" \
            "$(summary "$size" "$name" peak_kb 0.0009765625 %.1f)"
    done
    printf 'kestsss / xlock:    client+X CPU %s, client CPU %s, peak %s\n' \
        "$(ratio "$size" xlock client_cpu+xserver_cpu)" "$(ratio "$size" xlock client_cpu)" \
        "$(ratio "$size" xlock peak_kb)"
    printf 'kestsss / qt-floor: client+X CPU %s, first frame %s, peak %s\n' \
        "$(ratio "$size" qt-floor client_cpu+xserver_cpu)" \
        "$(ratio "$size" qt-floor first_frame_ms)" "$(ratio "$size" qt-floor peak_kb)"
    printf 'kestsss / tick-floor: client+X CPU %s, client CPU %s\n' \
        "$(ratio "$size" tick-floor client_cpu+xserver_cpu)" \
        "$(ratio "$size" tick-floor client_cpu)"
    printf 'tick-floor / xlock: client+X CPU %s, client CPU %s\n' \
        "$(ratio_of "$size" tick-floor xlock client_cpu+xserver_cpu)" \
        "$(ratio_of "$size" tick-floor xlock client_cpu)"
    if [ -n "$baseline" ]; then
        printf 'kestsss / before:   client+X CPU %s, first frame %s, peak %s\n' \
            "$(ratio "$size" before client_cpu+xserver_cpu)" \
            "$(ratio "$size" before first_frame_ms)" "$(ratio "$size" before peak_kb)"
    fi
    printf 'wake-ups a second (a tick every 10 ms is 100), median [min-max]; by thread, medians\n'
    for name in kestsss ${baseline:+before} xlock qt-floor tick-floor; do
        printf '%-10s client %-20s X server %-20s\n' "$name" \
            "$(summary "$size" "$name" client_wakeups 1 %.1f)" \
            "$(summary "$size" "$name" xserver_wakeups 1 %.1f)"
        printf '%-10s   client threads: %s\n' "" "$(threads_of "$size" "$name" client_threads)"
        printf '%-10s   X threads:      %s\n' "" "$(threads_of "$size" "$name" xserver_threads)"
    done
done
if [ -n "${KESTSSS_BENCH_KEEP:-}" ]; then
    cp "$work/figures" "$KESTSSS_BENCH_KEEP"
fi
