// The one way a saver run ends, and with it the program.
#pragma once

namespace kestsss {
namespace platform {
class MusicControl;
class RebootBlocker;
}  // namespace platform

// The saver window's elements that the end of a run gives back. The saver window hands them
// to everything that may end its run.
struct SaverRunElements {
    platform::MusicControl& musicControl;
    platform::RebootBlocker& rebootBlocker;
};

// Logs the exit, stops and closes the run's music, switches the reboot keys on again, shows
// the pointer, switches the desktop's screen-saver activation back on and ends the program at
// once: no closing handler of any window runs after it.
[[noreturn]] void EndSaverRun(const SaverRunElements& run);

}  // namespace kestsss
