// The "WaveAudio" device: a wave file, or any other audio file that SDL_mixer reads, since
// the setup offers any media file for it.
#include "music/music_device.h"
#include "music/music_file.h"

namespace kestsss::platform {

std::unique_ptr<MusicDevice> OpenWaveAudio(const std::string& path, PieceEndReport ended) {
    Mix_Music* music = LoadMusicFile(path);
    if (music == nullptr)
        return nullptr;
    return MusicFileDevice(music, std::move(ended));
}

}  // namespace kestsss::platform
