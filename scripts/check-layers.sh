#!/usr/bin/env bash
# Lists the includes between the rooms of src/ and fails on one that runs upward: a room may
# include only its own headers and those of the rooms below it in src/rooms.txt, the table
# the build reads too. The build's include paths refuse most of them already; this check
# names every one, also those that a room's USES would let through.
#
#   scripts/check-layers.sh [TREE]    TREE: the folder that holds src/ (default: this repository)
set -euo pipefail

tree=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
cd "$tree"

# The rooms from the bottom up: the first word of each line of the table that is not a comment.
mapfile -t rooms < <(grep -E '^[a-z]' src/rooms.txt | awk '{ print $1 }')

declare -A rank
for i in "${!rooms[@]}"; do
  rank[${rooms[$i]}]=$i
done

failures=0
for folder in src/*/; do
  room=$(basename "$folder")
  if [[ -z ${rank[$room]+set} ]]; then
    echo "$folder: room not in the table of rooms, src/rooms.txt" >&2
    failures=$((failures + 1))
  fi
done

declare -A pairs
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([A-Za-z0-9_]+)/'
while IFS= read -r -d '' file; do
  room=${file#src/}
  room=${room%%/*}
  [[ -n ${rank[$room]+set} ]] || continue
  number=0
  while IFS= read -r text || [[ -n $text ]]; do
    number=$((number + 1))
    [[ $text =~ $include ]] || continue
    target=${BASH_REMATCH[1]}
    [[ $target != "$room" && -n ${rank[$target]+set} ]] || continue
    pairs["$room -> $target"]=$((${pairs["$room -> $target"]:-0} + 1))
    if ((rank[$target] > rank[$room])); then
      echo "$file:$number: $room includes $target, a room above it: ${text#"${text%%[![:space:]]*}"}" >&2
      failures=$((failures + 1))
    fi
  done <"$file"
done < <(find src -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

for pair in "${!pairs[@]}"; do
  echo "$pair: ${pairs[$pair]}"
done | sort

if ((failures > 0)); then
  echo "$failures include(s) against the layers" >&2
  exit 1
fi
echo "every include between rooms runs downward"
