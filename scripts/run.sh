#!/usr/bin/env bash
# Installs what is missing, builds, and runs kestsss with the given switch ("/s" runs the
# saver; no switch opens the setup). Without a display it starts a virtual X server, runs the
# saver there for a few seconds and prints the path of a screenshot of it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KESTSSS_BUILD_DIR:-$root/build}

"$root/scripts/build.sh"
if [ -n "${DISPLAY:-}" ]; then
    exec "$build/kestsss" "$@"
fi

display=:$((90 + RANDOM % 400))
shot=${KESTSSS_SCREENSHOT:-$(mktemp -d)/kestsss.png}
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
    sleep 0.05
done

DISPLAY=$display SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$build/kestsss" "$@" &
saver=$!
sleep "${KESTSSS_RUN_SECONDS:-4}"
DISPLAY=$display xwd -root -silent | /usr/bin/convert xwd:- "$shot"
kill -TERM $saver 2>/dev/null || true
wait $saver 2>/dev/null || true
echo "$shot"
