// What the sequencer and the wave-audio device share: a music file loaded by SDL_mixer and
// played on its one music stream, under the mixer's sound-effect channels.
#pragma once

#include <memory>
#include <string>

#include "music/music_device.h"

typedef struct _Mix_Music Mix_Music;

namespace kestsss::platform {

// Loads the file named `path` (looked up without regard to case) as SDL_mixer music;
// nothing when the output cannot be opened or the file is missing or cannot be read.
// MIDI files play through the General MIDI SoundFont.
Mix_Music* LoadMusicFile(const std::string& path);

// A device that plays `music`, which it owns from now on, as one piece of one track.
std::unique_ptr<MusicDevice> MusicFileDevice(Mix_Music* music, PieceEndReport ended);

}  // namespace kestsss::platform
