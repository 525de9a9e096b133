// Hearing what the program played: SDL's disk audio driver writes everything the output
// plays to a file (raw signed 16-bit little-endian stereo, in real time: at 44.1 kHz, or
// at 22.05 kHz when MIDI music opened the output), and these helpers point the driver at a
// file and measure what it holds.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace kestsss::test {

inline constexpr int DiskAudioRate = 44100;
// The rate of an output that MIDI music opened: the program synthesises MIDI at half rate.
inline constexpr int DiskAudioMidiRate = 22050;
inline constexpr int DiskAudioChannels = 2;

// Makes the next opening of the audio output write to `rawFile`. Must run before the
// process first opens audio.
inline void UseDiskAudio(const std::filesystem::path& rawFile) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", rawFile.c_str(), 1);
}

struct DiskAudio {
    int rate = DiskAudioRate;    // frames a second
    int peak = 0;                // the largest absolute sample value, 0 to 32768
    size_t frames = 0;           // all frames written, silent or not
    size_t nonSilentFrames = 0;  // frames with a sample louder than the threshold

    double Seconds() const { return static_cast<double>(frames) / rate; }
    double NonSilentSeconds() const { return static_cast<double>(nonSilentFrames) / rate; }
};

// Measures a raw file written by the disk driver at `rate`. Samples no louder than
// `silenceThreshold` count as silence (dither and rounding of a resampled sound).
inline DiskAudio MeasureDiskAudio(const std::filesystem::path& rawFile, int silenceThreshold = 64,
                                  int rate = DiskAudioRate) {
    std::ifstream in(rawFile, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    DiskAudio audio{rate};
    const size_t frameBytes = 2 * DiskAudioChannels;
    audio.frames = bytes.size() / frameBytes;
    for (size_t frame = 0; frame < audio.frames; ++frame) {
        bool loud = false;
        for (int channel = 0; channel < DiskAudioChannels; ++channel) {
            const size_t at = frame * frameBytes + 2 * static_cast<size_t>(channel);
            const auto sample = static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8));
            const int magnitude = std::abs(static_cast<int>(sample));
            if (magnitude > audio.peak)
                audio.peak = magnitude;
            if (magnitude > silenceThreshold)
                loud = true;
        }
        if (loud)
            ++audio.nonSilentFrames;
    }
    return audio;
}

}  // namespace kestsss::test
