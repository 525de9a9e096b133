#!/usr/bin/env bash
# Makes the program's two sound files in src/resources/sounds/. The files are committed, so
# the build never needs this script; run it only to change the sounds.
#   ow!.wav             the edge sound: a short spoken "ow!"
#   kestsss-default.wav the default system sound: a neutral two-tone chime
# Needs espeak-ng and sox.
set -euo pipefail

for tool in espeak-ng sox; do
    if ! command -v "$tool" >/dev/null; then
        echo "make-sounds.sh: $tool is needed (apt-get install espeak-ng sox)" >&2
        exit 1
    fi
done

out="$(cd "$(dirname "$0")/.." && pwd)/src/resources/sounds"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# Every sound the program ships has one format: mono, 22050 Hz, 16-bit.
format=(-r 22050 -c 1 -b 16)

# "ow" spelled as phonemes: as plain text espeak-ng reads "ow" like "oh". A raised pitch and
# the exclamation mark give the cry its rise and fall.
espeak-ng -v en+m3 -p 90 -s 120 -a 180 -w "$work/spoken.wav" "[['aU]]!"
# Trim the leading and trailing silence first, so that the short fades at both ends below
# fall on the voice itself and no click is left where the speech was cut.
sox "$work/spoken.wav" "${format[@]}" "$work/trimmed.wav" \
    silence 1 0.005 0.5% reverse silence 1 0.005 0.5% reverse
sox "$work/trimmed.wav" "$out/ow!.wav" gain -n -1 fade t 0.005 -0 0.04

# Two falling sine tones, a fifth apart, each with a soft attack and decay.
sox -n "${format[@]}" "$work/high.wav" synth 0.15 sine 880 fade q 0.005 0.15 0.1
sox -n "${format[@]}" "$work/low.wav" synth 0.15 sine 587.33 fade q 0.005 0.15 0.12
sox "$work/high.wav" "$work/low.wav" "$out/kestsss-default.wav" gain -n -3

for sound in "$out/ow!.wav" "$out/kestsss-default.wav"; do
    echo "$(basename "$sound"): $(soxi -D "$sound") s"
done
