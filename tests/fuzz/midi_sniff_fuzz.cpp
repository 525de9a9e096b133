// The look at a music file before FluidSynth is given it: whatever the bytes, it reads only
// inside them, and a file it takes holds every track its header counts.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "music/music_midi.h"

namespace {

unsigned BigEndian(const uint8_t* bytes, int count) {
    unsigned value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// The track chunks in `data` from the first chunk after the header on, counted the slow way.
unsigned WholeTracks(const uint8_t* data, size_t size) {
    unsigned tracks = 0;
    for (size_t at = 14; size - at >= 8 && at <= size;) {
        const size_t length = BigEndian(data + at + 4, 4);
        if (size - at - 8 < length)
            break;
        tracks += std::memcmp(data + at, "MTrk", 4) == 0 ? 1 : 0;
        at += 8 + length;
    }
    return tracks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!kestsss::platform::LooksLikeMidiData(bytes))
        return 0;
    if (size < 14 || std::memcmp(data, "MThd", 4) != 0 ||
        WholeTracks(data, size) < BigEndian(data + 10, 2))
        __builtin_trap();
    return 0;
}
