# What the benchmarks and the screenshot scripts share, sourced by them: a virtual X server
# of their own and the small X tools they build. Needs $work, a scratch directory.

# Starts Xvfb with one screen of $1 (WIDTHxHEIGHT) and any further Xvfb options, on a display
# number it picks itself. Sets server_pid and display.
start_virtual_x() {
    local size=$1
    shift
    rm -f "$work/display"
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${size}x24" "$@" \
        3>"$work/display" >"$work/xvfb.log" 2>&1 &
    server_pid=$!
    for _ in $(seq 1 200); do
        grep -q . "$work/display" 2>/dev/null && break
        sleep 0.05
    done
    display=":$(head -n1 "$work/display")"
}

# Builds the one-file Xlib program $1 into $2, unless $2 is newer; any further arguments are
# pkg-config modules it needs besides x11 (xtst, xres).
build_x11_tool() {
    local source=$1 program=$2
    shift 2
    if [ ! -x "$program" ] || [ "$source" -nt "$program" ]; then
        # shellcheck disable=SC2046
        g++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion \
            "$source" $(pkg-config --cflags --libs x11 "$@") -pthread -o "$program"
    fi
}

# The median of the numbers on standard input, one a line, with their range, in printf's
# format $1: "m [min-max]"; "-" for none.
median_range() {
    sort -g | awk -v format="$1" '
        { v[n++] = $1 }
        END {
            if (n == 0) { printf "-"; exit }
            m = n % 2 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2
            printf format " [" format "-" format "]", m, v[0], v[n - 1]
        }'
}
