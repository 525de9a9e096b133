// MIDI files made by a test itself: a Standard MIDI File of one track that plays a few
// piano notes one after another.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kestsss::test {

// At the default tempo (120 quarter notes a minute) and 480 ticks a quarter note, a second
// is 960 ticks.
inline constexpr int MidiTicksPerQuarter = 480;
inline constexpr int MidiTicksPerSecond = 960;

// The bytes of a format-0 file playing `keys` (MIDI note numbers), each for `noteSeconds`.
inline std::string MidiFileBytes(const std::vector<int>& keys, double noteSeconds) {
    auto variableLength = [](std::string& out, uint32_t value) {
        std::string bytes(1, static_cast<char>(value & 0x7F));
        while ((value >>= 7) != 0)
            bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
        out += bytes;
    };
    auto event = [&](std::string& out, uint32_t delta, std::initializer_list<int> bytes) {
        variableLength(out, delta);
        for (int byte : bytes)
            out.push_back(static_cast<char>(byte));
    };
    const auto noteTicks = static_cast<uint32_t>(noteSeconds * MidiTicksPerSecond);
    std::string track;
    event(track, 0, {0xC0, 0});  // acoustic grand piano on channel 1
    for (int key : keys) {
        event(track, 0, {0x90, key, 100});
        event(track, noteTicks, {0x80, key, 0});
    }
    event(track, 0, {0xFF, 0x2F, 0});  // end of track

    auto bigEndian = [](std::string& out, uint32_t value, int size) {
        for (int i = size - 1; i >= 0; --i)
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    std::string file = "MThd";
    bigEndian(file, 6, 4);
    bigEndian(file, 0, 2);  // format 0
    bigEndian(file, 1, 2);  // one track
    bigEndian(file, MidiTicksPerQuarter, 2);
    file += "MTrk";
    bigEndian(file, static_cast<uint32_t>(track.size()), 4);
    return file + track;
}

// The pitch of a key (MIDI note number) in equal temperament: 440 Hz for the A above middle C.
inline double KeyHertz(int key) {
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// A tune of about one second: four notes of a quarter second.
inline void WriteMidiFile(const std::filesystem::path& file,
                          const std::vector<int>& keys = {60, 64, 67, 72},
                          double noteSeconds = 0.25) {
    std::ofstream(file, std::ios::binary) << MidiFileBytes(keys, noteSeconds);
}

}  // namespace kestsss::test
