// System-modal windows: while a window is system-modal, no other window can be activated or
// get input. Here that is an X keyboard and pointer grab for the window.
#pragma once

class QWidget;

namespace kestsss::platform {

// Makes `window` the system-modal window and returns the previous one (or nullptr). The grab
// is taken once the window is mapped, retried for a bounded time when another client holds
// it, and moves back to the previous window when `window` is destroyed.
QWidget* SetSysModalWindow(QWidget* window);

// The window that holds the grab now (nullptr when none does). For tests.
QWidget* SysModalWindow();

}  // namespace kestsss::platform
