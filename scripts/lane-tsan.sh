#!/usr/bin/env bash
# CI lane: the unit and gui tests and the lock's end-to-end cases under ThreadSanitizer.
set -euo pipefail
exec "$(dirname "${BASH_SOURCE[0]}")/lane-sanitizers.sh" thread "$@"
