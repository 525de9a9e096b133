// Wave files made by a test itself: a sine tone of a chosen pitch and length, written as a
// plain RIFF WAVE file (mono, 16-bit PCM).
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

namespace kestsss::test {

struct Tone {
    double hertz = 440.0;
    double seconds = 0.5;
    double amplitude = 0.5;  // of full scale
    int sampleRate = 22050;
};

// The bytes of a wave file holding `tone`.
inline std::string ToneWaveBytes(const Tone& tone) {
    const auto samples = static_cast<uint32_t>(std::lround(tone.seconds * tone.sampleRate));
    const uint32_t dataBytes = samples * 2;
    const auto rate = static_cast<uint32_t>(tone.sampleRate);
    std::string bytes;
    auto put = [&bytes](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    bytes += "RIFF";
    put(36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    put(16, 4);        // format chunk size
    put(1, 2);         // PCM
    put(1, 2);         // mono
    put(rate, 4);      // frames per second
    put(rate * 2, 4);  // bytes per second
    put(2, 2);         // bytes per frame
    put(16, 2);        // bits per sample
    bytes += "data";
    put(dataBytes, 4);
    for (uint32_t i = 0; i < samples; ++i) {
        const double phase = 2.0 * std::numbers::pi * tone.hertz * i / tone.sampleRate;
        const auto sample =
            static_cast<int16_t>(std::lround(tone.amplitude * 32767.0 * std::sin(phase)));
        put(static_cast<uint16_t>(sample), 2);
    }
    return bytes;
}

inline void WriteToneWave(const std::filesystem::path& file, const Tone& tone) {
    std::ofstream(file, std::ios::binary) << ToneWaveBytes(tone);
}

}  // namespace kestsss::test
