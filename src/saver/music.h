// Background music: started at the end of a run's preparation and started again each time
// a piece ends.
#pragma once

#include "motion/run_state.h"

namespace kestsss {
namespace platform {
class MusicControl;
}

// Opens and plays the music that "Background Music" names.
void StartMusic(platform::MusicControl& music);

// The handler of the music control's completion event: plays the piece again, or the next
// track of a disc, or the disc again from its first track.
void RestartMusic(platform::MusicControl& music, RunState& state);

}  // namespace kestsss
