#!/usr/bin/env bash
# The layer check on a small tree with one include that runs upward: it must fail and name
# that include's file and line, and only that one.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
check=$here/../../scripts/check-layers.sh

output=$("$check" "$here/upward" 2>&1)
status=$?
echo "$output"
fail() {
  echo "FAIL: $1" >&2
  exit 1
}
((status == 1)) || fail "exit code $status, expected 1"
grep -q '^src/unlock/input_watch.cpp:4: unlock includes saver, a room above it' <<<"$output" ||
  fail "the upward include of src/unlock/input_watch.cpp line 4 is not named"
(($(grep -c 'a room above it' <<<"$output") == 1)) || fail "a downward include was refused"
echo "PASS"
