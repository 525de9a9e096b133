// The window the run's windows go in, when it is not the root window: the window a host (an
// XScreenSaver, a mate-screensaver, a settings dialog's preview) gives the run to draw in, or
// a protected run's guard's frame (guard_link.h). Every part that makes or places a window of
// the run asks here, so that a hosted run and a guarded one put their windows in the same way.
#pragma once

#include <functional>

namespace kestsss::platform {

// Makes this run a hosted one, drawn inside `window` (an X window id that the start checked):
// once, before the application object exists.
void SetHostWindow(unsigned long window);

// Whether the run draws inside a host's window: it then maps no window of its own on the
// screen, takes no grab, watches no input and leaves the X server's screen saver to the host.
bool RunsInHostWindow();

// The host's window; 0 in any other run.
unsigned long HostWindow();

// The window the run's windows go in: the host's window, else the guard's frame, else 0 (the
// root window).
unsigned long RunWindow();

// `changed` runs on the user-interface thread whenever the window the run's windows go in is
// made again with a new id (the guard's frame after another client destroyed it).
void OnRunWindowChange(std::function<void()> changed);

}  // namespace kestsss::platform
