// What was heard, over time: the disk audio driver's output (see disk_audio.h) cut into
// short windows, each with its loudness and, for a plain tone, its pitch, and joined into
// stretches of one steady tone.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <vector>

#include "support/disk_audio.h"

namespace kestsss::test {

// The left channel of a raw disk-audio file, from frame `from` to frame `to`.
inline std::vector<int16_t> LeftChannel(const std::filesystem::path& rawFile, std::size_t from = 0,
                                        std::size_t to = std::numeric_limits<std::size_t>::max()) {
    std::ifstream in(rawFile, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    const std::size_t frameBytes = 2 * DiskAudioChannels;
    to = std::min(to, bytes.size() / frameBytes);
    std::vector<int16_t> samples;
    for (std::size_t frame = from; frame < to; ++frame) {
        const std::size_t at = frame * frameBytes;
        samples.push_back(static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8)));
    }
    return samples;
}

// The number of frames the driver has written so far: where the output stands now.
inline std::size_t FramesWritten(const std::filesystem::path& rawFile) {
    std::error_code ignored;
    const auto bytes = std::filesystem::file_size(rawFile, ignored);
    return bytes == static_cast<std::uintmax_t>(-1) ? 0 : bytes / (2 * DiskAudioChannels);
}

// The amplitude of the part of `samples` (`rate` a second) at `hertz`, from the one term of
// their Fourier transform: about a for a sine of amplitude a at that pitch, and for a sound
// of many, that of its component there.
inline double AmplitudeAt(const std::vector<int16_t>& samples, int rate, double hertz) {
    if (samples.empty())
        return 0;
    double re = 0;
    double im = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double phase = 2 * std::numbers::pi * hertz * static_cast<double>(i) / rate;
        re += samples[i] * std::cos(phase);
        im += samples[i] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / static_cast<double>(samples.size());
}

// The amplitude of a sine as loud as `samples`: the square root of twice their mean square.
inline double SineAmplitudeOf(const std::vector<int16_t>& samples) {
    double squares = 0;
    for (const int16_t sample : samples)
        squares += static_cast<double>(sample) * sample;
    return samples.empty() ? 0 : std::sqrt(2 * squares / static_cast<double>(samples.size()));
}

inline constexpr double AnalysisWindowSeconds = 0.05;

struct AudioWindow {
    double start = 0;  // seconds from the first sample
    int peak = 0;
    // Where in the window the sound is (from its first to its last sample above half the
    // peak, in seconds from the first sample), and its pitch there, from the zero
    // crossings: the pitch of a plain tone also in a window that it only partly fills.
    double soundFrom = 0;
    double soundTo = 0;
    double hertz = 0;
};

inline std::vector<AudioWindow> AudioWindows(const std::vector<int16_t>& samples) {
    const auto length = static_cast<std::size_t>(AnalysisWindowSeconds * DiskAudioRate);
    auto seconds = [](std::size_t sample) { return static_cast<double>(sample) / DiskAudioRate; };
    std::vector<AudioWindow> windows;
    for (std::size_t begin = 0; begin + length <= samples.size(); begin += length) {
        const std::size_t end = begin + length;
        AudioWindow window{seconds(begin)};
        for (std::size_t i = begin; i < end; ++i)
            window.peak = std::max(window.peak, std::abs(static_cast<int>(samples[i])));
        std::size_t first = end;
        std::size_t last = begin;
        for (std::size_t i = begin; i < end; ++i) {
            if (2 * std::abs(static_cast<int>(samples[i])) > window.peak) {
                first = std::min(first, i);
                last = i;
            }
        }
        if (first >= last) {
            windows.push_back(window);
            continue;
        }
        int crossings = 0;
        for (std::size_t i = first + 1; i <= last; ++i) {
            if ((samples[i - 1] < 0) != (samples[i] < 0))
                ++crossings;
        }
        window.soundFrom = seconds(first);
        window.soundTo = seconds(last);
        window.hertz = crossings / 2.0 / (window.soundTo - window.soundFrom);
        windows.push_back(window);
    }
    return windows;
}

struct ToneStretch {
    double start = 0;
    double seconds = 0;
    double hertz = 0;  // of its first window
    int peak = 0;
};

// Runs of loud windows (peak above `loud`, sound over at least a tenth of the window) of
// about one pitch (within a tenth); a change of pitch or a quiet stretch starts a new run.
// One quiet window inside a run of one pitch does not: a streamed tone on a machine loaded
// with parallel tests may miss one buffer, and that is not a pause. Runs shorter than
// `shortest` seconds (the windows where one tone gives way to the next) are left out.
inline std::vector<ToneStretch> ToneStretches(const std::vector<int16_t>& samples, int loud = 1000,
                                              double shortest = 0.2) {
    std::vector<ToneStretch> all;
    int quietWindows = 2;  // before the first loud window: nothing to continue
    for (const AudioWindow& window : AudioWindows(samples)) {
        const bool sounding =
            window.peak > loud && window.soundTo - window.soundFrom >= AnalysisWindowSeconds / 10;
        if (!sounding) {
            ++quietWindows;
            continue;
        }
        ToneStretch* last = quietWindows <= 1 && !all.empty() ? &all.back() : nullptr;
        if (last != nullptr && std::abs(window.hertz - last->hertz) <= 0.1 * last->hertz) {
            last->seconds = window.soundTo - last->start;
            last->peak = std::max(last->peak, window.peak);
        } else {
            all.push_back(
                {window.soundFrom, window.soundTo - window.soundFrom, window.hertz, window.peak});
        }
        quietWindows = 0;
    }
    std::vector<ToneStretch> stretches;
    for (const ToneStretch& stretch : all) {
        if (stretch.seconds >= shortest)
            stretches.push_back(stretch);
    }
    return stretches;
}

}  // namespace kestsss::test
