#!/usr/bin/env bash
# The idle lockers start the saver the way a user sets them up: xautolock on -locknow, and
# xss-lock on the X server's own screen-saver event. Each run covers the screen and a key
# ends it.
#   idle_lockers_test.sh PROGRAM
source "$(dirname "$0")/lib.sh"
program=$1
name="Kest's Screen Saver I"
export KESTSSS_WINDIR=$scratch/windows SDL_AUDIODRIVER=dummy
mkdir -p "$KESTSSS_WINDIR"

covers_the_screen() {
    local window geometry
    window=$(window_named "$name")
    [ -n "$window" ] || return 1
    geometry=$(xdotool getwindowgeometry --shell "$window")
    grep -q '^WIDTH=640$' <<<"$geometry" && grep -q '^HEIGHT=480$' <<<"$geometry"
}

# The processes below $1, its children's children included.
descendants() {
    local child
    for child in $(pgrep -P "$1"); do
        echo "$child"
        descendants "$child"
    done
}

# Whether a saver started by the locker $1 still runs; other tests' savers do not count.
saver_below() {
    local process
    for process in $(descendants "$1"); do
        grep -q kestsss "/proc/$process/cmdline" 2>/dev/null && return 0
    done
    return 1
}

# A run started by the locker ends on a key; the locker itself goes on.
run_ends_on_a_key() {
    local locker=$1 locker_pid=$2
    wait_until 15 covers_the_screen || fail "$locker: no saver covers the screen"
    saver_below "$locker_pid" || fail "$locker: the saver on the screen is not the locker's"
    xdotool key space
    wait_until 5 window_is_gone "$name" || fail "$locker: a key did not end the run"
    wait_until 5 not_saver_below "$locker_pid" || fail "$locker: the saver process is still running"
}

not_saver_below() { ! saver_below "$1"; }

start_x_server

xautolock -time 10 -locker "$program /s" -nocloseout -nocloseerr 2>"$scratch/xautolock.err" &
xautolock_pid=$!
# xautolock's -locknow goes to the running copy through a property of the root window. A
# message that comes before the copy watches that property is lost (about one start in ten),
# so it goes again until a saver covers the screen; a copy whose locker runs starts no other.
locked_now() { xautolock -locknow 2>/dev/null && wait_until 2 covers_the_screen; }
wait_until 15 locked_now || fail "xautolock does not start the saver"
run_ends_on_a_key xautolock "$xautolock_pid"
kill "$xautolock_pid"

# xss-lock marks the session locked through logind on the system bus, and stops with a
# failed assertion when it starts the locker without one: on a machine without logind (a
# container, a test machine) only its start can be seen.
xss-lock -- "$program" /s 2>"$scratch/xss-lock.err" &
xss_lock_pid=$!
sleep 0.5
if grep -q 'Error connecting to systemd login manager' "$scratch/xss-lock.err"; then
    echo "xss-lock: no logind on the system bus here, so it cannot start a locker; not tried"
    kill "$xss_lock_pid" 2>/dev/null || true
else
    xset s activate
    run_ends_on_a_key xss-lock "$xss_lock_pid"
    kill "$xss_lock_pid"
fi
test_passed=yes
