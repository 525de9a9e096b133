#include "music/music_file.h"

#include <SDL_mixer.h>

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "audio/audio_output.h"
#include "files/file_lookup.h"
#include "music/music_midi.h"

namespace kestsss::platform {
namespace {

// ---- Loading ----

bool StartsWith(const std::string& path, std::string_view magic) {
    std::ifstream in(path, std::ios::binary);
    std::array<char, 8> bytes{};
    return in.read(bytes.data(), static_cast<std::streamsize>(magic.size())) &&
           std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

// ---- Playing ----

// SDL_mixer has one music stream and one hook for its end, without a pointer of the
// caller's: the device that last started the stream is the one told of its end.
class MixerMusicDevice;
std::atomic<MixerMusicDevice*> streamOwner{nullptr};

class MixerMusicDevice final : public MusicDevice {
  public:
    MixerMusicDevice(Mix_Music* music, PieceEndReport ended)
        : music_(music), ended_(std::move(ended)) {}
    ~MixerMusicDevice() override;
    MixerMusicDevice(const MixerMusicDevice&) = delete;
    MixerMusicDevice& operator=(const MixerMusicDevice&) = delete;

    bool Play() override;
    void Stop() override;
    bool Previous() override;
    bool Next() override { return false; }
    int Tracks() const override { return 1; }

  private:
    enum class Position { AtStart, Playing, Paused };

    static void StreamFinished();
    bool OwnsStream() const { return streamOwner.load() == this; }
    // Playing and not yet at the end: the mixer drops the piece from its stream there.
    bool Sounding() const {
        return position_ == Position::Playing && OwnsStream() && Mix_PlayingMusic();
    }
    void Halt();

    Mix_Music* music_;
    PieceEndReport ended_;
    Position position_ = Position::AtStart;
};

// Runs on the audio thread with the output locked: a device that is being halted or
// destroyed on the user-interface thread waits for this to return before it goes on.
void MixerMusicDevice::StreamFinished() {
    if (MixerMusicDevice* owner = streamOwner.load())
        owner->ended_();
}

MixerMusicDevice::~MixerMusicDevice() {
    Halt();
    Mix_FreeMusic(music_);
}

void MixerMusicDevice::Halt() {
    if (OwnsStream()) {
        // Halting runs the end hook at once; it is no end of the piece.
        streamOwner.store(nullptr);
        Mix_HaltMusic();
    }
    position_ = Position::AtStart;
}

bool MixerMusicDevice::Play() {
    if (Sounding())
        return true;
    if (position_ == Position::Paused && OwnsStream() && Mix_PausedMusic()) {
        Mix_ResumeMusic();
        position_ = Position::Playing;
        return true;
    }
    Halt();
    Mix_HookMusicFinished(&MixerMusicDevice::StreamFinished);
    streamOwner.store(this);
    if (Mix_PlayMusic(music_, 0) != 0) {
        streamOwner.store(nullptr);
        return false;
    }
    position_ = Position::Playing;
    return true;
}

void MixerMusicDevice::Stop() {
    if (Sounding()) {
        Mix_PauseMusic();
        position_ = Position::Paused;
    }
}

bool MixerMusicDevice::Previous() {
    const bool wasSounding = Sounding();
    Halt();
    return wasSounding ? Play() : true;
}

}  // namespace

Mix_Music* LoadMusicFile(const std::string& path) {
    std::optional<std::string> found = FindRegularFile(path);
    const bool midi = found && StartsWith(*found, "MThd");
    // The output opens whatever becomes of the file, as a device does.
    if (!EnsureAudioOutput(midi ? OutputUse::Synthesis : OutputUse::Playback))
        return nullptr;
    std::error_code error;
    if (!found || std::filesystem::file_size(*found, error) > LargestAudioFileBytes || error)
        return nullptr;
    if (midi) {
        if (!LooksLikeMidiFile(*found))
            return nullptr;
        PrepareMidiSynth();
    }
    return Mix_LoadMUS(found->c_str());
}

std::unique_ptr<MusicDevice> MusicFileDevice(Mix_Music* music, PieceEndReport ended) {
    return std::make_unique<MixerMusicDevice>(music, std::move(ended));
}

}  // namespace kestsss::platform
