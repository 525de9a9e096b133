// Audio disc images made by a test itself: one BIN file of raw CD audio (signed 16-bit
// little-endian stereo at 44.1 kHz) holding a sine tone per track, made with sox, and the
// CUE sheet that marks where each track starts. A track may be a data track instead (the
// CD-ROM part of an enhanced or mixed-mode disc): raw 2352-byte sectors of noise, loud if
// it were ever played as sound.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kestsss::test {

struct CdTrackTone {
    int hertz = 440;
    double amplitude = 0.5;  // of full scale
    bool data = false;       // a MODE1/2352 data track in place of the tone
};

inline bool WriteTrackSamples(const CdTrackTone& tone, int seconds,
                              const std::filesystem::path& part) {
    const std::string what =
        tone.data ? "whitenoise"
                  : "sine " + std::to_string(tone.hertz) + " vol " + std::to_string(tone.amplitude);
    const std::string command = "sox -q -n -r 44100 -c 2 -b 16 -e signed-integer -L -t raw '" +
                                part.string() + "' synth " + std::to_string(seconds) + " " + what +
                                " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// Writes `name`.bin and `name`.cue into `directory`, a track of `seconds` (whole seconds,
// so that each track is a whole number of sectors) for each tone; the path of the CUE
// sheet, or an empty path when sox failed.
inline std::filesystem::path MakeCdImage(const std::filesystem::path& directory,
                                         const std::string& name,
                                         const std::vector<CdTrackTone>& tones, int seconds = 1) {
    const std::filesystem::path bin = directory / (name + ".bin");
    std::ofstream image(bin, std::ios::binary);
    std::string cue = "FILE \"" + name + ".bin\" BINARY\n";
    for (std::size_t i = 0; i < tones.size(); ++i) {
        const std::filesystem::path part = directory / (name + "-track.raw");
        if (!WriteTrackSamples(tones[i], seconds, part))
            return {};
        image << std::ifstream(part, std::ios::binary).rdbuf();
        std::filesystem::remove(part);
        const int start = static_cast<int>(i) * seconds;
        char entry[80];
        std::snprintf(entry, sizeof entry, "  TRACK %02zu %s\n    INDEX 01 %02d:%02d:00\n", i + 1,
                      tones[i].data ? "MODE1/2352" : "AUDIO", start / 60, start % 60);
        cue += entry;
    }
    const std::filesystem::path cueFile = directory / (name + ".cue");
    std::ofstream(cueFile) << cue;
    return cueFile;
}

}  // namespace kestsss::test
