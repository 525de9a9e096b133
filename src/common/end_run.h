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

// The exit status of a password-protected run that ended because it could not lock the
// screen (another program held the keyboard or the mouse); a run that ends as it should
// exits with 0.
inline constexpr int ScreenNotLockedExitStatus = 2;
// The exit status of a run asked to draw in a window that is not one it can draw in (none of
// that id, not a window, or gone during the start), and of an id that is not a number.
inline constexpr int BadHostWindowExitStatus = 2;

// Logs the exit, stops and closes the run's music, switches the reboot keys on again, shows
// the pointer, switches the desktop's screen-saver activation back on and ends the program at
// once with `exitStatus`: no closing handler of any window runs after it.
[[noreturn]] void EndSaverRun(const SaverRunElements& run, int exitStatus = 0);

}  // namespace kestsss
