// System-modal windows: while a window is system-modal, no other window can be activated or
// get input. Here that is one X keyboard and pointer grab on the root window, taken when the
// first window becomes system-modal and held until the program ends, with owner events on so
// that the program's own windows get their input as usual; the system-modal window is the
// one that has the input focus inside that grab.
#pragma once

#include <functional>

class QWidget;

namespace kestsss::platform {

// How long the first grab is tried for while another client (a virtual machine's viewer, a
// window manager's menu) holds the keyboard or the pointer.
inline constexpr int GrabStartLimitMilliseconds = 5000;

// Makes `window` the system-modal window and returns the previous one (or nullptr). The
// first call takes the grab at once, before `window` is shown; every call gives `window`
// the input focus once it is mapped. When `window` is destroyed the previous one gets the
// focus back. The grab and the focus are checked when the focus leaves the window and at
// least once a second, and taken back when lost.
QWidget* SetSysModalWindow(QWidget* window);

// The window that has the input focus inside the grab now (nullptr when none). For tests.
QWidget* SysModalWindow();

// Whether the program holds the keyboard and the pointer now.
bool HoldsKeyboardAndPointer();

// Which of the two devices another client held when the grab was refused.
struct HeldDevices {
    bool keyboard = false;
    bool pointer = false;
};

// `refused` runs once, on the user-interface thread, when the first grab could not be had
// within GrabStartLimitMilliseconds, told which devices the last try found held; the grab
// is still tried for afterwards.
void OnSysModalRefused(std::function<void(HeldDevices)> refused);

}  // namespace kestsss::platform
