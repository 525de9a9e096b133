#!/usr/bin/env bash
# Takes a screenshot of the setup dialog under a virtual X server of its own, with a few
# options set, for the README; with "about", of the About box opened from it.
#
#   scripts/setup-screenshot.sh [OUTPUT.png [about]]   (default docs/setup.png; the build
#                                                       in $KESTSSS_BUILD_DIR or build/)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/virtual-x.sh"
build=${KESTSSS_BUILD_DIR:-$root/build}
output=${1:-$root/docs/setup.png}
shown=${2:-setup}
work=$(mktemp -d /tmp/kestsss-shot-XXXXXX)
server_pid=""
setup_pid=""
cleanup() {
    # A killed process's wait fails; that must not stop the cleaning up.
    if [ -n "$setup_pid" ]; then kill "$setup_pid" 2>/dev/null || true; wait "$setup_pid" 2>/dev/null || true; fi
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

start_virtual_x 800x600

mkdir -p "$work/windows" "$work/runtime"
chmod 700 "$work/runtime"
{
    printf '[Screen Saver.Kest'"'"'s]\r\n'
    printf 'Speed=5\r\nSensitivity=3\r\nMethod=Bounce\r\nTime4Pic2=2\r\n'
    printf 'Picture=/home/kest/pictures/neon face.bmp\r\nPicture2=\r\n'
    printf 'Sound=/home/kest/sounds/ow!.wav\r\n'
    printf 'Colour=Pattern\r\nPattern File=/home/kest/backgrounds/marble.bmp\r\n'
    printf 'Background Music=MIDI\r\nBackground Music File=/home/kest/music/canyon.mid\r\n'
    printf 'Keep Log=True\r\nPWProtected=1\r\n'
} >"$work/windows/control.ini"

DISPLAY=$display KESTSSS_WINDIR=$work/windows XDG_RUNTIME_DIR=$work/runtime \
    "$build/kestsss" /c >"$work/setup.log" 2>&1 &
setup_pid=$!
window=""
for _ in $(seq 1 100); do
    window=$(DISPLAY=$display xdotool search --onlyvisible --name "^Kest's Screen Saver I v1.01$" \
        2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    sleep 0.05
done
[ -n "$window" ] || { echo "setup-screenshot: the dialog did not show" >&2; exit 1; }
if [ "$shown" = about ]; then
    # The About... button, below the menu bar.
    DISPLAY=$display xdotool mousemove --window "$window" 500 372 click 1
    about=""
    for _ in $(seq 1 100); do
        about=$(DISPLAY=$display xdotool search --onlyvisible --name "^About$" 2>/dev/null |
            head -n1 || true)
        [ -n "$about" ] && break
        sleep 0.05
    done
    [ -n "$about" ] || { echo "setup-screenshot: the About box did not show" >&2; exit 1; }
    window=$about
fi
sleep 0.5
DISPLAY=$display xwd -silent -id "$window" | /usr/bin/convert xwd:- "$output"
echo "$output"
