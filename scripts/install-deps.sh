#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing. As root it runs
# apt-get itself; otherwise it prints the one line to run and fails.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$here/packages.txt")
missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "kestsss needs these packages; install them with:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
fi
echo "Installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive

# Another apt or dpkg may be running (an unattended upgrade, a second build): apt-get is then
# refused its lock. It waits for the lock (up to $lock_wait seconds) instead of failing.
lock_wait=${KESTSSS_APT_LOCK_WAIT:-900}
apt_get() {
    local started=$SECONDS told=no log
    log=$(mktemp)
    while :; do
        if apt-get -o DPkg::Lock::Timeout=60 "$@" >"$log" 2>&1; then
            rm -f "$log"
            return 0
        fi
        if ! grep -q -E 'Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock' "$log" ||
            [ $((SECONDS - started)) -ge "$lock_wait" ]; then
            cat "$log" >&2
            rm -f "$log"
            return 1
        fi
        if [ "$told" = no ]; then
            echo "Another package manager is running; waiting for it to finish" >&2
            told=yes
        fi
        sleep 5
    done
}
apt_get update -q
apt_get install -y -q --no-install-recommends "${missing[@]}"
