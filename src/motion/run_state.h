// The shared run state of a saver run: set up by PrepareSaverRun, changed by the movement
// steps and the music restart. One instance, owned by the saver window.
//
// Two threads use it: the user-interface thread, and the step thread that runs the movement
// steps while the X server draws the picture (TickThread). Who may touch what:
// - Set once: PrepareSaverRun writes every field before the first step, and the step thread
//   starts only after it (its start orders those writes before the steps' reads). From then
//   on ScreenWidth, ScreenHeight, StepSize, SoundOn, LoadInProgress and PatternMode are only
//   read, by both threads.
// - The steps' own: MovingForward and BounceDirection are written by the movement step on
//   whichever thread runs it. The edge event reads them on the user-interface thread while
//   the step that handed it over waits (TickThread::RunOnUiThread, a message answered
//   under a lock), never while a step runs.
// - The user-interface thread's own: TracksLeft (the music restart).
// - Shared while both run: EdgeEventInProgress, written by the edge event on the
//   user-interface thread and read by each step to skip a nested one: atomic.
#pragma once

#include <atomic>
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
    std::atomic<bool> EdgeEventInProgress = false;
};

}  // namespace kestsss
