// The top-level windows of another program on the display, found by the process id it puts
// on them (_NET_WM_PID), and brought back in front of the user.
#pragma once

namespace kestsss::platform {

// Maps again (restoring a minimised one) and raises every top-level window of process
// `pid`, and asks a window manager to activate it as a pager or taskbar does, which it
// grants also to a window that is minimised or behind others. Nothing without X11.
void BringProcessWindowsToFront(long long pid);

}  // namespace kestsss::platform
