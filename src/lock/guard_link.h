// A protected run's link to its guard: the guard is a small program of its own that keeps
// the screen black and grabbed whenever the saver process dies, and starts the saver again.
// The process that starts a protected run hands itself over with StartGuard; the saver that
// runs under the guard tells it that it lives, what its windows are, when it takes the grab
// and when its run ends.
#pragma once

#include <functional>

namespace kestsss::platform {

// Takes the guard's socket from the environment (and takes the guard's variables out of it,
// so that no program the saver starts sees them): first thing in main. A process that the
// guard did not start has no link, and the calls below do nothing there. A linked process
// tells the guard from now on, from a thread of its own, that it lives.
void TakeGuardLink();

// Whether this process is a saver started by the guard.
bool RunsUnderGuard();

// Whether this saver follows one that died during the same run.
bool RestartedAfterFault();

// Forks: the parent process becomes the guard (it keeps the process id, so that an idle
// locker's SIGTERM reaches the guard), and the child, linked to it, returns to run the saver
// with `argv`. Without the guard program nothing forks: the run goes on unguarded, said on
// standard error. SIGTERM is held back in the saver from here until OnTerminationSignal
// handles it, so that an early one still ends the run as it should.
void StartGuard(char** argv);

// Lets SIGTERM reach the user-interface thread again, once the program handles it: a saver
// under the guard starts with it held back (by StartGuard, or by the guard that started it
// again). Changes nothing in any other run.
void LetTerminationThrough();

// Tells the guard the X resource-id base of the program's connection, by which the guard
// knows the saver's windows, and waits (briefly) for the guard to name its frame: once the
// application object exists, before any window of the run shows.
void TellGuardOfWindows();

// The guard's frame: the window that covers the screen for the whole run and in which the
// saver makes its windows, so that the keyboard focus falls back to the guard's window, not
// to another client's, the moment the saver's windows go. 0 without a guard, or while the
// guard has named none.
unsigned long GuardFrame();

// `changed` runs on the user-interface thread whenever the guard names a new frame (its
// window made again after another client destroyed it).
void OnGuardFrameChange(std::function<void()> changed);

// Asks the guard to let go of its keyboard and pointer grab and waits (briefly) until it
// has: before the saver grabs. False without a guard or without its answer.
bool AskGuardForGrab();

// Tells the guard that the run ends as it should, with `exitStatus`: it then ends too.
void TellGuardRunEnds(int exitStatus);

}  // namespace kestsss::platform
