// Windows that no other client may cover, hide or move: override-redirect windows (no window
// manager touches them) that the program keeps mapped and stacked above every window of other
// clients for as long as they exist.
#pragma once

#include <QRect>
#include <Qt>

class QWidget;

namespace kestsss::platform {

// The window flags of a guarded window: borderless, topmost, out of the window manager's reach.
inline constexpr Qt::WindowFlags GuardedWindowFlags =
    Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;

// Where a guarded window lies among the program's own: a higher layer lies above. Under a
// protected run's guard every window lies in the guard's frame (guard_link.h), which the guard
// keeps above every other window, except the ground: a child of the root window just below
// the frame, which covers the screen while the frame is made again.
enum class GuardLayer { Ground, Backdrop, Saver, Prompt };

// Keeps `window` (made with GuardedWindowFlags and placed) mapped while it is visible to Qt,
// at the place it has now, a child of the root window or of the guard's frame, and above
// every window of other clients, from now until it is destroyed; made again each time another
// client destroys it. A window mapped, raised, moved or reparented by anyone, and a guarded
// window unmapped, is looked at as soon as the server tells of it, and every guarded window at
// least once a second. Called before the window is shown, it shows there from the first.
void KeepOnTop(QWidget& window, GuardLayer layer);

// The root window's area: every screen lies within it. Empty without an X server.
QRect RootWindowGeometry();

}  // namespace kestsss::platform
