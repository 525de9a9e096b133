#include "music/music_midi.h"

#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>

#include "files/file_lookup.h"

namespace kestsss::platform {
namespace {

// ---- The header of a Standard MIDI File ----

constexpr std::size_t HeaderChunkBytes = 14;  // "MThd", length 6, format, tracks, division
constexpr std::size_t ChunkHeaderBytes = 8;   // four letters, then the length
constexpr std::size_t HeaderLength = 6;
constexpr unsigned HighestFormat = 2;

unsigned BigEndian(const unsigned char* bytes, int count) {
    unsigned value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// ---- The SoundFont ----

// The system's chosen General MIDI font first (a link that timgm6mb-soundfont and the other
// font packages maintain), then the fonts themselves.
constexpr std::array SoundFontCandidates = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/soundfonts/default.sf2",
};

void NameSoundFont() {
    if (const char* chosen = std::getenv("SDL_SOUNDFONTS"); chosen != nullptr && *chosen != 0)
        return;
    for (const char* candidate : SoundFontCandidates) {
        if (IsRegularFile(candidate)) {
            Mix_SetSoundFonts(candidate);
            return;
        }
    }
}

// ---- FluidSynth's messages ----

// SDL_mixer's synthesiser is the FluidSynth the program links, so its log levels can be
// turned off here: a SoundFont warning would otherwise reach the terminal.
void SilenceFluidSynth() {
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
        fluid_set_log_function(level, nullptr, nullptr);
}

}  // namespace

bool LooksLikeMidiFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return LooksLikeMidiData(bytes);
}

bool LooksLikeMidiData(std::string_view text) {
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(text.data()),
                                               text.size());
    if (bytes.size() < HeaderChunkBytes)
        return false;
    const unsigned char* header = bytes.data();
    const unsigned tracks = BigEndian(header + 10, 2);
    if (std::memcmp(header, "MThd", 4) != 0 || BigEndian(header + 4, 4) != HeaderLength ||
        BigEndian(header + 8, 2) > HighestFormat || tracks == 0 || BigEndian(header + 12, 2) == 0)
        return false;
    // Every track the header counts is there in full; chunks of other kinds are skipped,
    // as readers of the format do.
    std::size_t at = HeaderChunkBytes;
    for (unsigned found = 0; found < tracks;) {
        if (bytes.size() - at < ChunkHeaderBytes)
            return false;
        const std::size_t length = BigEndian(bytes.data() + at + 4, 4);
        if (bytes.size() - at - ChunkHeaderBytes < length)
            return false;
        found += std::memcmp(bytes.data() + at, "MTrk", 4) == 0 ? 1 : 0;
        at += ChunkHeaderBytes + length;
    }
    return true;
}

void PrepareMidiSynth() {
    static const bool silenced = (SilenceFluidSynth(), true);
    (void)silenced;
    NameSoundFont();
}

}  // namespace kestsss::platform
