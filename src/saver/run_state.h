// The shared run state of a saver run: set up by PrepareSaverRun, changed by the movement
// steps and the music restart. One instance, owned by the saver window.
#pragma once

#include <cstdint>

namespace kestsss {

struct RunState {
    std::int16_t ScreenWidth = 0;  // screen size in pixels
    std::int16_t ScreenHeight = 0;
    std::int16_t StepSize = 0;         // pixels moved per timer tick
    bool MovingForward = false;        // horizontal and vertical: right or down
    bool SoundOn = false;              // an edge event plays the sound, else it pauses
    std::int16_t BounceDirection = 0;  // 1 to 4; 0 when the run did not start bouncing
    bool LoadInProgress = false;       // PrepareSaverRun is still running
    bool PatternMode = false;          // the background is the tiled pattern picture
    std::int32_t TracksLeft = 0;       // CD track counter: tracks + 10 once counted
    // An edge event is under way; a timer tick that falls due inside its pause does not
    // start a nested step.
    bool EdgeEventInProgress = false;
};

}  // namespace kestsss
