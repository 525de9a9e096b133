// Sound effects: the desktop's sndPlaySound and waveOutGetNumDevs, on SDL_mixer.
#pragma once

#include <string_view>

namespace kestsss::platform {

inline constexpr unsigned SND_SYNC = 0x0;
inline constexpr unsigned SND_NODEFAULT = 0x2;

// Plays a wave file and returns when it has finished (every flag value plays synchronously
// here). A name without a directory is looked up in the current directory, the program's
// directory and the Windows directory, without regard to case. A file that cannot be played
// gives silence with SND_NODEFAULT, else the default system sound. Returns nonzero when
// something was played.
int sndPlaySound(std::string_view fileName, unsigned flags);

// The number of audio output devices that can be opened; 0 when none can.
unsigned waveOutGetNumDevs();

// The file name of the default system sound, which lies next to the program.
inline constexpr std::string_view DefaultSystemSoundFile = "kestsss-default.wav";

}  // namespace kestsss::platform
