# What the install tests share: a scratch directory, an X server of their own, and waiting
# for a condition with a deadline.
set -euo pipefail

scratch=$(mktemp -d)
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    # Leave the files of a failed test for a look.
    if [ "${test_passed:-no}" = yes ]; then rm -rf "$scratch"; else echo "files kept in $scratch" >&2; fi
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits up to $1 seconds until the command after it succeeds.
wait_until() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.05
    done
}

# Starts Xvfb on a display number it picks itself; sets DISPLAY.
start_x_server() {
    Xvfb -displayfd 5 -screen 0 640x480x24 -nolisten tcp -noreset \
        5>"$scratch/display" 2>"$scratch/xvfb.log" &
    server_pid=$!
    wait_until 15 test -s "$scratch/display" || fail "Xvfb did not start"
    export DISPLAY=:$(tr -d '[:space:]' <"$scratch/display")
}

# The id of a mapped window named $1, if there is one.
window_named() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

window_is_shown() { [ -n "$(window_named "$1")" ]; }
window_is_gone() { [ -z "$(window_named "$1")" ]; }
