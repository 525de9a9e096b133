#include "audio/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "audio/audio_output.h"
#include "files/file_lookup.h"
#include "program/program_end.h"
#include "files/windows_directory.h"

namespace kestsss::platform {
namespace {

// How often the blocked caller looks whether its sound has finished.
constexpr Uint32 PollMilliseconds = 5;
// A sound is cut off this long after its own length: a stalled audio device must not keep
// the caller blocked for ever.
constexpr Uint32 StallMarginMilliseconds = 2000;

// ---- Finding the file ----

// A name with a directory in it is a path; a bare name is searched for where the desktop
// looked for its sounds: the current directory, the program's own files and the Windows
// directory.
std::optional<std::string> FindSoundFile(std::string_view fileName) {
    if (fileName.empty())
        return std::nullopt;
    std::string name(fileName);
    if (name.find('/') != std::string::npos)
        return FindRegularFile(name);
    for (const std::string& directory :
         {std::string("."), ProgramFileDirectory(name), GetWindowsDirectory()}) {
        if (auto found = FindRegularFile((std::filesystem::path(directory) / name).string()))
            return found;
    }
    return std::nullopt;
}

// ---- Loading it ----

// SDL_mixer would hand anything that is not a wave file to its music decoders, which take
// unknown data for a tracker module; only a RIFF WAVE file counts as a playable sound here.
SDL_RWops* OpenWaveFile(const std::string& path) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (file == nullptr)
        return nullptr;
    std::array<char, 12> header{};
    const bool isWave = SDL_RWread(file, header.data(), 1, header.size()) == header.size() &&
                        std::memcmp(header.data(), "RIFF", 4) == 0 &&
                        std::memcmp(header.data() + 8, "WAVE", 4) == 0;
    if (!isWave || SDL_RWseek(file, 0, RW_SEEK_SET) != 0) {
        SDL_RWclose(file);
        return nullptr;
    }
    return file;
}

Mix_Chunk* LoadWave(const std::string& path) {
    SDL_RWops* file = OpenWaveFile(path);
    return file != nullptr ? Mix_LoadWAV_RW(file, 1) : nullptr;
}

// What identifies one version of a file on disk, so that a changed or replaced file is
// loaded again.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    bool operator==(const FileVersion&) const = default;
};

std::optional<FileVersion> VersionOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileVersion{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec,
                       info.st_mtim.tv_nsec};
}

// The mixer converts a sound to the output's format when it loads it.
struct OutputFormat {
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    bool operator==(const OutputFormat&) const = default;
};

OutputFormat CurrentOutputFormat() {
    OutputFormat output;
    Mix_QuerySpec(&output.frequency, &output.format, &output.channels);
    return output;
}

// The edge sound plays at every edge, so each file is read once for as long as it stays the
// same. An unplayable file is remembered as such (a null chunk), for the same reason.
struct CachedSound {
    FileVersion version;
    OutputFormat output;
    Mix_Chunk* chunk = nullptr;
};

std::map<std::string, CachedSound>& SoundCache() {
    static std::map<std::string, CachedSound> cache;
    return cache;
}

Mix_Chunk* CachedWave(const std::string& path) {
    std::optional<FileVersion> version = VersionOf(path);
    if (!version)
        return nullptr;
    const OutputFormat output = CurrentOutputFormat();
    auto& cache = SoundCache();
    if (auto entry = cache.find(path); entry != cache.end()) {
        CachedSound& cached = entry->second;
        if (cached.version == *version && cached.output == output)
            return cached.chunk;
        if (cached.chunk != nullptr)
            Mix_FreeChunk(cached.chunk);
        cache.erase(entry);
    }
    Mix_Chunk* chunk = static_cast<unsigned long long>(version->size) > LargestAudioFileBytes
                           ? nullptr
                           : LoadWave(path);
    cache.emplace(path, CachedSound{*version, output, chunk});
    return chunk;
}

Mix_Chunk* FindPlayableSound(std::string_view fileName) {
    std::optional<std::string> path = FindSoundFile(fileName);
    return path ? CachedWave(*path) : nullptr;
}

// ---- Playing it ----

Uint32 LengthInMilliseconds(const Mix_Chunk& chunk) {
    const OutputFormat output = CurrentOutputFormat();
    const Uint32 bytesPerSecond = static_cast<Uint32>(output.frequency) *
                                  static_cast<Uint32>(output.channels) *
                                  (SDL_AUDIO_BITSIZE(output.format) / 8U);
    if (bytesPerSecond == 0)
        return 0;
    return static_cast<Uint32>(static_cast<unsigned long long>(chunk.alen) * 1000U /
                               bytesPerSecond);
}

bool PlayToEnd(Mix_Chunk& chunk) {
    const int channel = Mix_PlayChannel(-1, &chunk, 0);
    if (channel < 0)
        return false;
    const Uint32 deadline = SDL_GetTicks() + LengthInMilliseconds(chunk) + StallMarginMilliseconds;
    while (Mix_Playing(channel) != 0) {
        if (SDL_TICKS_PASSED(SDL_GetTicks(), deadline) || ProgramEnding()) {
            Mix_HaltChannel(channel);
            break;
        }
        SDL_Delay(PollMilliseconds);
    }
    return true;
}

}  // namespace

int sndPlaySound(std::string_view fileName, unsigned flags) {
    if (!EnsureAudioOutput())
        return 0;
    Mix_Chunk* chunk = FindPlayableSound(fileName);
    if (chunk == nullptr && (flags & SND_NODEFAULT) == 0) {
        chunk = FindPlayableSound(DefaultSystemSoundFile);
    }
    if (chunk == nullptr)
        return 0;
    return PlayToEnd(*chunk) ? 1 : 0;
}

unsigned waveOutGetNumDevs() {
    return CountAudioOutputs();
}

}  // namespace kestsss::platform
