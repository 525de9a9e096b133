# Sourced by the benches that play MIDI music. write_bench_tune FILE writes a tune of four
# quarter-second piano notes (C, E, G, C) as a Standard MIDI File; the saver plays it again
# each time it ends.
write_bench_tune() {
    printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk\x00\x00\x00\x2b\x00\xc0\x00%b\x00\xff\x2f\x00' \
        "$(for key in 3c 40 43 48; do printf '\\x00\\x90\\x%s\\x64\\x81\\x70\\x80\\x%s\\x00' $key $key; done)" \
        >"$1"
}
