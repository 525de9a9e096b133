#!/usr/bin/env bash
# Hand-overs of a protected run: the guard's saver is ended again and again, by xkill of its
# window, SIGKILL and SIGSEGV in turn, and the guard starts a new one. Under openbox on Xvfb
# at 1024x768, with stress-ng --cpu on every processor, with a window behind the run that
# logs every key it gets (tests/e2e's input_recorder, the window openbox focuses when the
# saver's windows go) and bench/handover_probe.cpp typing a key every KEY_MS throughout and
# trying for the keyboard grab every millisecond. It prints per kind of end and in total:
#   leaked keys   keys the logging window got, from one end to the next (with the hand-overs
#                 in which it got any)
#   longest free  the longest time the keyboard could be grabbed by another client
#   restart       ms from the end to the new saver up: its X client has a viewable window
#                 (top-level or inside the guard's) and the keyboard is held again
# and the hand-overs per minute. The guard stops restarting after five deaths in a minute,
# so the hand-overs come in runs of five: each run is then ended by SIGTERM to the guard
# (typing off, the time between runs not counted) and a fresh one started.
#
#   bench/handover_bench.sh [N]    (default 200 hand-overs; the build in $KESTSSS_BUILD_DIR or
#                                   build/; KESTSSS_BENCH_KEY_MS, default 5, between keys;
#                                   KESTSSS_BENCH_SETTLE_MS, default 300, from a new saver up
#                                   to the next end; KESTSSS_BENCH_FIGURES, a file to keep
#                                   one line a hand-over in: kind, leaked keys, longest free
#                                   us, restart ms, keys typed, grab tries, segment us)
#
# Exits 1 when any key leaked. Needs stress-ng, libxtst-dev and libxres-dev, which it
# installs when run as root.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/virtual-x.sh"
build=${KESTSSS_BUILD_DIR:-$root/build}
handovers=${1:-200}
key_ms=${KESTSSS_BENCH_KEY_MS:-5}
settle_ms=${KESTSSS_BENCH_SETTLE_MS:-300}
per_run=5
kinds=(xkill sigkill sigsegv)
saver=$build/kestsss
recorder=$build/input_recorder
probe=$build/handover_probe

for program in "$saver" "$build/kestsss-guard" "$recorder"; do
    if [ ! -x "$program" ]; then
        echo "handover_bench: no program at $program (scripts/build.sh builds it)" >&2
        exit 2
    fi
done

# The packages only this benchmark needs, installed as scripts/install-deps.sh installs the
# project's.
missing=()
for package in stress-ng libxtst-dev libxres-dev; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "handover_bench needs: sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
        exit 2
    fi
    echo "handover_bench: installing ${missing[*]}" >&2
    DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        "${missing[@]}" >/dev/null
fi
build_x11_tool "$root/bench/handover_probe.cpp" "$probe" xtst xres

work=$(mktemp -d /tmp/kestsss-handover-bench-XXXXXX)
server_pid="" openbox_pid="" recorder_pid="" stress_pid="" probe_pid="" guard_pid=""

# Ends one process of ours and waits for it: SIGTERM, SIGKILL after 5 s.
end_process() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
stop_all() {
    # stress-ng leads a process group of its own: its workers go with it.
    if [ -n "$stress_pid" ]; then
        kill -TERM -- "-$stress_pid" 2>/dev/null || true
        wait "$stress_pid" 2>/dev/null || true
    fi
    if [ -n "$probe_pid" ]; then
        echo quit >&3 2>/dev/null || true
        exec 3>&- 4<&-
        end_process "$probe_pid"
    fi
    end_process "$guard_pid"
    end_process "$recorder_pid"
    end_process "$openbox_pid"
    end_process "$server_pid"
    return 0
}
trap 'stop_all; rm -rf "$work"' EXIT

windir=$work/windows
mkdir -p "$windir" "$work/runtime" "$work/home"
chmod 700 "$work/runtime"
# A protected run of the built-in faces, quiet, with the password "abc" (stored "kiC").
{
    printf '[Screen Saver.Kest'"'"'s]\r\nSpeed=5\r\nMethod=Bounce\r\nMute=True\r\nColour=0\r\n'
    printf 'PWProtected=1\r\n[ScreenSaver]\r\nPassword=kiC\r\n'
} >"$windir/control.ini"
# A SIGSEGV writes no core file into the scratch folder.
ulimit -c 0

start_virtual_x 1024x768
export DISPLAY=$display

# openbox with its packaged configuration, its files under a home of its own.
HOME=$work/home openbox --config-file /etc/xdg/openbox/rc.xml >"$work/openbox.log" 2>&1 &
openbox_pid=$!
for _ in $(seq 1 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done

# The recorder, once openbox frames it (openbox names its check window before it manages
# windows, and one mapped in between stays unmanaged: such a recorder is started again).
framed() {
    local id
    id=$(xdotool search --name '^kestsss-recorder$' 2>/dev/null | head -n1) || return 1
    [ -n "$id" ] && ! xwininfo -id "$id" -tree | grep -q 'Parent window id: .*(the root window)'
}
for attempt in $(seq 1 5); do
    "$recorder" record "$work/received.txt" >"$work/recorder.out" 2>&1 &
    recorder_pid=$!
    for _ in $(seq 1 40); do
        framed && break
        sleep 0.05
    done
    framed && break
    end_process "$recorder_pid"
    recorder_pid=""
    [ "$attempt" = 5 ] && { echo "handover_bench: openbox did not manage the recorder" >&2; exit 2; }
done
: >>"$work/received.txt"

mkfifo "$work/to-probe" "$work/from-probe"
"$probe" "$key_ms" <"$work/to-probe" >"$work/from-probe" 2>"$work/probe.err" &
probe_pid=$!
exec 3>"$work/to-probe" 4<"$work/from-probe"
# One command to the probe, its answer in $reply.
ask() {
    echo "$*" >&3
    read -r reply <&4 || { echo "handover_bench: the probe ended" >&2; cat "$work/probe.err" >&2; exit 2; }
}

# The keys the recorder logged so far.
received() { grep -c '^key ' "$work/received.txt" || true; }

setsid stress-ng --cpu "$(nproc)" --quiet >"$work/stress.log" 2>&1 &
stress_pid=$!
sleep 1

# Starts a fresh protected run; sets guard_pid and saver_pid once its saver is up.
start_run() {
    KESTSSS_WINDIR=$windir XDG_CONFIG_HOME=$windir XDG_RUNTIME_DIR=$work/runtime \
        SDL_AUDIODRIVER=dummy "$saver" /s >>"$work/saver.log" 2>&1 &
    guard_pid=$!
    ask await "$guard_pid" 0 20000
    if [ "${reply%% *}" != up ]; then
        echo "handover_bench: a fresh run's saver did not come up" >&2
        exit 2
    fi
    read -r _ _ saver_pid _ <<<"$reply"
}

# Ends the current run by SIGTERM to its guard; a saver left behind by a guard that had to be
# killed would hold the keyboard through the next run, so it goes too.
end_run() {
    end_process "$guard_pid"
    guard_pid=""
    if kill -0 "$saver_pid" 2>/dev/null; then
        echo "handover_bench: the guard ended without its saver" >&2
        end_process "$saver_pid"
    fi
}

# Ends the saver `saver_pid` one way.
end_saver() {
    case $1 in
        xkill)
            ask window "$saver_pid"
            local window=${reply#window }
            if [ "$window" = 0 ] || ! xkill -id "$window" >/dev/null 2>&1; then
                echo "handover_bench: no window of the saver to xkill" >&2
                exit 2
            fi
            ;;
        sigkill) kill -KILL "$saver_pid" ;;
        sigsegv) kill -SEGV "$saver_pid" ;;
    esac
}

: >"$work/figures"
started=$(date +%s%N)
done_count=0
while [ "$done_count" -lt "$handovers" ]; do
    start_run
    ask type on
    for _ in $(seq 1 "$per_run"); do
        [ "$done_count" -lt "$handovers" ] || break
        kind=${kinds[$((done_count % ${#kinds[@]}))]}
        before=$(received)
        ask segment "$kind"
        end_saver "$kind"
        ask await "$guard_pid" "$saver_pid" 20000
        if [ "${reply%% *}" != up ]; then
            echo "handover_bench: no new saver came up after $kind (hand-over $((done_count + 1)))" >&2
            exit 2
        fi
        read -r _ restart_ms saver_pid _ <<<"$reply"
        sleep "$(awk -v ms="$settle_ms" 'BEGIN { print ms / 1000 }')"
        # The last of a run's segments ends with the typing, so that none of its keys are
        # still on their way when the run ends.
        if [ "$done_count" -eq $((handovers - 1)) ] || [ $(((done_count + 1) % per_run)) -eq 0 ]; then
            ask type off
        fi
        ask close
        longest_us=$(sed -n 's/.*longest_us=\([0-9]*\).*/\1/p' <<<"$reply")
        typed=$(sed -n 's/.* typed=\([0-9]*\).*/\1/p' <<<"$reply")
        tries=$(sed -n 's/.* tries=\([0-9]*\).*/\1/p' <<<"$reply")
        length_us=$(sed -n 's/.* length_us=\([0-9]*\).*/\1/p' <<<"$reply")
        sleep 0.05
        leaked=$(($(received) - before))
        done_count=$((done_count + 1))
        echo "$kind $leaked $longest_us $restart_ms $typed $tries $length_us" >>"$work/figures"
        [ "$leaked" -eq 0 ] || echo "handover_bench: hand-over $done_count ($kind): $leaked keys leaked" >&2
    done
    ask type off
    end_run
    if [ $((done_count % 25)) -eq 0 ] || [ "$done_count" -eq "$handovers" ]; then
        echo "handover_bench: $done_count of $handovers hand-overs done" >&2
    fi
done
[ -z "${KESTSSS_BENCH_FIGURES:-}" ] || cp "$work/figures" "$KESTSSS_BENCH_FIGURES"
elapsed_s=$(awk -v ns="$(($(date +%s%N) - started))" 'BEGIN { printf "%.1f", ns / 1e9 }')

printf '\n%s hand-overs of a protected run under openbox, Xvfb 1024x768, stress-ng --cpu %s;\n' \
    "$handovers" "$(nproc)"
printf 'a key every %s ms, a grab try every 1 ms, %s ms from a saver up to the next end\n\n' \
    "$key_ms" "$settle_ms"
printf '%-8s %6s %13s %12s %16s %22s\n' end count "leaked keys" "with a leak" \
    "longest free ms" "restart ms med [range]"
for kind in "${kinds[@]}" total; do
    awk -v kind="$kind" '$1 == kind || kind == "total" {
            n++; leaked += $2; if ($2 > 0) leaky++; if ($3 > longest) longest = $3
        }
        END { printf "%-8s %6d %13d %12d %16.1f ", kind, n, leaked, leaky, longest / 1000 }' \
        "$work/figures"
    awk -v kind="$kind" '$1 == kind || kind == "total" { print $4 }' "$work/figures" |
        median_range %.0f
    echo
done
# How closely the typist and the probe kept to their pace on the loaded machine.
awk -v key_ms="$key_ms" '{ typed += $5; tries += $6; us += $7 }
    END { printf "\nkeys typed in the hand-overs: %d (%.0f a second, %.0f asked); grab tries: %.0f a second (1000 asked)\n",
          typed, typed * 1e6 / us, 1000 / key_ms, tries * 1e6 / us }' "$work/figures"
awk -v n="$handovers" -v s="$elapsed_s" \
    'BEGIN { printf "total time %.1f s (fresh runs between each five included): %.1f hand-overs a minute\n", s, n * 60 / s }'

total_leaked=$(awk '{ leaked += $2 } END { print leaked + 0 }' "$work/figures")
if [ "$total_leaked" -gt 0 ]; then
    echo "handover_bench: $total_leaked keys leaked in $handovers hand-overs (target: none)" >&2
    exit 1
fi
