// Placing top-level windows and measuring the screen.
#pragma once

class QWidget;

namespace kestsss::platform {

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int HWND_TOPMOST = -1;
inline constexpr unsigned SWP_NOSIZE = 0x1;
inline constexpr unsigned SWP_NOMOVE = 0x2;
inline constexpr unsigned SWP_NOACTIVATE = 0x10;
inline constexpr unsigned SWP_SHOWWINDOW = 0x40;

// The primary screen's width (SM_CXSCREEN) or height (SM_CYSCREEN) in pixels; 0 otherwise.
int GetSystemMetrics(int index);

// With HWND_TOPMOST the window stays above all other windows. SWP_NOMOVE and SWP_NOSIZE keep
// its place and size; SWP_SHOWWINDOW shows it, SWP_NOACTIVATE without activating it.
void SetWindowPos(QWidget& window, int insertAfter, int x, int y, int width, int height,
                  unsigned flags);

// Sends whatever drawing is still queued for the display, so that it is on the screen before
// the program blocks (an edge sound blocks the user-interface thread).
void FlushDisplay();

// The platform's standard beep: the X bell.
void MessageBeep();

}  // namespace kestsss::platform
