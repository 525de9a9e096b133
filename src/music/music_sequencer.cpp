// The "Sequencer" device: a MIDI file, played through SDL_mixer's synthesiser.
#include <SDL_mixer.h>

#include "music/music_device.h"
#include "music/music_file.h"

namespace kestsss::platform {

std::unique_ptr<MusicDevice> OpenSequencer(const std::string& path, PieceEndReport ended) {
    Mix_Music* music = LoadMusicFile(path);
    if (music == nullptr)
        return nullptr;
    // A sequencer plays MIDI and nothing else, as the desktop's did.
    if (Mix_GetMusicType(music) != MUS_MID) {
        Mix_FreeMusic(music);
        return nullptr;
    }
    return MusicFileDevice(music, std::move(ended));
}

}  // namespace kestsss::platform
